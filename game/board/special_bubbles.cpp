/*
 * Carries out the reactions of the colourless special bubbles. Most reactions work in two steps:
 * they change the grid at once and return a BubbleEvent, whose action later plays the visible part
 * and gives the node back. The bomb adds a third step, as it strikes its neighbours only when its
 * event's next action runs. A null answer means that nothing happens, for instance because the
 * bubble has already left the grid. Actions own their bubble through a shared pointer, since the
 * grid has let go of it, but hold the board weakly and do nothing once it is gone.
 */
#include "game/board/special_bubbles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/board/kind_support.h"
#include "game/common/game_types.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(JiaBubble, BubbleType::BUBBLE_JIA_RED);
QL_BUBBLE_KIND(JianBubble, BubbleType::BUBBLE_JIAN_PURPLE);
QL_BUBBLE_KIND(IceBubble, BubbleType::BUBBLE_ICE);
QL_BUBBLE_KIND(BombBubble, BubbleType::BUBBLE_BOMB);
QL_BUBBLE_KIND(FireBubble, BubbleType::BUBBLE_FIRE);
QL_BUBBLE_KIND(CloudBubble, BubbleType::BUBBLE_CLOUD);

// ---- plus and minus

ShotChangeBubble::ShotChangeBubble(int bubbleType, int tokenEffect, int arrivalEvent)
    : tokenEffect_(tokenEffect), arrivalEvent_(arrivalEvent) {
    m_bubbleType = bubbleType;
    m_isActive = true;
}

JiaBubble::JiaBubble()
    : ShotChangeBubble(BubbleType::BUBBLE_JIA_RED, EffectType::Add2, MapEventType::BUBBLE_ADD) {}

JianBubble::JianBubble()
    : ShotChangeBubble(BubbleType::BUBBLE_JIAN_PURPLE, EffectType::Del2, MapEventType::BUBBLE_DEL) {
}

BubbleEventPtr ShotChangeBubble::OnBroken(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    // Raised here and not in the action, so the board already counts this token before the event
    // starts to play.
    map.AddBubbleEventCount();
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    auto self = std::static_pointer_cast<ShotChangeBubble>(shared_from_this());
    event->action = [self, weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        map->PostMapEvent(MapEventType::ACTIVE_CLEAR);
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::Baokai, at);
        // The turn waits for the count, so the arrival must come even when
        // nothing can fly.
        ge::Action<> arrived = [weakMap, type = self->arrivalEvent_] {
            if (auto m = weakMap.lock()) {
                m->PostMapEvent(type);
                m->DelBubbleEventCount();
            }
        };
        ge::Transform* launcher = map->GetEmitContianer();
        if (!map->bubbleEffectController || !launcher) {
            // With no effect controller or launcher container the arrival is reported on the spot:
            // the event is posted and the count goes back down before the action returns.
            arrived();
            return;
        }
        // Each call of the callback lowers the count by one, so the controller has to run it
        // exactly once per token.
        map->bubbleEffectController->PlayEmitBubbleAddOrDelEffect(
            self->tokenEffect_, ToEffectSpace(*map, at), ToEffectSpace(*map, launcher->position()),
            std::move(arrived));
    };
    return event;
}

// ---- ice

IceBubble::IceBubble() {
    m_bubbleType = BubbleType::BUBBLE_ICE;
    m_isActive = true;
}

BubbleEventPtr IceBubble::OnSameColorEffect(BubbleMap& map, int color) {
    // Ice that has left the grid, a code outside BUBBLE_BLUE to BUBBLE_YELLOW, or a board without
    // a factory gives no melt.
    if (HasLeftGrid() || color < BubbleType::BUBBLE_BLUE || color > BubbleType::BUBBLE_YELLOW ||
        !map.bubbleFactory)
        return nullptr;
    // The colour's own kind first, then the others by distance of code.
    std::array<int, 5> kinds{1, 2, 3, 4, 5};
    // For colour 4 the distances of codes 1 to 5 are 3, 2, 1, 0, 1, which gives the order 4, 3, 5,
    // 2, 1. The stable sort keeps 3 before 5 on their tie, so the fallback is the same every time.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [color](int a, int b) { return std::abs(a - color) < std::abs(b - color); });
    BubblePtr melted;
    for (int kind : kinds) {
        melted = MakeBoundBubble(map, kind);
        if (melted)
            break;
        ge::Log::Error("ice melt: no template for bubble code " + std::to_string(kind));
    }
    // The grid has not been touched up to here, so a failed search leaves the ice whole.
    if (!melted)
        return nullptr;
    // The result can be ignored because HasLeftGrid was tested above. The ice goes out before the
    // new bubble is stored under the same point, so emptying the cell cannot hit its successor.
    TakeOutOfGrid(map);
    melted->SetLocalPosition(localPosition());
    melted->SetPoint(m_point);
    map.bubbles()[m_point] = melted;
    // Both nodes now stand at the same place, so the new one stays hidden until the action has
    // taken the ice away.
    if (ge::GameObject* node = melted->gameObject())
        node->SetActive(false);

    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = Self<IceBubble>(), melted, weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySoundWithoutOverlay("bingBOB");
        const ge::Vector3 at = self->NodeWorldPosition();
        self->PlayStaticEffect(*map, EffectType::bkbk, at);
        self->ReleaseNode(*map);
        if (ge::GameObject* node = melted->gameObject())
            node->SetActive(true);
    };
    return event;
}

