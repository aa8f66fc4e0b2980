#pragma once
// The module "Loading": the full-screen curtain that hides every change of
// screen. A module that changes screens wakes it with the action
// "showCompleteCallback" (a ge::Action<>) in the payload; the curtain fades
// in and runs the action once it is opaque. The screen woken behind it puts
// "Loading" to sleep when it is ready, which fades the curtain out.
//
// Between two uses the curtain picks one of three background pictures
// ("Textures/Loading/img_loading_bg_{0}") at random and preloads it 3 s
// after the sleep, so raising the curtain never waits for a picture; the
// picture is applied at the next wake-up.
//
// Main thread only, like every module.

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "gameengine/core/random.h"
#include "gameengine/render/texture.h"
#include "net/plugin/net_hotfixed_object.h"
#include "screens/loading/loading_view.h"

namespace RareDaros::Quillory::Loading {

class LoadingModule : public ge::Object,
                      public PirnEngine::NetHotfixedObject,
                      public PirnEngine::IModule {
public:
    static constexpr const char* kWidget = "LoadingView";
    static constexpr const char* kShowCompleteCallback = "showCompleteCallback";
    static constexpr const char* kBgPath = "Textures/Loading/img_loading_bg_{0}";
    static constexpr int kBgCount = 3;
    static constexpr float kPreloadDelay = 3.0f;

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // Picks the next background; a pick equal to the last one keeps it.
    void RandomNextBg();
    // Waits, then preloads the picked background.
    ge::Routine StartRandom();

    // Test doors: the view, the draws of the pick, the preload state.
    LoadingView* loadingView() const { return loadingView_.get(); }
    ge::Random& random() { return random_; }
    int bgIndex() const { return bgIndex_; }
    bool isRandomComplete() const { return isRandomComplete_; }
    bool isPreloading() const { return randomRoutine_.running(); }

private:
    std::unique_ptr<LoadingView> loadingView_;
    int bgIndex_ = 0;
    bool isRandomComplete_ = false;
    std::shared_ptr<ge::Sprite> nextBgSprite_;
    ge::RoutineHandle randomRoutine_;
    ge::Random random_;
};

}  // namespace RareDaros::Quillory::Loading
