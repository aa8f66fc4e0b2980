#pragma once
// PassConditionView: the level-goal banner. At the start of every level,
// once the board has scrolled in, it shows, waits 0.4 s and plays the
// skeletal animation "kaishiguanka" once; when that ends, or when the
// player taps the banner, it closes and the level goes on.
//
// One class for the three goals: the level module builds it on the widget
// "PassConditionClearView", "PassConditionBossView" or
// "PassConditionDragonView". Paths: "Content/SpineAnimUi" (a
// ge::SkeletonGraphic whose figure has "kaishiguanka") and a ge::Button on
// the banner's root node (the skip).
//
// The end callback given to Show runs exactly once per showing: at the
// animation's end, at a tap, or when the banner is closed or its routine
// stopped before either; a completion left over from an earlier showing
// ends nothing. Main thread only.

#include <memory>

#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class SkeletonGraphic;
class TrackEntry;
}  // namespace ge

namespace RareDaros::Quillory::Game {

class PassConditionView : public PirnEngine::HotFixedView {
public:
    // The wait before the animation, in seconds.
    static constexpr float kStartDelay = 0.4f;
    static constexpr const char* kAnimationName = "kaishiguanka";

    PassConditionView() = default;
    ~PassConditionView() override;

    void BindWidget(PirnEngine::BaseWidget* widget) override;

    using HotFixedView::Show;
    // Ends a showing still running (its callback runs), then shows the
    // banner (plain show), keeps the callback and starts DoShow.
    void Show(ge::Action<> onEndCallback);
    // Waits 0.4 s, then plays "kaishiguanka" on track 0, not looping.
    ge::Routine DoShow();
    // The animation completed: closes the banner and runs the callback.
    void OnAnimEnd();

    // The skeletal graphic the banner plays on (tests).
    ge::SkeletonGraphic* animUI() const { return m_animUI.get(); }

protected:
    void OnDisable() override;

private:
    // The skip: stops the routine, closes, runs the callback.
    void OnSkip();
    // Runs and forgets the callback of this showing, once.
    void End();
    void StopShowProcess();

    ge::Handle<ge::SkeletonGraphic> m_animUI;
    ge::Action<> m_endCallback;
    ge::RoutineHandle m_showProcess;
    bool m_isInit = false;
    // The entry this showing started; other completions are stale.
    std::weak_ptr<ge::TrackEntry> entry_;
    // Counts the showings, so a routine of an earlier one ends nothing.
    int showing_ = 0;
    // Lives as long as the view: routines and completion handlers that
    // outlive it find it expired.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace RareDaros::Quillory::Game