// ---- bomb

BombBubble::BombBubble() {
    m_bubbleType = BubbleType::BUBBLE_BOMB;
    m_isActive = true;
}

BubbleEventPtr BombBubble::OnBroken(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    event->EffectWaitTime = kBlastWaitTime;
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = Self<BombBubble>(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySound("bomb");
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::LXBZ, at);
    };
    // A shared pointer captured in the event's own next action would make the event own itself,
    // and it would never be freed. The raw one is valid because the action belongs to the event it
    // points to.
    BubbleEvent* raw = event.get();  // the logic lives in the event
    const CellPoint cell = m_point;
    // Victims are looked up when this runs, not when the bomb breaks, so a bubble that left its
    // cell in between is not struck. The loop walks cell points and not the grid itself, since
    // OnBomb may change the grid.
    event->SetNextAction([weakMap, raw, cell] {
        auto map = weakMap.lock();
        if (!map)
            return;
        map->PostMapEvent(MapEventType::ACTIVE_CLEAR);
        for (const auto& ring : map->GetSurroundPointsWithCircle(cell, 2)) {
            for (CellPoint p : ring) {
                // A copy: the victim empties its cell.
                if (BubblePtr victim = map->bubbles().Get(p))
                    raw->nextEvents.push_back(victim->OnBomb(*map));
            }
        }
    });
    return event;
}

// ---- fire

FireBubble::FireBubble() {
    m_bubbleType = BubbleType::BUBBLE_FIRE;
}

BubbleEventPtr FireBubble::OnBurn(BubbleMap& map) {
    // Only the shot burns: spent once, and no cell of the grid holds it.
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    // The fire's end plays no sound, shows no score and posts no ACTIVE_CLEAR.
    event->action = [self = Self<FireBubble>(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::Baokai, at);
        self->PlayStaticEffect(*map, EffectType::lizi0, at);
    };
    return event;
}

// ---- cloud

CloudBubble::CloudBubble() {
    m_bubbleType = BubbleType::BUBBLE_CLOUD;
}

// Builds the visible part shared by every way a cloud goes. It does not empty the cell, so the
// caller has to see to that. The score is worked out from the combo count at the moment the step
// plays, not when it is made.
ge::Action<> CloudBubble::VanishStep(BubbleMap& map) {
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    return [self = std::static_pointer_cast<CloudBubble>(shared_from_this()), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySound("xiaochu");
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::Cloud, at);
        self->PlayStaticEffect(*map, EffectType::lizi0, at);
        self->ShowScore(*map, GetExploreScore(map->comboCount), at);
    };
}

BubbleEventPtr CloudBubble::OnCollide(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    event->action = VanishStep(map);
    return event;
}

BubbleEventPtr CloudBubble::OnDrop(BubbleMap& map) {
    // No FallEvent is made, so the cloud vanishes where it hangs.
    return OnCollide(map);
}

// Unlike OnCollide, a strike respects the cell's chain: one whose GetIsLock is false keeps the
// cloud and the answer is null. With no chain, or with a locking one, BurstEvent takes over and
// plays VanishStep.
BubbleEventPtr CloudBubble::Strike(BubbleMap& map) {
    if (HasLeftGrid())
        return nullptr;
    const ChainPtr& chain = map.chains().Get(m_point);
    if (chain && !chain->GetIsLock())
        return nullptr;
    return BurstEvent(map, VanishStep(map));
}

BubbleEventPtr CloudBubble::OnLightning(BubbleMap& map) {
    return Strike(map);
}
BubbleEventPtr CloudBubble::OnBurn(BubbleMap& map) {
    return Strike(map);
}
BubbleEventPtr CloudBubble::OnBomb(BubbleMap& map) {
    return Strike(map);
}

}  // namespace RareDaros::Quillory::Game
