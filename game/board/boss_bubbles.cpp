/*
 * Works out what a boss and its body do when they are cut loose, and lets a boss throw new bubbles
 * into the grid every few turns. The grid changes inside the reaction itself; what the player sees
 * waits in the returned event's action. Those actions share the bubbles they show but reach the
 * board through a weak pointer, so an event that outlives the board does not keep it alive and
 * finds it gone instead.
 */
#include "game/board/boss_bubbles.h"

#include <array>
#include <string>
#include <vector>

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/board/kind_support.h"
#include "game/common/game_types.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(BossBubble, BubbleType::BUBBLE_BOSS);
QL_BUBBLE_KIND(BossBodyBubble, BubbleType::BUBBLE_BOSSBODY);

namespace {
// Drawn from when a boss level placed no colour bubble.
constexpr std::array<int, 4> kFallbackColors{1, 5, 3, 4};
}  // namespace

BossBubble::BossBubble() {
    m_bubbleType = BubbleType::BUBBLE_BOSS;
}

BubbleEventPtr BossBubble::OnDrop(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = Self<BossBubble>(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySound("xiaochu");
        map->PostMapEvent(MapEventType::BOSS_KILL);
        // Read before ReleaseNode, since the effects and the score still need the place once the
        // node is back with the factory.
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::Baokai, at);
        self->PlayStaticEffect(*map, EffectType::lizi0, at);
        self->ShowScore(*map, GetExploreScore(map->comboCount), at);
    };
    return event;
}

BubbleEventPtr BossBubble::OnFireEnd(BubbleMap& map) {
    if (HasLeftGrid())
        return nullptr;
    ++m_endCount;
    // Counting comes first, so turns 1 to 5 leave a remainder and return null, while turn 6 gives
    // 6 % 6 = 0 and throws. The count moves on even if no free cell is found, so a failed throw is
    // next tried on turn 12.
    if (m_endCount % kTurnsPerThrow != 0)
        return nullptr;
    std::vector<int> colors = map.GetLevelAllColors();
    if (colors.empty())
        colors.assign(kFallbackColors.begin(), kFallbackColors.end());
    std::vector<BubblePtr> thrown;
    for (int i = 0; i < kBubblesPerThrow; ++i) {
        std::optional<CellPoint> cell = map.GetRandomDownPoint();
        if (!cell)
            continue;
        const int color = colors[map.random().Range(0, static_cast<int>(colors.size()))];
        BubblePtr bubble = MakeBoundBubble(map, color);
        if (!bubble) {
            ge::Log::Error("boss: no template for bubble code " + std::to_string(color));
            continue;
        }
        if (ge::GameObject* node = bubble->gameObject())
            node->SetActive(false);
        bubble->SetLocalPosition(map.GetBubblePosition(*cell));
        bubble->SetPoint(*cell);
        map.bubbles()[*cell] = bubble;
        thrown.push_back(std::move(bubble));
    }
    if (thrown.empty())
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [thrown, weakMap] {
        auto map = weakMap.lock();
        for (const BubblePtr& bubble : thrown) {
            ge::GameObject* node = bubble->gameObject();
            if (!node)
                continue;
            // A handle, since the node may be destroyed before the effect reaches its middle; a
            // raw pointer would then dangle.
            ge::Handle<ge::GameObject> shown(node);
            ge::Action<> show = [shown] {
                if (ge::GameObject* n = shown.get())
                    n->SetActive(true);
            };
            // With no board or no effect controller nobody would run the callback, and the bubble
            // would fill its cell unseen, so it is shown at once.
            if (map && map->bubbleEffectController)
                map->bubbleEffectController->PlayEffect(
                    false, EffectType::WHYW, node->transform()->position(), std::move(show));
            else
                show();
        }
    };
    return event;
}

BossBodyBubble::BossBodyBubble() {
    m_bubbleType = BubbleType::BUBBLE_BOSSBODY;
}

BubbleEventPtr BossBodyBubble::OnDrop(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = Self<BossBodyBubble>(), weakMap] {
        if (auto map = weakMap.lock())
            self->ReleaseNode(*map);
    };
    return event;
}

}  // namespace RareDaros::Quillory::Game
