/*
 * Holds the shared steps of a shot's turn: start it, fly the bubble along its path, put it on the
 * board, collect the reactions and play them. BeginTurn stores two callbacks, one for the settled
 * data and one for the end of the turn. The board walks ask the bubbles for their reactions and
 * return events, which coroutines play later, step by step along their nextEvents. EndTurn waits
 * for pending tokens and, when the level is over, fires the leftover bubbles before the end
 * callback runs. The flight's progress lives in m_moveInfo, written by the tween callbacks and
 * read each frame by FlyWithPathEvents.
 */
#include "game/shooting/bubble_emit_handler.h"

#include <algorithm>
#include <unordered_set>

#include "game/board/bubble_map.h"
#include "game/common/game_constant.h"
#include "game/common/game_types.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "gameengine/tween/shortcuts.h"

namespace RareDaros::Quillory::Game {

namespace {
// Leaves out z, so a difference in depth does not count as distance flown.
float PlanarDistance(ge::Vector3 a, ge::Vector3 b) {
    return ge::Vector2::Distance({a.x, a.y}, {b.x, b.y});
}
}  // namespace

// The tweens could outlive this object, so they are killed here. The flight's callbacks hold it
// weakly; during destruction their lock fails and they leave the members alone.
BubbleEmitHandler::~BubbleEmitHandler() {
    moveSequence_.Kill();
    for (ge::Tween& t : emitLeftTweens_)
        t.Kill();
}

// ---- turn bookkeeping

ge::RoutineHandle BubbleEmitHandler::StartTurnRoutine(ge::Routine routine) {
    // A routine that cannot start is logged and gives an empty handle, so the rest of the turn
    // goes on without it.
    try {
        return StartCoroutine(std::move(routine));
    } catch (const ge::Exception& e) {
        ge::Log::Error(std::string("shot routine not started: ") + e.what());
        return {};
    }
}

// An overlapping shot is only logged, not refused: its callbacks take the place of the earlier
// ones.
void BubbleEmitHandler::BeginTurn(ge::Action<> handleDataCallback, ge::Action<> handleEndCallback) {
    if (handling_)
        ge::Log::Warning("a shot was handled while the previous one still played");
    m_handleCallback = std::move(handleEndCallback);
    m_dataCallback = std::move(handleDataCallback);
    handling_ = true;
}

// Hands over the data callback through the bus or directly. The callback is kept after the call,
// so calling this twice in a turn runs it twice.
void BubbleEmitHandler::RunDataCallback(bool throughBus) {
    if (!m_dataCallback)
        return;
    if (throughBus) {
        try {
            Post(m_dataCallback);
            return;
        } catch (const ge::Exception& e) {
            // Without a bus the level still needs its next shot.
            ge::Log::Warning(std::string("data callback run at once: ") + e.what());
        }
    }
    m_dataCallback();
}

// Ends a turn that cannot be played. Both callbacks still run, data before end and without the
// bus, so the level is not left waiting for this shot.
void BubbleEmitHandler::EndRefusedShot(const std::string& why) {
    ge::Log::Error("shot not resolved: " + why);
    RunDataCallback(false);
    RunEndCallback();
}

void BubbleEmitHandler::RunEndCallback() {
    // Cleared before the callback, which therefore already sees the turn as over.
    handling_ = false;
    if (m_handleCallback)
        m_handleCallback();
}

// Stops the turn without running either of its callbacks. The coroutines are stopped first, so
// none of them goes on with the flight and the tweens already gone.
void BubbleEmitHandler::CancelHandle() {
    StopOwnCoroutines();
    moveSequence_.Kill();
    m_moveInfo.isMoving = false;
    // The OnKill of a bonus flight only lowers a counter, so the list does not change while it is
    // walked.
    for (ge::Tween& t : emitLeftTweens_)
        t.Kill();
    emitLeftTweens_.clear();
    handling_ = false;
}

void BubbleEmitHandler::PlaySound(const char* sfxName) {
    // A sound that fails must not break off the shot, so the error ends here.
    try {
        PlaySfx(sfxName);
    } catch (const ge::Exception& e) {
        ge::Log::Warning(std::string("shot sound \"") + sfxName + "\" not played: " + e.what());
    }
}

// An event may come without an action. A std::exception from an action is caught here, so one
// failing event does not cut off the events that follow it in the playing routine.
void BubbleEmitHandler::RunAction(const BubbleEvent& event) {
    if (!event.action)
        return;
    try {
        event.action();
    } catch (const std::exception& e) {
        ge::Log::Error(std::string("bubble event failed: ") + e.what());
    }
}

// A bubble's own point is not enough, since another bubble may hold that cell by now; the cell
// must hold this very object.
bool BubbleEmitHandler::IsOnBoard(const BubbleMap& map, const std::shared_ptr<Bubble>& bubble) {
    return bubble && map.bubbles().Get(bubble->GetPoint()) == bubble;
}

// ---- flight

void BubbleEmitHandler::DoMove(const std::shared_ptr<Bubble>& emitBubble,
                               const Path& pathPositions) {
    // The old flight is killed before isMoving is set, because its OnKill clears that flag and
    // would mark the new flight as finished.
    moveSequence_.Kill();
    m_moveInfo.isMoving = true;
    m_moveInfo.curentPathIndex = 0;
    // Entry i is the path length from the start to point i. The points (0, 0), (3, 4), (3, 10)
    // give 0, 5, 11.
    m_moveInfo.pathDistances.assign(1, 0.0f);
    ge::Transform* node = emitBubble ? emitBubble->transform() : nullptr;
    for (size_t i = 1; i < pathPositions.size(); ++i) {
        const float d = ge::Vector3::Distance(pathPositions[i - 1], pathPositions[i]);
        m_moveInfo.pathDistances.push_back(m_moveInfo.pathDistances.back() + d);
    }
    // Without a node or a second point there is nothing to fly, and the flag is cleared so that
    // FlyWithPathEvents does not wait for it.
    if (!node || pathPositions.size() < 2) {
        m_moveInfo.isMoving = false;
        return;
    }
    // A weak pointer, so a running flight does not keep the handler alive.
    std::weak_ptr<BubbleEmitHandler> weak = weak_from_this();
    moveSequence_ = ge::Sequence::Create();
    for (size_t i = 1; i < pathPositions.size(); ++i) {
        const float d = m_moveInfo.pathDistances[i] - m_moveInfo.pathDistances[i - 1];
        // Each leg lasts its length divided by EmitSpeed, and the easing is linear, so the speed
        // stays the same across bounces.
        moveSequence_.Append(ge::DOLocalMove(node, pathPositions[i], d / EmitSpeed)
                                 .SetEase(ge::Ease::Linear)
                                 .OnComplete([weak] {
                                     // One step per finished leg; GetMoveDistance measures from
                                     // the point with this index.
                                     if (auto self = weak.lock())
                                         ++self->m_moveInfo.curentPathIndex;
                                 }));
    }
    // OnKill runs on completion and when the node goes, so a flight never
    // stays "moving" for good.
    moveSequence_.SetEase(ge::Ease::Linear).OnKill([weak] {
        if (auto self = weak.lock())
            self->m_moveInfo.isMoving = false;
    });
}

// Adds the length of the finished legs to the distance from the last passed point. With stored
// distances 0, 5, 11 and index 1 at (3, 4), a bubble at (3, 6) has travelled 5 + 2 = 7. DoMove
// must have filled the distances for the same path; an empty path gives 0.
float BubbleEmitHandler::GetMoveDistance(const Bubble& emitBubble,
                                         const Path& pathPositions) const {
    const int last = static_cast<int>(pathPositions.size()) - 1;
    // The inner max keeps the upper bound at 0 for an empty path, as std::clamp needs a lower
    // bound that is not above the upper one.
    const int index = std::clamp(m_moveInfo.curentPathIndex, 0, std::max(last, 0));
    if (pathPositions.empty() || index >= static_cast<int>(m_moveInfo.pathDistances.size()))
        return 0.0f;
    return m_moveInfo.pathDistances[index] +
           PlanarDistance(pathPositions[index], emitBubble.localPosition());
}

// Opens a turn and returns the path to fly. An empty result means the turn has already been ended
// and its callbacks run, so the caller only has to return.
std::optional<BubbleEmitHandler::Path> BubbleEmitHandler::BeginShot(
    const std::shared_ptr<BubbleMap>& bubbleMap, const std::shared_ptr<Bubble>& emitBubble,
    ge::Action<> handleDataCallback, ge::Action<> handleEndCallback, const char* what, bool fire) {
    // The callbacks are stored before the checks, because EndRefusedShot runs the stored ones.
    BeginTurn(std::move(handleDataCallback), std::move(handleEndCallback));
    if (!bubbleMap || !emitBubble) {
        EndRefusedShot(std::string(what) + " without board or bubble");
        return std::nullopt;
    }
    if (fire) {
        // The landing point is worked out before the path is read, and UsablePath may need that
        // point as well.
        bubbleMap->OnCalcalateFireBubbleFinalPoint();
        return UsablePath(*bubbleMap, *emitBubble, bubbleMap->GetFireMovePathPositions());
    }
    bubbleMap->OnCalcalateBubbleFinalPointWithTransparent();
    return UsablePath(*bubbleMap, *emitBubble, bubbleMap->GetMovePathPositions());
}

std::optional<CellPoint> BubbleEmitHandler::JoinAtLanding(BubbleMap& map,
                                                          const std::shared_ptr<Bubble>& shot,
                                                          const Path& path,
                                                          std::vector<CollideInfo>& collideInfos) {
    // A landing cell outside the grid's storage cannot be written. The shot's node then goes back
    // to the factory, if there is one, and the turn ends; the caller gets an empty result and must
    // stop.
    const CellPoint p = map.GetFinalPoint();
    if (!Grid<BubblePtr>::InStorage(p.x, p.y)) {
        if (map.bubbleFactory)
            map.bubbleFactory->ReleasePubbleEntity(shot->GetBubbleType(), shot->gameObject());
        EndRefusedShot("the landing cell " + p.ToString() + " is off the board");
        return std::nullopt;
    }
    // The burns come before the shot enters its cell, so the shot itself cannot be picked up as a
    // touched bubble.
    collideInfos = BurnTransparentOnPath(map, p.x, path);
    JoinBoard(map, shot, p);
    return p;
}

bool BubbleEmitHandler::CollectEndOfTurn(BubbleMap& map, EventList& endEvents,
                                         EventList& finalDropEvents, bool keepNulls) {
    // The reactions run before the test, since they can change the board and with it the answer.
    // finalDropEvents is left as it was when the level goes on.
    endEvents = CollectFireEndEvents(map, keepNulls);
    const bool isOver = IsLevelOver(map);
    if (isOver)
        finalDropEvents = CollectFinalDropEvents(map);
    return isOver;
}

// The last part of a turn. The event lists start side by side and are not waited for; only the
// pending tokens and, at the end of a level, the bonus shots hold back the end callback. The map
// is held weakly, and the callback still runs when it is gone.
ge::Routine BubbleEmitHandler::EndTurn(std::weak_ptr<BubbleMap> map, std::vector<EventList> lists,
                                       bool isOver, bool fixedDistance) {
    for (EventList& list : lists) {
        if (!list.empty())
            StartTurnRoutine(PlayBubbleEvents(std::move(list), nullptr, true));
    }
    co_await WaitForPendingTokens(map);
    if (isOver)
        co_await PlayEmitLeft(map, fixedDistance);
    RunEndCallback();
}

// Gives back the path if it has at least a start and an end. Otherwise it builds a straight one
// from the bubble to its landing cell, so the flight always has a leg to play.
BubbleEmitHandler::Path BubbleEmitHandler::UsablePath(const BubbleMap& map,
                                                      const Bubble& emitBubble, Path path) {
    if (path.size() >= 2)
        return path;
    ge::Log::Error("shot path has fewer than two points; flying straight to the landing cell");
    return {emitBubble.localPosition(), map.GetBubblePosition(map.GetFinalPoint())};
}

void BubbleEmitHandler::PlayPathEvent(const CollideInfo& info) {
    if (!info.bubbleEvent)
        return;
    RunAction(*info.bubbleEvent);
    // The followers are passed by value, so the routine does not depend on info, which the caller
    // drops soon after.
    StartTurnRoutine(PlayBubbleEvents(info.bubbleEvent->nextEvents, nullptr, true));
}

// Plays each burnt bubble's event once the shot has flown past it, checking once per frame. An
// event at distance 120 plays in the first frame in which the travelled distance is above 120.
// Those not passed when the flight ends are played at once after the loop, so none is lost.
ge::Routine BubbleEmitHandler::FlyWithPathEvents(std::shared_ptr<Bubble> emitBubble, Path path,
                                                 std::vector<CollideInfo> collideInfos,
                                                 bool restFromBack) {
    while (m_moveInfo.isMoving) {
        if (!emitBubble->transform()) {
            // The node is gone; its sequence would play on without it.
            moveSequence_.Kill();
            break;
        }
        const float travelled = GetMoveDistance(*emitBubble, path);
        // Walked from the back, so erasing an entry does not shift those still to be looked at.
        for (int i = static_cast<int>(collideInfos.size()) - 1; i >= 0; --i) {
            if (collideInfos[i].distance < travelled) {
                // Taken out of the list before the erase, which would destroy it.
                CollideInfo info = std::move(collideInfos[i]);
                collideInfos.erase(collideInfos.begin() + i);
                PlayPathEvent(info);
            }
        }
        co_await ge::NextFrame{};
    }
    // BurnOnPath sorts nearest first; with this flag set the remaining events play farthest first
    // instead.
    if (restFromBack)
        std::reverse(collideInfos.begin(), collideInfos.end());
    for (const CollideInfo& info : collideInfos)
        PlayPathEvent(info);
}

// ---- event trees and playback

void BubbleEmitHandler::ExcuteNextEvents(const EventList& bubbleEvents) {
    // Remembers the events already handled: one reached by two ways runs once, and a loop in the
    // tree comes to an end.
    std::unordered_set<const BubbleEvent*> seen;
    EventList current = bubbleEvents;
    while (!current.empty()) {
        EventList next;
        for (const BubbleEventPtr& e : current) {
            if (!e || !seen.insert(e.get()).second)
                continue;
            // The followers are read after this call, so those it adds are walked too.
            e->ExcuteNext();
            next.insert(next.end(), e->nextEvents.begin(), e->nextEvents.end());
        }
        current = std::move(next);
    }
}

// Plays the trees level by level with STEP_TIME after each level. If a leads to b and c, and b to
// d, the order is a, pause, b and c, pause, d, pause. With isInSameTime false, the events of a
// level also play one per frame. The flag is set after the last pause, or straight away for an
// empty list.
ge::Routine BubbleEmitHandler::PlayBubbleEvents(EventList bubbleEvents, FlagPtr overFlag,
                                                bool isInSameTime) {
    std::unordered_set<const BubbleEvent*> seen;
    EventList current = std::move(bubbleEvents);
    while (true) {
        // Drops nulls and events already played. Callers rely on this, as some lists keep null
        // entries.
        std::erase_if(current,
                      [&](const BubbleEventPtr& e) { return !e || !seen.insert(e.get()).second; });
        if (current.empty())
            break;
        EventList next;
        for (const BubbleEventPtr& e : current) {
            RunAction(*e);
            next.insert(next.end(), e->nextEvents.begin(), e->nextEvents.end());
            if (!isInSameTime)
                co_await ge::NextFrame{};
        }
        co_await ge::WaitForSeconds{STEP_TIME};
        current = std::move(next);
    }
    if (overFlag)
        overFlag->isEnd = true;
    co_await ge::NextFrame{};
}

// Plays the given events and leaves their followers to routines of their own. The flag is set
// after the fixed kWaitEventsTime, whether or not those routines have finished.
ge::Routine BubbleEmitHandler::PlayWaitBubbleEvents(EventList bubbleEvents, FlagPtr overFlag,
                                                    bool isInSameTime) {
    for (const BubbleEventPtr& e : bubbleEvents) {
        if (!e)
            continue;
        RunAction(*e);
        if (!e->nextEvents.empty())
            StartTurnRoutine(
                PlayNextBubbleEvents(e->nextEvents, e->EffectWaitTime, nullptr, false));
        if (!isInSameTime)
            co_await ge::NextFrame{};
    }
    co_await ge::WaitForSeconds{kWaitEventsTime};
    if (overFlag)
        overFlag->isEnd = true;
    co_await ge::NextFrame{};
}

// Waits first, then plays its events and starts one further routine for each event with followers.
// The waits add up along a branch: with an EffectWaitTime of 0.5 on an event and 0.2 on its
// follower, the third in line plays no earlier than 0.7 seconds after the first. Played events are
// not remembered here, so the events must not form a loop.
ge::Routine BubbleEmitHandler::PlayNextBubbleEvents(EventList bubbleEvents, float effectWaitTime,
                                                    FlagPtr overFlag, bool isInSameTime) {
    co_await ge::WaitForSeconds{effectWaitTime};
    for (const BubbleEventPtr& e : bubbleEvents) {
        if (!e)
            continue;
        RunAction(*e);
        if (!e->nextEvents.empty())
            StartTurnRoutine(
                PlayNextBubbleEvents(e->nextEvents, e->EffectWaitTime, nullptr, false));
        if (!isInSameTime)
            co_await ge::NextFrame{};
    }
    if (overFlag)
        overFlag->isEnd = true;
    co_await ge::NextFrame{};
}

ge::Routine BubbleEmitHandler::PlaySameColorBubbleEvents(
    std::vector<EventList> sameColorEventGroups, EventList effectEvents, FlagPtr overFlag,
    float ringWaitTime) {
    for (EventList& ring : sameColorEventGroups) {
        // Rings are started ringWaitTime apart without waiting for the one before to finish. With
        // three rings and 0.1 seconds they start at 0, 0.1 and 0.2, and the effect events at 0.3.
        StartTurnRoutine(PlayBubbleEvents(std::move(ring), nullptr, true));
        co_await ge::WaitForSeconds{ringWaitTime};
    }
    StartTurnRoutine(PlayBubbleEvents(std::move(effectEvents), nullptr, true));
    // Marks that everything has been started, not that it has finished playing.
    if (overFlag)
        overFlag->isEnd = true;
}

// ---- board walks

BubbleEmitHandler::EventList BubbleEmitHandler::CollectFireEndEvents(BubbleMap& map,
                                                                     bool keepNulls) {
    EventList events;
    // With the nulls kept, the list holds one entry per occupied cell: the
    // entries start empty and the walk fills in the events it gets.
    size_t occupied = 0;
    std::vector<std::pair<size_t, BubbleEventPtr>> placed;
    // Row by row, as the reactions expect; a reaction may fill a later cell
    // (a boss throws below), which the walk then reaches in turn.
    const BubbleMap::BubbleGrid& grid = map.bubbles();
    for (int index = 0; index < kGridRows * kGridColumns; ++index) {
        const BubblePtr& cell = grid.AtIndex(index);
        if (!cell)
            continue;
        // Counted before the HasFireEnd test, so bubbles without a reaction take up a place too.
        const size_t at = occupied++;
        if (!cell->HasFireEnd())
            continue;
        // A copy: the reaction may replace the bubble in its cell.
        BubblePtr b = cell;
        if (BubbleEventPtr e = b->OnFireEnd(map)) {
            if (keepNulls)
                placed.emplace_back(at, std::move(e));
            else
                events.push_back(std::move(e));
        }
    }
    if (keepNulls) {
        // For example, four bubbles of which the second and fourth give events make {null, e,
        // null, e}; without keepNulls the list is {e, e}.
        events.resize(occupied);
        for (auto& [at, e] : placed)
            events[at] = std::move(e);
    }
    return events;
}

// Tests the level's goal against the board as it stands now. A pass type not listed here never
// ends the level through this test.
bool BubbleEmitHandler::IsLevelOver(const BubbleMap& map) {
    const int passType = map.levelData ? map.levelData->passType : -1;
    switch (passType) {
        case Common::PassType::SaveDargon:
            return map.GetLeftDragonPubbleCount() <= 0;
        case Common::PassType::ClearAllBubble:
            return !map.HasActiveBubble();
        case Common::PassType::KillBoss:
            return !map.HasBossBubble();
        default:
            return false;
    }
}

// Drops every bubble left on the board, and the chain of a cell only if that cell holds a bubble.
// Results are added unchecked, so the list may hold nulls, which PlayBubbleEvents skips.
BubbleEmitHandler::EventList BubbleEmitHandler::CollectFinalDropEvents(BubbleMap& map) {
    EventList events;
    for (int index = 0; index < kGridRows * kGridColumns; ++index) {
        // Copies: the falls empty the cells.
        BubblePtr b = map.bubbles().AtIndex(index);
        if (!b)
            continue;
        events.push_back(b->OnDrop(map));
        if (ChainPtr chain = map.chains().AtIndex(index))
            events.push_back(chain->OnDrop(map));
    }
    return events;
}

std::vector<CollideInfo> BubbleEmitHandler::BurnTransparentOnPath(BubbleMap& map, int minRow,
                                                                  const Path& path) {
    return BurnOnPath(map, map.GetTransparentPathColliderPoints(minRow, path), true);
}

std::vector<CollideInfo> BubbleEmitHandler::BurnOnPath(BubbleMap& map,
                                                       std::vector<CollideInfo> touched,
                                                       bool transparentOnly) {
    // Nearest first, so bubbles burn in the order the shot meets them; equal distances keep the
    // order they came in.
    std::stable_sort(
        touched.begin(), touched.end(),
        [](const CollideInfo& a, const CollideInfo& b) { return a.distance < b.distance; });
    std::vector<CollideInfo> burnt;
    for (CollideInfo& info : touched) {
        // Looked up at its turn and not beforehand, since an earlier burn may have changed this
        // cell.
        BubblePtr b = map.bubbles().Get(info.point);
        if (!b || (transparentOnly && b->GetBubbleType() != BubbleType::BUBBLE_TRANSPARENT))
            continue;
        BubbleEventPtr e = b->OnBurn(map);
        if (!e)
            continue;
        e->ExcuteNext();
        ExcuteNextEvents({e});
        info.bubbleEvent = std::move(e);
        // Only points whose bubble gave an event are returned, each carrying that event for
        // PlayPathEvent.
        burnt.push_back(std::move(info));
    }
    return burnt;
}

// Asks the shot and then the bubbles around it to shake. The shot gets 1 and ring k gets k + 1 +
// ringOffset, so with an offset of 1 the rings get 2, 3 and 4. The shot must not be null.
BubbleEmitHandler::EventList BubbleEmitHandler::CollectShakeEvents(
    BubbleMap& map, const std::shared_ptr<Bubble>& shot, CellPoint point, int ringOffset) {
    EventList events;
    if (BubbleEventPtr e = shot->OnShake(map, shot, 1))
        events.push_back(std::move(e));
    const auto rings = map.GetSurroundPointsWithLength(point, 3);
    for (size_t k = 0; k < rings.size(); ++k) {
        for (CellPoint cell : rings[k]) {
            BubblePtr b = map.bubbles().Get(cell);
            if (!b)
                continue;
            if (BubbleEventPtr e = b->OnShake(map, shot, static_cast<int>(k) + 1 + ringOffset))
                events.push_back(std::move(e));
        }
    }
    return events;
}

// Collects the reactions of the direct neighbours and tells whether the hit counts for a combo. It
// does when at least one reacting neighbour is not of the three types named below: a lone cloud
// gives an event but returns false.
bool BubbleEmitHandler::CollectCollideEvents(BubbleMap& map, CellPoint point,
                                             EventList& collideEvents) {
    bool combo = false;
    for (CellPoint n : map.GetSurroundPoints(point)) {
        BubblePtr b = map.bubbles().Get(n);
        if (!b)
            continue;
        if (BubbleEventPtr e = b->OnCollide(map)) {
            collideEvents.push_back(std::move(e));
            const int t = b->GetBubbleType();
            combo = combo || (t != BubbleType::BUBBLE_JIA_RED &&
                              t != BubbleType::BUBBLE_JIAN_PURPLE && t != BubbleType::BUBBLE_CLOUD);
        }
    }
    return combo;
}

// The hanging cells are worked out once, before the first fall. A cell emptied by an earlier fall
// is skipped.
BubbleEmitHandler::EventList BubbleEmitHandler::CollectDropEvents(BubbleMap& map) {
    EventList events;
    for (const auto& cells : map.CalculateSuspendBubbles()) {
        for (CellPoint cell : cells) {
            // The search lists cells of the grid only.
            BubblePtr b = map.bubbles().AtIndex(cell.x * kGridColumns + cell.y);
            if (!b)
                continue;
            if (BubbleEventPtr e = b->OnDrop(map)) {
                e->ExcuteNext();
                events.push_back(std::move(e));
            }
        }
    }
    return events;
}

void BubbleEmitHandler::JoinBoard(BubbleMap& map, const std::shared_ptr<Bubble>& shot,
                                  CellPoint point) {
    // The bubble's point and its cell are set together, as IsOnBoard compares the two. The point
    // must lie in the grid's storage, which JoinAtLanding checks. A bubble already in the cell is
    // replaced after the warning.
    shot->SetPoint(point);
    BubblePtr& cell = map.bubbles()[point];
    if (cell && cell != shot)
        ge::Log::Warning("the shot lands on a bubble in " + point.ToString());
    cell = shot;
}

void BubbleEmitHandler::PlayBanners(BubbleMap& map, ge::Vector3 comboPosition, int dropCount) {
    if (!map.bubbleEffectController)
        return;
    // The first hit of a series shows no banner, and the number shown is one lower than the count:
    // a comboCount of 3 shows 2.
    if (map.comboCount > 1)
        map.bubbleEffectController->PlayCombo(true, map.comboCount - 1, comboPosition);
    // A fall count equal to the minimum shows nothing; it must be higher.
    if (dropCount > kDropBannerMinFalls)
        map.bubbleEffectController->PlayDropEffect(true, dropCount, ge::Vector3::zero());
}

// A map that is gone counts as finished, so EndTurn does not wait for good.
ge::WaitUntil BubbleEmitHandler::WaitForPendingTokens(std::weak_ptr<BubbleMap> map) {
    return ge::WaitUntil{[map] {
        auto m = map.lock();
        return !m || m->GetBubbleEventCount() <= 0;
    }};
}

// ---- bonus shots

ge::Routine BubbleEmitHandler::PlayEmitLeft(std::weak_ptr<BubbleMap> weakMap, bool fixedDistance) {
    // Without a launcher there are no bonus shots; EndTurn then goes straight on to its end
    // callback.
    std::shared_ptr<IEmitController> launcher = m_emitController.lock();
    if (!launcher)
        co_return;
    // Counts the flights still in the air. It is shared with the tweens, whose OnKill may run
    // after this routine has been stopped.
    auto pending = std::make_shared<int>(0);
    // Read once, so firing inside the loop does not move its bound.
    const int n = launcher->GetLeftEmitCount();
    for (int i = 0; i < n; ++i) {
        auto map = weakMap.lock();
        if (!map)
            co_return;
        BubblePtr bubble = launcher->GetCurrentEmitBubble();
        if (!bubble) {
            ge::Log::Error("bonus shot without a bubble in the launcher");
            // Leaves the loop only; the flights already started are still waited for below.
            break;
        }
        ge::Transform* node = bubble->transform();
        ge::Transform* container = map->GetBubbleContainer();
        // Reparented before the tween is made, because its target is built from the local position
        // under the new parent.
        if (node && container)
            node->SetParent(container, true);
        const float r = random_.Range(-0.5f, 0.5f);
        const float distance = fixedDistance
                                   ? kEmitLeftMaxDistance
                                   : random_.Range(kEmitLeftMinDistance, kEmitLeftMaxDistance);
        // Always upward with a slight lean: r = 0 flies straight up, and r = 0.5 gives about
        // (0.32, 0.95, 0), some 18 degrees from upright.
        const ge::Vector3 direction = ge::Vector3{r, 1.5f, 0}.normalized();
        // Holds the bubble itself, so it lives until it lands, but the map only weakly. The
        // position and colour are read before the bubble goes back to the factory, which therefore
        // comes last.
        auto arrive = [bubble, weakMap] {
            auto m = weakMap.lock();
            if (!m)
                return;
            const ge::Vector3 at =
                bubble->transform() ? bubble->transform()->position() : ge::Vector3::zero();
            if (m->bubbleEffectController)
                m->bubbleEffectController->PlayEffect(true, EffectType::Fxbz, at,
                                                      ge::Quaternion::identity());
            if (m->bubbleScoreController)
                m->bubbleScoreController->PlayScore(GetEmitLeftScore(), bubble->GetColor(), at);
            auto record = std::make_shared<MapEvent>();
            record->intValue = GetEmitLeftScore();
            m->PostMapEvent(MapEventType::SCORE_ADD, record);
            if (m->bubbleFactory)
                m->bubbleFactory->ReleasePubbleEntity(bubble->GetBubbleType(),
                                                      bubble->gameObject());
        };
        if (node) {
            // Raised before the tween exists and lowered in OnKill rather than in OnComplete, so a
            // flight that is cut short does not leave the wait below hanging.
            ++*pending;
            emitLeftTweens_.push_back(ge::DOLocalMove(node,
                                                      node->localPosition() + direction * distance,
                                                      kEmitLeftFlightTime)
                                          .OnComplete(arrive)
                                          .OnKill([pending] { --*pending; }));
        } else {
            // Without a node nothing can fly, so the bubble scores at once and is not counted as
            // pending.
            arrive();
        }
        launcher->Fire();
        PlaySound("shot");
        // The next round takes its bubble from the launcher, so it is loaded again before the
        // pause.
        launcher->PrepareNextBubbleQuick();
        // Only spaces out the shots; it does not wait for a landing, which is what the counter is
        // for.
        co_await ge::WaitForSeconds{kEmitLeftInterval};
    }
    // The last +30 must be counted before the level reads the score.
    co_await ge::WaitUntil{[pending] { return *pending <= 0; }};
    // No flight is left by now, so the handles are no longer needed.
    emitLeftTweens_.clear();
}

}  // namespace RareDaros::Quillory::Game
