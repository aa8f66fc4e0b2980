#include "screens/loading/loading_view.h"

#include "gameengine/core/game_object.h"
#include "gameengine/tween/shortcuts.h"

namespace RareDaros::Quillory::Loading {

LoadingView::~LoadingView() {
    fadeOut_.Kill();
}

void LoadingView::OnBindWidget() {
    ge::GameObject* root = gameObject();
    canvasGroup_ = root ? root->GetComponent<ge::CanvasGroup>() : nullptr;
    imageBg_ = FindChild<ge::Image>("Content/BG");
    ge::Transform* sign = transform()->Find("Content/Loading");
    loadingSign_ = sign ? sign->gameObject() : nullptr;
}

void LoadingView::SetBg(std::shared_ptr<ge::Sprite> sprite) {
    if (ge::Image* image = imageBg_.get())
        image->SetSprite(std::move(sprite));
}

void LoadingView::FadeShow(ge::Action<> action) {
    // Raised again while it fades out: the fade-out must not close the
    // curtain under the screen change it now hides.
    std::exchange(fadeOut_, ge::Tween()).Kill();
    Show();
    fadeShowRoutine_ = StartCoroutine(DoFadeShow(std::move(action)));
}

ge::Routine LoadingView::DoFadeShow(ge::Action<> action) {
    ge::CanvasGroup* group = canvasGroup_.get();
    if (group) {
        group->SetAlpha(0);
        ge::Tween fade = ge::DOFade(group, 1, kFadeDuration);
        // Tweens move after routines in a frame, so this wait ends in the
        // frame after the fade's last step: the one frame the screen gets
        // to draw the opaque curtain before the action changes screens.
        co_await fade.WaitForCompletion();
    }
    if (action)
        action();
}

void LoadingView::FadeClose() {
    ge::CanvasGroup* group = canvasGroup_.get();
    if (!group) {
        Close();
        return;
    }
    fadeOut_ = ge::DOFade(group, 0, kFadeDuration).OnComplete([this] {
        fadeOut_ = ge::Tween();
        Close();
    });
}

}  // namespace RareDaros::Quillory::Loading
