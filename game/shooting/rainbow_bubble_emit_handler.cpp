/*
 * Resolves a rainbow shot on the board first and shows it afterwards. Handle passes the path from
 * BeginShot to the routine, which lands the shot, bursts it and the connected groups of the five
 * colours, and collects collisions, drops, colour effects and end of turn into event lists. The
 * data callback runs before the flight, once these are settled. After the flight the lists are
 * played side by side, with end flags telling the routine when to go on to EndTurn.
 */
#include "game/shooting/rainbow_bubble_emit_handler.h"

#include <array>

#include "game/board/bubble_map.h"

namespace RareDaros::Quillory::Game {

void RainbowBubbleEmitHandler::Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                                      const std::shared_ptr<Bubble>& emitBubble,
                                      ge::Action<> handleDataCallback,
                                      ge::Action<> handleEndCallback) {
    if (auto path = BeginShot(bubbleMap, emitBubble, std::move(handleDataCallback),
                              std::move(handleEndCallback), "a rainbow shot", false))
        StartTurnRoutine(OnBeginHandle(std::move(*path), bubbleMap, emitBubble));
}

ge::Routine RainbowBubbleEmitHandler::OnBeginHandle(Path pathPositions,
                                                    std::weak_ptr<BubbleMap> weakMap,
                                                    std::shared_ptr<Bubble> emitBubble) {
    constexpr int kColors = 5;
    BubbleEventPtr sameColorEvent;
    // Both arrays are indexed by colour code minus one, so colour 3 uses index 2.
    std::array<std::vector<EventList>, kColors> sameColorEventGroupsList;
    std::array<EventList, kColors> effectEventsList;
    EventList collideEvents, dropEvents, shakeEvents, endEvents, finalDropEvents;
    std::vector<CollideInfo> collideInfos;
    bool isOver = false;
    ge::Vector3 shotPosition;
    {
        std::shared_ptr<BubbleMap> lockedMap = weakMap.lock();
        BubbleMap& map = *lockedMap;
        const std::optional<CellPoint> landing =
            JoinAtLanding(map, emitBubble, pathPositions, collideInfos);
        if (!landing)
            co_return;
        const CellPoint p = *landing;
        shotPosition =
            emitBubble->transform() ? emitBubble->transform()->position() : ge::Vector3::zero();
        // The rainbow leaves its cell at once.
        sameColorEvent = emitBubble->OnSameColor(map);
        // All five groups are taken before any bursts.
        std::array<EqualGroup, kColors> groups;
        for (int c = 1; c <= kColors; ++c)
            groups[c - 1] = map.GetEqualBubblePointsWithLength(p, c);
        bool combo = false;
        for (int c = 0; c < kColors; ++c) {
            for (const auto& ring : groups[c].rings) {
                EventList events;
                for (CellPoint cell : ring) {
                    BubblePtr b = map.bubbles().Get(cell);
                    // Asked again for each cell, because an earlier burst may already have taken
                    // this bubble off the board since the groups were read.
                    if (!IsOnBoard(map, b))
                        continue;
                    if (BubbleEventPtr e = b->OnSameColor(map)) {
                        events.push_back(std::move(e));
                        // Only a group bubble that returns an event counts here; the rainbow's own
                        // burst does not keep the combo going.
                        combo = true;
                    }
                }
                // A ring that gave no events is pushed as an empty list, so positions in the list
                // still match the group's rings.
                sameColorEventGroupsList[c].push_back(std::move(events));
            }
        }
        // Called before combo is tested, since a true combo on the left of || would skip the
        // collisions.
        combo = CollectCollideEvents(map, p, collideEvents) || combo;
        ExcuteNextEvents(collideEvents);
        // A combo of 3 becomes 4 when a group or a neighbour reacted, otherwise 0.
        map.comboCount = combo ? map.comboCount + 1 : 0;
        dropEvents = CollectDropEvents(map);
        for (int c = 0; c < kColors; ++c) {
            // Membership is checked per colour. A bubble touching two members of one group gets
            // that colour's effect twice, and one bordering two groups is called for both colours.
            // Running after the bursts and the drop collection, the loop looks up what the map
            // holds by then.
            CellSet members;
            for (CellPoint m : groups[c].equalBubblePoints)
                members.Insert(m);
            for (CellPoint m : groups[c].equalBubblePoints) {
                for (CellPoint n : map.GetSurroundPoints(m)) {
                    BubblePtr b = map.bubbles().Get(n);
                    if (!b || members.Contains(n))
                        continue;
                    if (BubbleEventPtr e = b->OnSameColorEffect(map, c + 1))
                        effectEventsList[c].push_back(std::move(e));
                }
            }
        }
        // Only when a reaction has put a bubble where the rainbow was.
        if (map.bubbles().Get(p)) {
            PlaySound("nullXiaochu");
            shakeEvents = CollectShakeEvents(map, emitBubble, p, 0);
        }
        isOver = CollectEndOfTurn(map, endEvents, finalDropEvents);
        RunDataCallback(false);
        DoMove(emitBubble, pathPositions);
    }

    co_await FlyWithPathEvents(emitBubble, pathPositions, std::move(collideInfos), false);

    std::array<FlagPtr, kColors> sameColorOverFlags;
    auto collideOverFlag = std::make_shared<EndFlag>();
    auto dropEndFlag = std::make_shared<EndFlag>();
    {
        std::shared_ptr<BubbleMap> map = weakMap.lock();
        // The routine does not keep the board alive while the shot flies, so it ends here if the
        // board is gone.
        if (!map)
            co_return;
        if (emitBubble->transform())
            shotPosition = emitBubble->transform()->position();
        // Played without an end flag, so the waits below do not cover the rainbow's own burst.
        StartTurnRoutine(PlayBubbleEvents({sameColorEvent}, nullptr, true));
        for (int c = 0; c < kColors; ++c) {
            // Every colour gets a flag and a routine, even with an empty group, so the wait below
            // can read all five pointers without a null test.
            sameColorOverFlags[c] = std::make_shared<EndFlag>();
            StartTurnRoutine(PlaySameColorBubbleEvents(sameColorEventGroupsList[c],
                                                       effectEventsList[c], sameColorOverFlags[c],
                                                       kRingWaitTime));
        }
        PlayBanners(*map, shotPosition, static_cast<int>(dropEvents.size()));
        StartTurnRoutine(PlayWaitBubbleEvents(collideEvents, collideOverFlag, true));
        if (!dropEvents.empty())
            StartTurnRoutine(PlayWaitBubbleEvents(dropEvents, dropEndFlag, true));
    }
    // Capturing by reference works because the array lives in the coroutine's frame, which stays
    // in place while the routine is suspended.
    co_await ge::WaitUntil{[&sameColorOverFlags] {
        for (const FlagPtr& f : sameColorOverFlags)
            if (!f->isEnd)
                return false;
        return true;
    }};
    co_await ge::WaitUntil{[collideOverFlag] { return collideOverFlag->isEnd; }};
    // The flag is set only if the drop routine was started, so the condition must match the one
    // above or the turn would hang.
    if (!dropEvents.empty())
        co_await ge::WaitUntil{[dropEndFlag] { return dropEndFlag->isEnd; }};
    // The shake goes in with the end-of-turn lists, so it starts only after the bursts, collisions
    // and drops have finished.
    co_await EndTurn(weakMap,
                     {std::move(shakeEvents), std::move(endEvents), std::move(finalDropEvents)},
                     isOver, false);
    co_await ge::NextFrame{};
}

}  // namespace RareDaros::Quillory::Game
