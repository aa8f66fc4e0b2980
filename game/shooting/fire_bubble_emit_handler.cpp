#include "game/shooting/fire_bubble_emit_handler.h"

#include <algorithm>

#include "game/board/bubble_map.h"

namespace RareDaros::Quillory::Game {

void FireBubbleEmitHandler::Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                                   const std::shared_ptr<Bubble>& emitBubble,
                                   ge::Action<> handleDataCallback, ge::Action<> handleCallback) {
    BeginTurn(std::move(handleDataCallback), std::move(handleCallback));
    if (!bubbleMap || !emitBubble)
        return EndRefusedShot("a fire shot without board or bubble");
    bubbleMap->OnCalcalateFireBubbleFinalPoint();
    Path path = UsablePath(*bubbleMap, *emitBubble, bubbleMap->GetFireMovePathPositions());
    StartTurnRoutine(OnBeginHandle(bubbleMap, emitBubble, std::move(path)));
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
        std::stable_sort(
            touched.begin(), touched.end(),
            [](const CollideInfo& a, const CollideInfo& b) { return a.distance < b.distance; });
        map.comboCount = touched.empty() ? 0 : map.comboCount + 1;
        // 4. Burn.
        for (CollideInfo& info : touched) {
            BubblePtr b = map.bubbles().Get(info.point);
            if (!b)
                continue;
            BubbleEventPtr e = b->OnBurn(map);
            if (!e)
                continue;
            e->ExcuteNext();
            ExcuteNextEvents({e});
            info.bubbleEvent = std::move(e);
            collideInfos.push_back(std::move(info));
        }
        // 5. The fire bubble's own burst; it never enters the grid.
        burnEvent = emitBubble->OnBurn(map);
        // 6-9.
        dropEvents = CollectDropEvents(map);
        endEvents = CollectFireEndEvents(map, true);
        isOver = IsLevelOver(map);
        if (isOver)
            finalDropEvents = CollectFinalDropEvents(map);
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
    // 17. Not waited for.
    if (!endEvents.empty())
        StartTurnRoutine(PlayBubbleEvents(endEvents, nullptr, true));
    if (!finalDropEvents.empty())
        StartTurnRoutine(PlayBubbleEvents(finalDropEvents, nullptr, true));
    // 18-20.
    co_await WaitForPendingTokens(weakMap);
    if (isOver)
        co_await PlayEmitLeft(weakMap, true);
    RunEndCallback();
    co_await ge::NextFrame{};
}

}  // namespace RareDaros::Quillory::Game
