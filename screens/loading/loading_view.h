#pragma once
// The loading curtain's view, bound to the widget "LoadingView": a
// full-screen root whose canvas group is the curtain's opacity, the
// background picture at "Content/BG" and the indicator at "Content/Loading".
//
// FadeShow shows the widget and fades it in over 0.5 s; the action runs in
// the frame after the one whose tween step made it opaque. FadeClose fades
// it out over 0.5 s and closes it when the fade ends. A FadeShow during a
// fade-out takes over: the fade-out stops where it is and no longer closes
// the widget, so a curtain raised again stays up. A FadeClose during a
// fade-in lets the fade-in and its action run on.
//
// Owned by the loading module; refers to its widget by handle. Main thread.

#include <memory>

#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/routine.h"
#include "gameengine/tween/tween.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Loading {

class LoadingView : public PirnEngine::HotFixedView {
public:
    static constexpr float kFadeDuration = 0.5f;

    LoadingView() = default;
    // Stops a fade-out, whose end would close the widget through this view.
    ~LoadingView() override;

    // The background image's sprite (none empties it).
    void SetBg(std::shared_ptr<ge::Sprite> sprite);
    // Plain show, then the fade-in; `action` may be empty.
    void FadeShow(ge::Action<> action);
    // The fade-out, then a plain close.
    void FadeClose();

    // The curtain's opacity holder and picture; null before binding or when
    // the template lacks them.
    ge::CanvasGroup* canvasGroup() const { return canvasGroup_.get(); }
    ge::Image* imageBg() const { return imageBg_.get(); }

protected:
    void OnBindWidget() override;

private:
    ge::Routine DoFadeShow(ge::Action<> action);

    ge::Handle<ge::CanvasGroup> canvasGroup_;
    ge::RoutineHandle fadeShowRoutine_;
    ge::Handle<ge::Image> imageBg_;
    ge::Handle<ge::GameObject> loadingSign_;
    ge::Tween fadeOut_;
};

}  // namespace RareDaros::Quillory::Loading
