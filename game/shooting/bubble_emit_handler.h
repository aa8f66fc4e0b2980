#pragma once
// BubbleEmitHandler: the base of the shot handlers. A handler resolves one
// shot of the launched bubble: it works out the whole outcome on the board
// model inside Handle (the reactions change the grids at once and return
// BubbleEvents), calls the data callback once, flies the shot along its path
// at EmitSpeed, plays the prepared events in its fixed phases, fires the
// launcher's remaining shots as bonus shots when the level's goal is met,
// and calls the end callback once.
//
// What the base shares: the flight (DoMove) and the events tied to points of
// the path, the logic runner for event trees (ExcuteNextEvents), the three
// playback routines, the board walks every handler makes at the end of a
// turn (OnFireEnd on every cell, the goal test, the final drop), the banners
// and the bonus shots.
//
// A turn always ends. Every playback routine sets its flag even when an
// action throws (the action is logged and skipped) or when its list is
// empty; the flight ends when its node is destroyed; the wait on the board's
// pending tokens ends when the count is 0 or below, when the board is gone
// and when the level calls CancelHandle; the bonus shots wait for every
// bonus flight to arrive or be killed, so the last +30 is counted before the
// end callback. An event without an action plays nothing but its follow-ups.
//
// Ownership: handlers are shared (the registry holds them). A turn's
// routines run on the framework's host (HotfixedObject::gbehavior) and are
// stopped when the handler goes or CancelHandle is called; they hold the
// board weakly across frames, and the shot bubble and the events shared.
// Sounds play through the facade; one that cannot play is logged and
// skipped. Main thread only; one turn at a time per handler.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/modules/hotfixed_object.h"
#include "game/board/bubble.h"
#include "game/board/bubble_event.h"
#include "game/board/collide_info.h"
#include "game/board/map_event.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/math.h"
#include "gameengine/core/random.h"
#include "gameengine/core/routine.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Game {

class BubbleMap;

// The launcher as the bonus shots use it (the level's EmitController).
class IEmitController {
public:
    virtual ~IEmitController() = default;
    // Shots left.
    virtual int GetLeftEmitCount() const = 0;
    // The bubble the next shot launches, or null.
    virtual std::shared_ptr<Bubble> GetCurrentEmitBubble() const = 0;
    // The current bubble leaves: one shot fewer, the slot empty.
    virtual void Fire() = 0;
    // The next bubble moves up at once.
    virtual void PrepareNextBubbleQuick() = 0;
};

// The state of the current flight.
struct MoveInfo {
    bool isMoving = false;
    // Path segments completed.
    int curentPathIndex = 0;
    // For each path point, the path length from the first point up to it.
    std::vector<float> pathDistances;
};

