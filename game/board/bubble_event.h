#pragma once
// BubbleEvent: what a bubble's or chain's reaction returns. The reaction has
// already changed the board's grids; the event carries what is left to do:
// `nextAction`, board logic the shot resolver runs once before the turn is
// played (opening or dropping a chain), `action`, the visual step played
// later (sound, node back to its pool, effects, score, map events), and
// `nextEvents`, played after it (entries may be null).
//
// The event owns nothing of the board: its actions hold the bubble or chain
// they were made for (shared) and the board weakly, so an action that runs
// after its board is gone does nothing. Events are shared by the resolver's
// lists. Main thread only.

#include <memory>
#include <vector>

#include "gameengine/core/delegate.h"

namespace RareDaros::Quillory::Game {

class BubbleEvent;
using BubbleEventPtr = std::shared_ptr<BubbleEvent>;

class BubbleEvent {
public:
    // The wait before `nextEvents`, in seconds, when follow-ups are played
    // with waits.
    static constexpr float kDefaultEffectWaitTime = 0.05f;

    std::vector<BubbleEventPtr> nextEvents;
    float EffectWaitTime = kDefaultEffectWaitTime;
    ge::Action<> action;

    const ge::Action<>& nextAction() const { return nextAction_; }
    void SetNextAction(ge::Action<> nextAction) { nextAction_ = std::move(nextAction); }
    bool NextHasExcuted() const { return m_nextHasExcuted; }

    // Runs `nextAction` the first time only (when there is one); later
    // calls, whoever makes them, do nothing.
    void ExcuteNext();

private:
    bool m_nextHasExcuted = false;
    ge::Action<> nextAction_;
};

}  // namespace RareDaros::Quillory::Game
