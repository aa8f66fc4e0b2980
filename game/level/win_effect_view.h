#pragma once
// WinEffectView: the short effect played over the board when a level is
// won, a child view "WinEffectView" of the level's main view, reused for
// every win. Show plays it for 2 s, shrinks it to nothing in 0.2 s, closes
// it and calls back. The level also shows and closes it plainly as a cover
// while a level is being built; that use starts no routine.
//
// Paths: "SpineAnim" (a ge::SkeletonGraphic or ge::SkeletonAnimation that
// plays by itself while shown; optional).
//
// The callback given to Show runs exactly once per showing: when the
// effect has closed, or when the view is closed or its routine stopped
// before that. Main thread only.

#include <memory>

#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class Behaviour;
}

namespace RareDaros::Quillory::Game {

class WinEffectView : public PirnEngine::HotFixedView {
public:
    // Seconds the effect plays, and of its shrink.
    static constexpr float kPlayTime = 2.0f;
    static constexpr float kShrinkTime = 0.2f;

    WinEffectView() = default;
    ~WinEffectView() override;

    void BindWidget(PirnEngine::BaseWidget* widget) override;

    using HotFixedView::Show;
    // Ends a showing still running (its callback runs), then: scale 1, keeps the callback, plain
    // show, then the routine: 2 s, a shrink to 0 in 0.2 s, a plain close and the callback.
    void Show(ge::Action<> onEndCallback);

    // The figure on "SpineAnim", or null.
    ge::Behaviour* anim() const { return m_anim.get(); }

protected:
    void OnDisable() override;

private:
    ge::Routine DoPlay(int showing);
    // Runs and forgets the callback of this showing, once.
    void End();

    ge::Action<> m_endCallback;
    ge::Handle<ge::Behaviour> m_anim;
    ge::RoutineHandle routine_;
    int showing_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace RareDaros::Quillory::Game