class BubbleEmitHandler : public PirnEngine::HotfixedObject,
                          public std::enable_shared_from_this<BubbleEmitHandler> {
public:
    using EventList = std::vector<BubbleEventPtr>;
    using FlagPtr = std::shared_ptr<EndFlag>;
    using Path = std::vector<ge::Vector3>;

    // Seconds between two waves of PlayBubbleEvents.
    static constexpr float STEP_TIME = 0.05f;
    // Flight speed, board units per second.
    static constexpr float EmitSpeed = 3600.0f;
    // PlayWaitBubbleEvents sets its flag this long after its own actions.
    static constexpr float kWaitEventsTime = 0.4f;
    // Between two bonus shots, and the length of a bonus flight.
    static constexpr float kEmitLeftInterval = 0.06f;
    static constexpr float kEmitLeftFlightTime = 0.5f;
    // Bonus flight lengths: fixed for lightning and fire, else a random one.
    static constexpr float kEmitLeftMinDistance = 1000.0f;
    static constexpr float kEmitLeftMaxDistance = 1242.0f;
    // Banners: the drop banner needs more falls than this.
    static constexpr int kDropBannerMinFalls = 4;

    ~BubbleEmitHandler() override;

    // Resolves one shot of `fireBubble`, already out of the launcher and at
    // the emit position inside the bubble container. The outcome is computed
    // and the data callback run or posted before this returns. Both
    // callbacks may be empty.
    virtual void Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                        const std::shared_ptr<Bubble>& fireBubble, ge::Action<> handleDataCallback,
                        ge::Action<> handleEndCallback) = 0;

    // Stops the running turn (the level is leaving or restarting): its
    // routines and flight end at once and the end callback is not called.
    void CancelHandle();
    // A turn is running (from Handle until after its end callback).
    bool IsHandling() const { return handling_; }

    // The launcher whose shots become bonus shots; held weakly.
    void SetEmitController(const std::shared_ptr<IEmitController>& controller) {
        m_emitController = controller;
    }
    // The draws of the bonus shots; seed it for a fixed sequence.
    ge::Random& random() { return random_; }

    // Starts the flight through every point of the path (board space, at
    // least two points), 3600 units per second, linear.
    void DoMove(const std::shared_ptr<Bubble>& emitBubble, const Path& pathPositions);
    const MoveInfo& moveInfo() const { return m_moveInfo; }
    // The path length flown so far (the completed segments plus the planar
    // distance from the current segment's start to the node).
    float GetMoveDistance(const Bubble& emitBubble, const Path& pathPositions) const;

    static int GetEmitLeftScore() { return 30; }

    // The logic of an event tree, breadth first: each event's nextAction
    // once, then its nextEvents (also those its logic added). Null entries
    // are skipped; an event met twice is walked once.
    static void ExcuteNextEvents(const EventList& bubbleEvents);

    // Waves: the list's actions, STEP_TIME later all their nextEvents, and
    // so on; the flag one frame after the first empty wave. `isInSameTime`
    // false waits one frame after each entry. An event met twice plays once.
    ge::Routine PlayBubbleEvents(EventList bubbleEvents, FlagPtr overFlag, bool isInSameTime);
    // The list's actions, each entry's nextEvents started with its
    // EffectWaitTime (PlayNextBubbleEvents); the flag 0.4 s after the list.
    ge::Routine PlayWaitBubbleEvents(EventList bubbleEvents, FlagPtr overFlag, bool isInSameTime);
    ge::Routine PlayNextBubbleEvents(EventList bubbleEvents, float effectWaitTime, FlagPtr overFlag,
                                     bool isInSameTime);

    // A group's rings, each in waves, `ringWaitTime` apart; then the
    // group's effect list in waves; then the flag.
    ge::Routine PlaySameColorBubbleEvents(std::vector<EventList> sameColorEventGroups,
                                          EventList effectEvents, FlagPtr overFlag,
                                          float ringWaitTime);

