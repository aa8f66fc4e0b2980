/*
 * Raises and lowers the curtain view on wake-up and sleep, and prepares a background between the
 * two. A sleep draws a picture index and may start the preload routine; the routine leaves its
 * sprite in nextBgSprite_ and sets isRandomComplete_, and the next wake-up moves the sprite into
 * the view and clears the flag. Until Onload has created the view, a wake-up returns without
 * running its callback.
 */
#include "screens/loading/loading_module.h"

#include <any>
#include <utility>

#include "gameengine/assets/resources.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"

namespace RareDaros::Quillory::Loading {

GE_REGISTER(LoadingModule, "RareDaros.Quillory.Loading.LoadingModule")
    .Implements("PirnEngine.IModule");

ge::Routine LoadingModule::Onload(const PirnEngine::EventMessagePtr&) {
    co_await LoadWidgetAsync(kWidget);
    loadingView_ = PirnEngine::HotFixedBaseView::Create<LoadingView>(LoadWidget(kWidget));
}

void LoadingModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // The routine writes to this module's fields, so it is stopped first; the view is then
    // released before the widget it was created on is unloaded.
    StopCoroutine(randomRoutine_);
    loadingView_.reset();
    UnloadWidget(kWidget);
}

void LoadingModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void LoadingModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    if (!loadingView_)
        return;
    // A wake-up that comes before the preload has ended keeps the old picture, and the sprite
    // waits for a later one.
    if (isRandomComplete_) {
        loadingView_->SetBg(std::exchange(nextBgSprite_, nullptr));
        isRandomComplete_ = false;
    }
    ge::Action<> callback;
    if (evt && evt->Check(kShowCompleteCallback)) {
        // Another type counts as no callback.
        if (const auto* action = std::any_cast<ge::Action<>>(&evt->current()))
            callback = *action;
    }
    loadingView_->FadeShow(std::move(callback));
}

void LoadingModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    if (loadingView_)
        loadingView_->FadeClose();
    RandomNextBg();
}

void LoadingModule::RandomNextBg() {
    const int pick = random_.Range(0, kBgCount);
    // bgIndex_ starts at 0, so a first draw of 0 loads nothing and the widget keeps the picture it
    // has; a draw of 2 after that stores 2 and starts the preload.
    if (pick == bgIndex_)
        return;
    bgIndex_ = pick;
    // A preload under way reads the index when its wait ends, so it loads
    // this newer pick.
    if (randomRoutine_.running())
        return;
    randomRoutine_ = StartCoroutine(StartRandom());
}

ge::Routine LoadingModule::StartRandom() {
    co_await ge::WaitForSeconds{kPreloadDelay};
    auto request = ge::Resources::LoadAsync<ge::Sprite>(ge::Format(kBgPath, bgIndex_));
    co_await request;
    nextBgSprite_ = request->asset;
    isRandomComplete_ = true;
}

}  // namespace RareDaros::Quillory::Loading
