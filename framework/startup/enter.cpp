#include "framework/startup/enter.h"

#include "framework/startup/startup_watch.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/runtime.h"

namespace PirnEngine {

GE_REGISTER(Enter, "PirnEngine.Enter");

void Enter::Start() {
    // Before the load starts, so that a scene that cannot load is seen.
    StartupWatch::Of(ge::Runtime::Require()).Begin();
    StartCoroutine(LoadMain());
}

ge::Routine Enter::LoadMain() {
    std::shared_ptr<ge::AsyncOperation> load = ge::SceneManager::LoadSceneAsync(kMainScene);
    co_await load;
}

}  // namespace PirnEngine
