#include "game/board/bubble_event.h"

namespace RareDaros::Quillory::Game {

void BubbleEvent::ExcuteNext() {
    if (m_nextHasExcuted)
        return;
    // Marked first: logic that reaches this event again must not rerun it.
    m_nextHasExcuted = true;
    if (m_nextAction)
        m_nextAction();
}

}  // namespace RareDaros::Quillory::Game
