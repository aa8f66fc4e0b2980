/*
 * Keeps separate callback lists for before a pause, the pause and the resume. Each Register method
 * adds to one list, its UnRegister counterpart takes the callback off the same list, and the
 * matching Do method invokes it. The lists share no state and no order is enforced between them,
 * so the sequence of the three stages rests with whoever calls the Do methods.
 */
#include "framework/managers/native_manager.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(NativeManager, "PirnEngine.NativeManager");

void NativeManager::RegisterApplicationPauseCallback(ge::Action<> callback) {
    OnApplicationPauseCallback += std::move(callback);
}
void NativeManager::UnRegisterApplicationPauseCallback(const ge::Action<>& callback) {
    OnApplicationPauseCallback -= callback;
}
void NativeManager::RegisterBeforeApplicationPauseCallback(ge::Action<> callback) {
    OnBeforeApplicationPauseCallback += std::move(callback);
}
void NativeManager::UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& callback) {
    OnBeforeApplicationPauseCallback -= callback;
}
void NativeManager::RegisterApplicationResumeCallback(ge::Action<> callback) {
    OnApplicationResumeCallback += std::move(callback);
}
void NativeManager::UnRegisterApplicationResumeCallback(const ge::Action<>& callback) {
    OnApplicationResumeCallback -= callback;
}
void NativeManager::DoBeforeApplicationPause() {
    OnBeforeApplicationPauseCallback.Invoke();
}
void NativeManager::DoApplicationPause() {
    OnApplicationPauseCallback.Invoke();
}
void NativeManager::DoApplicationResume() {
    OnApplicationResumeCallback.Invoke();
}

}  // namespace PirnEngine
