#include "game/shooting/normal_bubble_emit_handler.h"

#include "game/board/bubble_map.h"
#include "game/common/game_types.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

namespace {
// Collisions with these kinds do not keep the combo going.
bool CountsForCombo(int bubbleType) {
    return bubbleType != BubbleType::BUBBLE_JIA_RED &&
           bubbleType != BubbleType::BUBBLE_JIAN_PURPLE && bubbleType != BubbleType::BUBBLE_CLOUD;
}
}  // namespace

void NormalBubbleEmitHandler::Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                                     const std::shared_ptr<Bubble>& emitBubble,
                                     ge::Action<> handleDataCallback, ge::Action<> handleCallback) {
    if (auto path = BeginShot(bubbleMap, emitBubble, std::move(handleDataCallback),
                              std::move(handleCallback), "a colour shot", false))
        StartTurnRoutine(OnBeginHandle(std::move(*path), bubbleMap, emitBubble));
}

ge::Routine NormalBubbleEmitHandler::OnBeginHandle(Path pathPositions,
                                                   std::weak_ptr<BubbleMap> weakMap,
                                                   std::shared_ptr<Bubble> emitBubble) {
    std::vector<EventList> sameColorEventGroups;
    EventList effectEvents, collideEvents, stapEvents, dropEvents, shakeEvents, endEvents,
        finalDropEvents;
    std::vector<CollideInfo> collideInfos;
    bool isOver = false;
    ge::Vector3 shotPosition;
    {
        std::shared_ptr<BubbleMap> lockedMap = weakMap.lock();
        BubbleMap& map = *lockedMap;
        // 1-2. Transparent bubbles on the path burst; the shot joins the board.
        const std::optional<CellPoint> landing =
            JoinAtLanding(map, emitBubble, pathPositions, collideInfos);
        if (!landing)
            co_return;
        const CellPoint p = *landing;
        bool combo = false;
        // 3. Its group bursts when it has three or more members.
        const EqualGroup group = map.GetEqualBubblePointsWithLength(p);
        CellSet members;
        if (group.count > 2) {
            for (const auto& ring : group.rings) {
                EventList events;
                for (CellPoint cell : ring) {
                    members.Insert(cell);
                    BubblePtr b = map.bubbles().Get(cell);
                    if (!IsOnBoard(map, b))
                        continue;
                    if (BubbleEventPtr e = b->OnSameColor(map))
                        events.push_back(std::move(e));
                }
                sameColorEventGroups.push_back(std::move(events));
            }
            combo = true;
        }
        // 4. The neighbours react to the collision.
        const std::vector<CellPoint> neighbours = map.GetSurroundPoints(p);
        for (CellPoint n : neighbours) {
            BubblePtr b = map.bubbles().Get(n);
            if (!b)
                continue;
            if (BubbleEventPtr e = b->OnCollide(map)) {
                collideEvents.push_back(std::move(e));
                combo = combo || CountsForCombo(b->GetBubbleType());
            }
        }
        ExcuteNextEvents(collideEvents);
        // 5. A shot that burst nothing is stabbed by spikes or by the floor;
        // the base stab takes it off, so at most once.
        if (group.count <= 2) {
            for (CellPoint n : neighbours) {
                const BubblePtr& b = map.bubbles().Get(n);
                if (b && b->GetBubbleType() == BubbleType::BUBBLE_SPINE &&
                    IsOnBoard(map, emitBubble)) {
                    if (BubbleEventPtr e = emitBubble->OnStab(map))
                        stapEvents.push_back(std::move(e));
                }
            }
            if (p == BubbleMap::kNoHitPoint && IsOnBoard(map, emitBubble)) {
                if (BubbleEventPtr e = emitBubble->OnStab(map))
                    stapEvents.push_back(std::move(e));
            }
        }
        // 6. Loose bubbles fall.
        dropEvents = CollectDropEvents(map);
        // 7. The group's bordering bubbles, once per member they touch.
        if (group.count > 2) {
            for (CellPoint member : group.equalBubblePoints) {
                for (CellPoint n : map.GetSurroundPoints(member)) {
                    BubblePtr b = map.bubbles().Get(n);
                    if (!b || members.Contains(n))
                        continue;
                    if (BubbleEventPtr e = b->OnSameColorEffect(map, emitBubble->GetColor()))
                        effectEvents.push_back(std::move(e));
                }
            }
        }
        // 8. Combo.
        map.comboCount = combo ? map.comboCount + 1 : 0;
        // 9. A shot that stays shakes itself and three rings around it.
        if (IsOnBoard(map, emitBubble))
            shakeEvents = CollectShakeEvents(map, emitBubble, p, 1);
        // 10-12. End of turn, goal, final drop.
        isOver = CollectEndOfTurn(map, endEvents, finalDropEvents);
        // 13. The level prepares the next shot one bus update later; the shot flies.
        shotPosition =
            emitBubble->transform() ? emitBubble->transform()->position() : ge::Vector3::zero();
        RunDataCallback(true);
        DoMove(emitBubble, pathPositions);
    }

    // Flight: transparent bubbles burst as the shot passes them.
    co_await FlyWithPathEvents(emitBubble, pathPositions, std::move(collideInfos), false);

    auto sameColorOverFlag = std::make_shared<EndFlag>();
    auto collideOverFlag = std::make_shared<EndFlag>();
    auto dropEndFlag = std::make_shared<EndFlag>();
    {
        std::shared_ptr<BubbleMap> map = weakMap.lock();
        if (!map)
            co_return;
        // P1. Banners.
        if (emitBubble->transform())
            shotPosition = emitBubble->transform()->position();
        PlayBanners(*map, shotPosition, static_cast<int>(dropEvents.size()));
        // P2-P5 start together.
        if (!sameColorEventGroups.empty())
            StartTurnRoutine(PlaySameColorBubbleEvents(sameColorEventGroups, effectEvents,
                                                       sameColorOverFlag, kRingWaitTime));
        if (!collideEvents.empty())
            StartTurnRoutine(PlayWaitBubbleEvents(collideEvents, collideOverFlag, true));
        if (!stapEvents.empty())
            StartTurnRoutine(PlayBubbleEvents(stapEvents, nullptr, true));
        if (!dropEvents.empty())
            StartTurnRoutine(PlayWaitBubbleEvents(dropEvents, dropEndFlag, true));
        if (!shakeEvents.empty()) {
            PlaySound("nullXiaochu");
            // The all-zero rotation of the content means "unturned".
            if (map->bubbleEffectController && emitBubble->transform())
                map->bubbleEffectController->PlayEffect(emitBubble->transform(), EffectType::Qks,
                                                        emitBubble->transform()->position(),
                                                        ge::Quaternion(0, 0, 0, 0).normalized());
            StartTurnRoutine(PlayBubbleEvents(shakeEvents, nullptr, true));
        }
    }
    // P6.
    if (!sameColorEventGroups.empty())
        co_await ge::WaitUntil{[sameColorOverFlag] { return sameColorOverFlag->isEnd; }};
    if (!collideEvents.empty())
        co_await ge::WaitUntil{[collideOverFlag] { return collideOverFlag->isEnd; }};
    if (!dropEvents.empty())
        co_await ge::WaitUntil{[dropEndFlag] { return dropEndFlag->isEnd; }};
    // P7-P9: end of turn and final drop, pending tokens, bonus shots, end.
    co_await EndTurn(weakMap, {std::move(endEvents), std::move(finalDropEvents)}, isOver, false);
    co_await ge::NextFrame{};
}

}  // namespace RareDaros::Quillory::Game
