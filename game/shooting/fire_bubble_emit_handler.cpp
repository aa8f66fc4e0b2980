#include "game/shooting/fire_bubble_emit_handler.h"

#include "game/board/bubble_map.h"

namespace RareDaros::Quillory::Game {

void FireBubbleEmitHandler::Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                                   const std::shared_ptr<Bubble>& emitBubble,
                                   ge::Action<> handleDataCallback, ge::Action<> handleCallback) {
    if (auto path = BeginShot(bubbleMap, emitBubble, std::move(handleDataCallback),
                              std::move(handleCallback), "a fire shot", true))
        StartTurnRoutine(OnBeginHandle(bubbleMap, emitBubble, std::move(*path)));
}

ge::Routine FireBubbleEmitHandler::OnBeginHandle(std::weak_ptr<BubbleMap> weakMap,
                                                 std::shared_ptr<Bubble> emitBubble,
                                                 Path pathPositions) {
    std::vector<CollideInfo> collideInfos;
    BubbleEventPtr burnEvent;
    EventList dropEvents, endEvents, finalDropEvents;
    bool isOver = false;
    {
        std::shared_ptr<BubbleMap> lockedMap = weakMap.lock();
        BubbleMap& map = *lockedMap;
        // 1-3. The cells on the path, nearest first; the combo counts them all.
        std::vector<CollideInfo> touched = map.GetFirePathColliderPoints(pathPositions);
        map.comboCount = touched.empty() ? 0 : map.comboCount + 1;
        // 4. Burn.
        collideInfos = BurnOnPath(map, std::move(touched), false);
        // 5. The fire bubble's own burst; it never enters the grid.
        burnEvent = emitBubble->OnBurn(map);
        // 6-9.
        dropEvents = CollectDropEvents(map);
        isOver = CollectEndOfTurn(map, endEvents, finalDropEvents, true);
        // 10-13. The launcher refills as the fire bubble leaves, and the
        // banners show then.
        RunDataCallback(false);
        PlayBanners(map, ge::Vector3::zero(), static_cast<int>(dropEvents.size()));
        DoMove(emitBubble, pathPositions);
    }

    // 14. Burns as the fire passes; the rest from the last entry on arrival.
    co_await FlyWithPathEvents(emitBubble, pathPositions, std::move(collideInfos), true);
    // 15.
    if (burnEvent)
        RunAction(*burnEvent);
    // 16.
    if (!dropEvents.empty()) {
        auto flag = std::make_shared<EndFlag>();
        StartTurnRoutine(PlayWaitBubbleEvents(dropEvents, flag, true));
        co_await ge::WaitUntil{[flag] { return flag->isEnd; }};
    }
    // 17-20. The end-of-turn and final-drop lists are not waited for.
    co_await EndTurn(weakMap, {std::move(endEvents), std::move(finalDropEvents)}, isOver, true);
    co_await ge::NextFrame{};
}

}  // namespace RareDaros::Quillory::Game
