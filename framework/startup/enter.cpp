#include "framework/startup/enter.h"

#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(Enter, "PirnEngine.Enter");

void Enter::Start() {
    StartCoroutine(LoadMain());
}

ge::Routine Enter::LoadMain() {
    std::shared_ptr<ge::AsyncOperation> load = ge::SceneManager::LoadSceneAsync(kMainScene);
    co_await load;
}

}  // namespace PirnEngine
