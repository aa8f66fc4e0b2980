/*
 * Clears a row in two stages. OnBroken empties the bubble's own cell at once and returns an event
 * whose next action strikes the rest of the row, while its action plays the sound and effects.
 * Each struck bubble's event is added to nextEvents, so a chain reaction grows as a tree of
 * events.
 */
#include "game/board/lightning_bubble.h"

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(LightningBubble, BubbleType::BUBBLE_LIGHTNING);

LightningBubble::LightningBubble() {
    m_bubbleType = BubbleType::BUBBLE_LIGHTNING;
    m_isActive = true;
}

BubbleEventPtr LightningBubble::OnBroken(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    BubbleEvent* raw = event.get();  // the logic lives in the event
    const CellPoint cell = m_point;
    event->SetNextAction([weakMap, raw, cell] {
        auto map = weakMap.lock();
        if (!map)
            return;
        // Columns off the board and empty cells are skipped, and a bubble that answers null adds
        // no event.
        auto strike = [&](int col) {
            if (col < 0 || col >= kGridColumns)
                return;
            // A copy: the struck bubble empties its cell.
            if (BubblePtr b = map->bubbles().Get(cell.x, col)) {
                if (BubbleEventPtr e = b->OnLightning(*map))
                    raw->nextEvents.push_back(std::move(e));
            }
        };
        // Starts at 1 because the bubble's own cell is already empty. From column 2, k = 3 gives
        // -1 on the left, which strike ignores.
        for (int k = 1; k < kGridColumns; ++k) {
            strike(cell.y + k);
            strike(cell.y - k);
        }
    });
    event->action = [self = Self<LightningBubble>(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySound("shandian");
        if (!self->IsEmitBubble())
            map->PostMapEvent(MapEventType::ACTIVE_CLEAR);
        // Taken before the node is released, as both effects need the place.
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        // The effect player lays HPXXS across the whole row.
        self->PlayStaticEffect(*map, EffectType::HPXXS, at);
        self->PlayStaticEffect(*map, EffectType::QBZ, at);
    };
    return event;
}

}  // namespace RareDaros::Quillory::Game
