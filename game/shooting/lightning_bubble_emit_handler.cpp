/*
 * Settles a lightning shot's whole result on the board before the bubble is seen to fly, then
 * plays that result back. Handle starts the routine only when BeginShot gives a path. The
 * routine's first block joins the shot to the board, lets it and its neighbours react, and gathers
 * the outcome in event lists; the flight follows, and after it the lists are played. Between the
 * two halves only a weak pointer to the board is kept.
 */
#include "game/shooting/lightning_bubble_emit_handler.h"

#include "game/board/bubble_map.h"

namespace RareDaros::Quillory::Game {

void LightningBubbleEmitHandler::Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                                        const std::shared_ptr<Bubble>& emitBubble,
                                        ge::Action<> handleDataCallback,
                                        ge::Action<> handleCallback) {
    if (auto path = BeginShot(bubbleMap, emitBubble, std::move(handleDataCallback),
                              std::move(handleCallback), "a lightning shot", false))
        StartTurnRoutine(OnBeginHandle(std::move(*path), bubbleMap, emitBubble));
}

ge::Routine LightningBubbleEmitHandler::OnBeginHandle(Path pathPositions,
                                                      std::weak_ptr<BubbleMap> weakMap,
                                                      std::shared_ptr<Bubble> emitBubble) {
    EventList lightingEvents, collideEvents, dropEvents, shakeEvents, endEvents, finalDropEvents;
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
        // Fallback for the banners: it is used when the transform is gone after the flight.
        shotPosition =
            emitBubble->transform() ? emitBubble->transform()->position() : ge::Vector3::zero();
        bool combo = false;
        // The event is copied into the list, not moved, because its nextEvents are read
        // afterwards. A break that set nothing off leaves combo false.
        if (BubbleEventPtr e = emitBubble->OnCollide(map)) {
            lightingEvents.push_back(e);
            ExcuteNextEvents(lightingEvents);
            combo = !e->nextEvents.empty();
        }
        // The call stands left of || on purpose: with combo already true, the other order would
        // skip the neighbours' reactions altogether.
        combo = CollectCollideEvents(map, p, collideEvents) || combo;
        map.comboCount = combo ? map.comboCount + 1 : 0;
        ExcuteNextEvents(collideEvents);
        dropEvents = CollectDropEvents(map);
        if (map.bubbles().Get(p)) {
            PlaySound("nullXiaochu");
            shakeEvents = CollectShakeEvents(map, emitBubble, p, 0);
        }
        isOver = CollectEndOfTurn(map, endEvents, finalDropEvents);
        RunDataCallback(false);
        DoMove(emitBubble, pathPositions);
    }

    co_await FlyWithPathEvents(emitBubble, pathPositions, std::move(collideInfos), false);

    auto lightingOverFlag = std::make_shared<EndFlag>();
    auto collideOverFlag = std::make_shared<EndFlag>();
    auto dropEndFlag = std::make_shared<EndFlag>();
    {
        // The board may have gone during the flight; then nothing is played and the turn stops
        // here.
        std::shared_ptr<BubbleMap> map = weakMap.lock();
        if (!map)
            co_return;
        if (emitBubble->transform())
            shotPosition = emitBubble->transform()->position();
        StartTurnRoutine(PlayWaitBubbleEvents(lightingEvents, lightingOverFlag, true));
        PlayBanners(*map, shotPosition, static_cast<int>(dropEvents.size()));
        if (!dropEvents.empty())
            StartTurnRoutine(PlayWaitBubbleEvents(dropEvents, dropEndFlag, true));
        StartTurnRoutine(PlayWaitBubbleEvents(collideEvents, collideOverFlag, true));
    }
    // The routines were started together, so waiting in sequence costs only the longest: 0.4 s and
    // 0.9 s end after 0.9 s.
    co_await ge::WaitUntil{[lightingOverFlag] { return lightingOverFlag->isEnd; }};
    co_await ge::WaitUntil{[collideOverFlag] { return collideOverFlag->isEnd; }};
    // Needs the same test as the start above, since without a started routine nothing would set
    // the flag.
    if (!dropEvents.empty())
        co_await ge::WaitUntil{[dropEndFlag] { return dropEndFlag->isEnd; }};
    co_await EndTurn(weakMap,
                     {std::move(shakeEvents), std::move(endEvents), std::move(finalDropEvents)},
                     isOver, true);
    co_await ge::NextFrame{};
}

}  // namespace RareDaros::Quillory::Game
