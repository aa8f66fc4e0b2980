/*
 * Sets up the plain colour bubbles and the dragons, and turns a dragon's reactions into rescues.
 * The dragon reactions end in OnBroken or OnSameColor, which change the grid and the dragon count
 * at once and return an event. What the player sees and hears waits in that event's action, built
 * by RescueStep, so the grid runs ahead of the picture until the action plays. The deferred steps
 * hold the board weakly and do nothing once it is gone.
 */
#include "game/board/color_bubbles.h"

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(BlueBubble, BubbleType::BUBBLE_BLUE);
QL_BUBBLE_KIND(PurpleBubble, BubbleType::BUBBLE_PURPLE);
QL_BUBBLE_KIND(RedBubble, BubbleType::BUBBLE_RED);
QL_BUBBLE_KIND(GreenBubble, BubbleType::BUBBLE_GREEN);
QL_BUBBLE_KIND(YellowBubble, BubbleType::BUBBLE_YELLOW);
QL_BUBBLE_KIND(DragonBlueBubble, BubbleType::BUBBLE_DRAGON_BLUE);
QL_BUBBLE_KIND(DragonPurpleBubble, BubbleType::BUBBLE_DRAGON_PURPLE);
QL_BUBBLE_KIND(DragonRedBubble, BubbleType::BUBBLE_DRAGON_RED);
QL_BUBBLE_KIND(DragonGreenBubble, BubbleType::BUBBLE_DRAGON_GREEN);
QL_BUBBLE_KIND(DragonYellowBubble, BubbleType::BUBBLE_DRAGON_YELLOW);

namespace {
// Shared by plain colours and dragons so that both are set up alike: BlueBubble and
// DragonBlueBubble each get colour 1 and therefore match.
template <class B>
void MakeColor(B& bubble, int type, int color) {
    bubble.SetBubbleType(type);
    bubble.SetColor(color);
    bubble.SetActive(true);
}
}  // namespace

BlueBubble::BlueBubble() {
    MakeColor(*this, BubbleType::BUBBLE_BLUE, 1);
}
PurpleBubble::PurpleBubble() {
    MakeColor(*this, BubbleType::BUBBLE_PURPLE, 2);
}
RedBubble::RedBubble() {
    MakeColor(*this, BubbleType::BUBBLE_RED, 3);
}
GreenBubble::GreenBubble() {
    MakeColor(*this, BubbleType::BUBBLE_GREEN, 4);
}
YellowBubble::YellowBubble() {
    MakeColor(*this, BubbleType::BUBBLE_YELLOW, 5);
}

// The two arguments must agree, as nothing here checks them: BUBBLE_DRAGON_RED goes with 3, the
// number RedBubble uses.
DragonBubble::DragonBubble(int bubbleType, int color) {
    MakeColor(*this, bubbleType, color);
    m_isDragon = true;
}

DragonBlueBubble::DragonBlueBubble() : DragonBubble(BubbleType::BUBBLE_DRAGON_BLUE, 1) {}
DragonPurpleBubble::DragonPurpleBubble() : DragonBubble(BubbleType::BUBBLE_DRAGON_PURPLE, 2) {}
DragonRedBubble::DragonRedBubble() : DragonBubble(BubbleType::BUBBLE_DRAGON_RED, 3) {}
DragonGreenBubble::DragonGreenBubble() : DragonBubble(BubbleType::BUBBLE_DRAGON_GREEN, 4) {}
DragonYellowBubble::DragonYellowBubble() : DragonBubble(BubbleType::BUBBLE_DRAGON_YELLOW, 5) {}

// The action owns the dragon through self, since the grid no longer holds it by the time the
// action plays.
ge::Action<> DragonBubble::RescueStep(BubbleMap& map, bool burst) {
    auto self = std::static_pointer_cast<DragonBubble>(shared_from_this());
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    return [self, weakMap, burst] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySound("xiaochu");
        // Must be read before ReleaseNode gives the node back: the effects, the score and the
        // flight all start from this point.
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::CWCX_texiao, at);
        self->PlayStaticEffect(*map, EffectType::lizi0, at);
        const int score = burst ? GetExploreScore(map->comboCount) : GetDropScore(map->comboCount);
        self->ShowScore(*map, score, at);
        // The level counts the dragon when it arrives, so the end must come
        // even when there is nothing to fly.
        ge::Action<> arrived = [weakMap] {
            // The flight can outlast the board, so the board is locked again here instead of being
            // kept alive by the callback.
            if (auto m = weakMap.lock())
                m->PostMapEvent(MapEventType::DRAGON_SAVE);
        };
        ge::Transform* target = map->GetFlyEndPosition();
        if (map->bubbleEffectController && target)
            map->bubbleEffectController->PlayEffect(true, EffectType::DragonFly, at,
                                                    target->position(), std::move(arrived));
        else
            arrived();
    };
}

// When TakeOutOfGrid refuses, the null return comes before OnDragonBubbleSave, so a dragon that
// has already left is not counted twice.
BubbleEventPtr DragonBubble::OnBroken(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    map.OnDragonBubbleSave();
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    // A shared pointer captured here would make the event own itself and never be freed.
    BubbleEvent* raw = event.get();  // the action lives in the event
    const CellPoint cell = m_point;
    // The chain is looked up when this runs, not when the dragon breaks, so a chain that has left
    // the cell in between is not dropped again.
    event->SetNextAction([weakMap, raw, cell] {
        auto map = weakMap.lock();
        if (!map)
            return;
        if (ChainPtr chain = map->chains().Get(cell))
            raw->nextEvents.push_back(chain->OnDrop(*map));
    });
    event->action = RescueStep(map, false);
    return event;
}

BubbleEventPtr DragonBubble::OnSameColor(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    map.OnDragonBubbleSave();
    auto event = std::make_shared<BubbleEvent>();
    event->action = RescueStep(map, true);
    // m_point still names the old cell after the dragon has left it. A chain that is not a lock
    // stays untouched on this path, unlike in OnBroken.
    ChainPtr chain = map.chains().Get(m_point);
    if (chain && chain->GetIsLock())
        event->nextEvents.push_back(chain->OnUnLock(map));
    return event;
}

// Falling, lightning, fire and bombs share the OnBroken path, so they give the fall score; only a
// colour match passes burst as true.
BubbleEventPtr DragonBubble::OnDrop(BubbleMap& map) {
    return OnBroken(map);
}
BubbleEventPtr DragonBubble::OnLightning(BubbleMap& map) {
    return OnBroken(map);
}
BubbleEventPtr DragonBubble::OnBurn(BubbleMap& map) {
    return OnBroken(map);
}
BubbleEventPtr DragonBubble::OnBomb(BubbleMap& map) {
    return OnBroken(map);
}

}  // namespace RareDaros::Quillory::Game
