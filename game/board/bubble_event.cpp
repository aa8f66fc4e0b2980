#include "game/board/bubble_event.h"

namespace RareDaros::Quillory::Game {

void BubbleEvent::ExcuteNext() {
    if (m_nextHasExcuted)
        return;
    // Marked first: logic that reaches this event again must not rerun it.
    m_nextHasExcuted = true;
    if (nextAction_)
        nextAction_();
}

}  // namespace RareDaros::Quillory::Game