protected:
    BubbleEmitHandler() = default;

    // Starts a routine of this turn on the host (logged when there is none).
    ge::RoutineHandle StartTurnRoutine(ge::Routine routine);
    // Keeps the callbacks and marks the turn running.
    void BeginTurn(ge::Action<> handleDataCallback, ge::Action<> handleEndCallback);
    // A shot that cannot be resolved (no board, no bubble, no cell): logged,
    // both callbacks run, so the level gets control back.
    void EndRefusedShot(const std::string& why);
    // Runs the data callback once (now, or at the bus's next update; without
    // a bus, now).
    void RunDataCallback(bool throughBus);
    // The end callback once; the turn is over.
    void RunEndCallback();

    // The path of the shot from the board, made usable: fewer than two
    // points get the shot's position and the landing cell's centre.
    static Path UsablePath(const BubbleMap& map, const Bubble& emitBubble, Path path);
    // The opening every Handle shares: keeps the callbacks, refuses a shot
    // without board or bubble (`what` names the shot in the log), has the
    // board recompute the path for the kind (the fire's through all but
    // mirrors, the others' through see-through bubbles) and gives it back
    // usable; none when the shot is refused.
    std::optional<Path> BeginShot(const std::shared_ptr<BubbleMap>& bubbleMap,
                                  const std::shared_ptr<Bubble>& emitBubble,
                                  ge::Action<> handleDataCallback, ge::Action<> handleEndCallback,
                                  const char* what, bool fire);
    // The shot joins the board in its landing cell, after the transparent
    // bubbles its path passes have burnt (into `collideInfos`). A cell off
    // the grid refuses the shot and gives its node back to its pool: none.
    std::optional<CellPoint> JoinAtLanding(BubbleMap& map, const std::shared_ptr<Bubble>& shot,
                                           const Path& path,
                                           std::vector<CollideInfo>& collideInfos);
    // What every computation ends with: the end-of-turn reactions of every
    // cell, the goal test and, when the goal is met, the final drop. True
    // when it is met.
    static bool CollectEndOfTurn(BubbleMap& map, EventList& endEvents, EventList& finalDropEvents,
                                 bool keepNulls = false);
    // The close every turn shares: the lists start playing in waves without
    // being waited for, the board's pending tokens come back, the bonus
    // shots fly when the goal is met (see PlayEmitLeft), then the end
    // callback runs.
    ge::Routine EndTurn(std::weak_ptr<BubbleMap> map, std::vector<EventList> lists, bool isOver,
                        bool fixedDistance);

    // The flight with its path events: every frame while the shot moves,
    // the entries passed (walked from the last to the first) play; after the
    // flight the rest play, from the front or from the back.
    ge::Routine FlyWithPathEvents(std::shared_ptr<Bubble> emitBubble, Path path,
                                  std::vector<CollideInfo> collideInfos, bool restFromBack);
    // A path event: its action, then its nextEvents in waves.
    void PlayPathEvent(const CollideInfo& info);

    // OnFireEnd of every bubble, rows 0-99, columns 0-11 (nulls dropped unless kept).
    static EventList CollectFireEndEvents(BubbleMap& map, bool keepNulls = false);
    // The goal of the level's pass type is met.
    static bool IsLevelOver(const BubbleMap& map);
    // Every bubble falls, each followed by the chain in its cell; their
    // logic is not run.
    static EventList CollectFinalDropEvents(BubbleMap& map);
    // The transparent bubbles the path passes down to `minRow`, burnt with
    // their logic run, sorted by distance.
    static std::vector<CollideInfo> BurnTransparentOnPath(BubbleMap& map, int minRow,
                                                          const Path& path);
    // Burns the bubbles of the cells a path touches, nearest first (all of
    // them, or the transparent ones only): each event's logic runs at once
    // and it is kept with its cell; empty cells and bubbles that resist
    // are passed.
    static std::vector<CollideInfo> BurnOnPath(BubbleMap& map, std::vector<CollideInfo> touched,
                                               bool transparentOnly);
    // The combo banner (count - 1, when comboCount > 1) and the drop banner
    // (more than 4 falls).
    static void PlayBanners(BubbleMap& map, ge::Vector3 comboPosition, int dropCount);
    // The board's pending tokens are all back (or the board is gone).
    static ge::WaitUntil WaitForPendingTokens(std::weak_ptr<BubbleMap> map);
    // The bonus shots of the launcher's remaining shots; `fixedDistance`
    // flies each 1242 units, else a random 1000-1242. Ends when the last
    // bonus flight has arrived (or been killed).
    ge::Routine PlayEmitLeft(std::weak_ptr<BubbleMap> map, bool fixedDistance);

    // The shake of the shot (distance 1) and of the occupied unchained
    // cells of three rings around its cell, ring k at k + `ringOffset`.
    static EventList CollectShakeEvents(BubbleMap& map, const std::shared_ptr<Bubble>& shot,
                                        CellPoint point, int ringOffset);
    // The landing cell's neighbours' collisions; true when one counts for
    // the combo (not a plus, minus or cloud bubble).
    static bool CollectCollideEvents(BubbleMap& map, CellPoint point, EventList& collideEvents);
    // Every loose bubble's fall, its own logic run.
    static EventList CollectDropEvents(BubbleMap& map);
    // The shot joins the board in its landing cell.
    static void JoinBoard(BubbleMap& map, const std::shared_ptr<Bubble>& shot, CellPoint point);
    static void PlaySound(const char* sfxName);
    // Runs an action; an error is logged and the playback goes on.
    static void RunAction(const BubbleEvent& event);
    // The bubble is still in its cell (a reaction met twice does nothing).
    static bool IsOnBoard(const BubbleMap& map, const std::shared_ptr<Bubble>& bubble);

    ge::Action<> m_handleCallback;
    ge::Action<> m_dataCallback;
    MoveInfo m_moveInfo;

private:
    std::weak_ptr<IEmitController> m_emitController;
    ge::Random random_;
    ge::Sequence moveSequence_;
    std::vector<ge::Tween> emitLeftTweens_;
    bool handling_ = false;
};

}  // namespace RareDaros::Quillory::Game
