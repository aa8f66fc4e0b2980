/*
 * Breaks and turns the arrow bubbles in two stages. The method itself changes the grid at once and
 * returns a BubbleEvent, whose callbacks do the rest when they run: striking the cells of the
 * line, and handling sound, nodes and effect. The four kinds differ only in the values their
 * constructors pass to ArrowKindBubble.
 */
#include "game/board/arrow_bubbles.h"

#include <string>

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/board/kind_support.h"
#include "game/common/game_types.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(LeftArrowBubble, BubbleType::BUBBLE_JIANTOU_LEFT);
QL_BUBBLE_KIND(RightArrowBubble, BubbleType::BUBBLE_JIANTOU_RIGHT);
QL_BUBBLE_KIND(LeftUpArrowBubble, BubbleType::BUBBLE_JIANTOU_LEFTUP);
QL_BUBBLE_KIND(RightUpArrowBubble, BubbleType::BUBBLE_JIANTOU_RIGHTUP);

namespace {
constexpr int kLeft = 0, kRight = 1, kLeftUp = 2, kRightUp = 3;
// The longest diagonal an arrow fires along.
constexpr int kMaxDiagonal = 12;
}  // namespace

ArrowKindBubble::ArrowKindBubble(int bubbleType, int arrowDirection, float effectRotation,
                                 int nextType)
    : effectRotation_(effectRotation), nextType_(nextType) {
    m_bubbleType = bubbleType;
    m_isActive = true;
    direction = arrowDirection;
}

// The next types form a ring, right to left to left-up to right-up and back to right, so four
// turns restore the first direction.
RightArrowBubble::RightArrowBubble()
    : ArrowKindBubble(BubbleType::BUBBLE_JIANTOU_RIGHT, kRight, -90.0f,
                      BubbleType::BUBBLE_JIANTOU_LEFT) {}
LeftArrowBubble::LeftArrowBubble()
    : ArrowKindBubble(BubbleType::BUBBLE_JIANTOU_LEFT, kLeft, 90.0f,
                      BubbleType::BUBBLE_JIANTOU_LEFTUP) {}
LeftUpArrowBubble::LeftUpArrowBubble()
    : ArrowKindBubble(BubbleType::BUBBLE_JIANTOU_LEFTUP, kLeftUp, 30.0f,
                      BubbleType::BUBBLE_JIANTOU_RIGHTUP) {}
RightUpArrowBubble::RightUpArrowBubble()
    : ArrowKindBubble(BubbleType::BUBBLE_JIANTOU_RIGHTUP, kRightUp, -30.0f,
                      BubbleType::BUBBLE_JIANTOU_RIGHT) {}

std::vector<CellPoint> ArrowKindBubble::GetLine(CellPoint from) const {
    std::vector<CellPoint> line;
    switch (direction) {
        case kRight:
            for (int c = from.y + 1; c < kGridColumns; ++c)
                line.push_back({from.x, c});
            break;
        case kLeft:
            for (int c = from.y - 1; c >= 0; --c)
                line.push_back({from.x, c});
            break;
        default: {
            CellPoint p = from;
            const bool left = direction == kLeftUp;
            while (static_cast<int>(line.size()) < kMaxDiagonal) {
                // Parity is taken anew at each step because odd rows sit half a cell to the right.
                // Up-left from (5, 3) gives (4, 3), (3, 2), (2, 2), (1, 1), (0, 1) and stops at
                // row -1.
                const bool odd = p.x % 2 != 0;
                const CellPoint next{p.x - 1, left ? (odd ? p.y : p.y - 1) : (odd ? p.y + 1 : p.y)};
                if (next.x < 0 || next.y < 0 || next.y >= kGridColumns)
                    break;
                line.push_back(next);
                p = next;
            }
            break;
        }
    }
    return line;
}

BubbleEventPtr ArrowKindBubble::OnBroken(BubbleMap& map) {
    // A take-out that returns false ends here without an event. m_point is read after it, for the
    // line, so the take-out must leave that field as it was.
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    // A shared pointer here would make the event own itself through its own callback and keep it
    // from being freed.
    BubbleEvent* raw = event.get();  // the logic lives in the event
    // The line is fixed now, but its cells are looked up when the callback runs, so it strikes
    // whatever stands there by then.
    event->SetNextAction([weakMap, raw, line = GetLine(m_point)] {
        auto map = weakMap.lock();
        if (!map)
            return;
        for (CellPoint p : line) {
            // A copy: the struck bubble empties its cell.
            if (BubblePtr b = map->bubbles().Get(p)) {
                if (BubbleEventPtr e = b->OnLightning(*map))
                    raw->nextEvents.push_back(std::move(e));
            }
        }
    });
    // Holding the arrow here keeps it alive for the action after it has left the grid.
    auto self = std::static_pointer_cast<ArrowKindBubble>(shared_from_this());
    event->action = [self, weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySound("shandian");
        map->PostMapEvent(MapEventType::ACTIVE_CLEAR);
        // Read before ReleaseNode, since the position comes from the node.
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        if (map->bubbleEffectController)
            map->bubbleEffectController->PlayEffect(
                true, EffectType::JTAnim, at, ge::Quaternion::Euler(0, 0, self->effectRotation_));
    };
    return event;
}

BubbleEventPtr ArrowKindBubble::OnFireEnd(BubbleMap& map) {
    if (HasLeftGrid())
        return nullptr;
    // Made before the grid is touched, so a missing template leaves the arrow in place.
    BubblePtr turned = MakeBoundBubble(map, nextType_);
    if (!turned) {
        ge::Log::Error("arrow turn: no template for bubble code " + std::to_string(nextType_));
        return nullptr;
    }
    // The old arrow leaves first, because both bubbles use the cell m_point.
    TakeOutOfGrid(map);
    if (ge::GameObject* node = turned->gameObject())
        node->SetActive(false);
    turned->SetLocalPosition(localPosition());
    turned->SetPoint(m_point);
    map.bubbles()[m_point] = turned;

    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = Self<ArrowKindBubble>(), turned, weakMap] {
        if (auto map = weakMap.lock())
            self->ReleaseNode(*map);
        if (ge::GameObject* node = turned->gameObject())
            node->SetActive(true);
    };
    return event;
}

}  // namespace RareDaros::Quillory::Game
