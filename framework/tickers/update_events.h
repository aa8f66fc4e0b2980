#pragma once
// The engine's timer tickers: small objects the engine's ticker pass runs
// once a frame (Engine::Update) with the frame time in seconds.
//
// - LoopEvent runs its step action every interval (at most once a frame; the
//   overshoot is dropped). Only Stop ends it, one update later, and that
//   update may still fire a step. Pause does nothing to it.
// - WaitEvent runs a per-period action after each period and a final action
//   after the last one. loopTime <= 0 never completes.
// - WaitUntilEvent runs its action once, in the first update its predicate
//   holds.
// - UpdateEvent runs its action every frame.
// Pause (or Stop) ends a WaitEvent, WaitUntilEvent or UpdateEvent at its next
// update without running anything; Resume matters only before that update.
//
// Ownership: a ticker is made with std::make_shared by the code that uses
// it; Start registers it with the engine's static list (Engine::AddTicker),
// which holds it until its OnUpdate returns true. Start of a ticker already
// in the list registers nothing more. A finished ticker can be started again
// (a WaitEvent keeps its elapsed time and period counter unless Reset).
// Start of a ticker not owned by a std::shared_ptr throws
// ge::InvalidOperationException.
//
// An action or predicate that is not set and is due throws
// ge::NullReferenceException from OnUpdate (a LoopEvent without a step action
// each time its interval runs out, a WaitUntilEvent without a predicate at
// its first update); the throw ends the engine's ticker pass for that frame
// and the ticker stays registered.
//
// Main thread only; nothing here is guarded.

#include <any>
#include <memory>

#include "framework/core/interfaces.h"
#include "gameengine/core/delegate.h"

namespace PirnEngine {

class IUpdateEventController {
public:
    virtual ~IUpdateEventController() = default;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

// Base of the timer tickers: the running flag, true from construction.
class BaseUpdateEventController : public IUpdateEventController {
public:
    void Pause() override { m_running = false; }
    void Resume() override { m_running = true; }
    bool running() const { return m_running; }

protected:
    BaseUpdateEventController() = default;
    // Registers `self` with the engine's ticker list.
    static void Register(const std::shared_ptr<ITicker>& self);

    bool m_running = true;
};

class LoopEvent final : public BaseUpdateEventController,
                        public ITicker,
                        public std::enable_shared_from_this<LoopEvent> {
public:
    LoopEvent() = default;
    // interval in seconds.
    LoopEvent(ge::Action<> onStepEvent, float interval)
        : m_interval(interval), m_onStepEvent(std::move(onStepEvent)) {}

    bool OnUpdate(float deltatime) override;
    // Clears the stop, starts a full interval and registers the loop.
    void Start();
    // The loop ends at its next update (which may still fire a step).
    void Stop() { m_isCompleted = true; }

    float interval() const { return m_interval; }
    float intervalLeft() const { return m_intervalTemp; }

private:
    bool m_isCompleted = false;
    float m_interval = 0;
    float m_intervalTemp = 0;
    ge::Action<> m_onStepEvent;
};

class WaitEvent final : public BaseUpdateEventController,
                        public ITicker,
                        public std::enable_shared_from_this<WaitEvent> {
public:
    using OnceCompleted = ge::Action<int>;
    using Completed = ge::Action<const std::any&>;

    WaitEvent() = default;
    explicit WaitEvent(Completed completedEvent) : m_completedEvent(std::move(completedEvent)) {}
    // time: one period in seconds; sender: what the final action gets.
    WaitEvent(Completed completedEvent, float time, std::any sender)
        : totalTime(time),
          m_completedEvent(std::move(completedEvent)),
          m_sender(std::move(sender)) {}
    explicit WaitEvent(OnceCompleted onceCompletedEvent)
        : m_onceCompletedEvent(std::move(onceCompletedEvent)) {}

    bool OnUpdate(float deltatime) override;
    // Sets the running flag and registers the wait; elapsed time and the
    // period counter stay as they are.
    void Start();
    // Sets totalTime and loopTime, then Start.
    void StartEvent(float time, int loopTime);
    void Stop() { m_running = false; }
    // currentTime 0, totalTime 0, loopTime 1, hasLoopTime 0.
    void Reset();

    // The per-period action gets the number of periods completed so far.
    void SetOnceCompletedEvent(OnceCompleted e) { m_onceCompletedEvent = std::move(e); }
    void SetLastCompletedEvent(Completed e) { m_completedEvent = std::move(e); }
    void SetTotalTime(float time) { totalTime = time; }
    void SetLoopTime(int times) { loopTime = times; }
    void SetCompletedSender(std::any sender) { m_sender = std::move(sender); }

    // Seconds elapsed in the current period.
    float currentTime = 0;
    // Length of one period in seconds.
    float totalTime = 0;
    // Periods still to run.
    int loopTime = 1;
    // Periods completed so far.
    int hasLoopTime = 0;

private:
    OnceCompleted m_onceCompletedEvent;
    Completed m_completedEvent;
    std::any m_sender;
};

class WaitUntilEvent final : public BaseUpdateEventController,
                             public ITicker,
                             public std::enable_shared_from_this<WaitUntilEvent> {
public:
    // The predicate is evaluated once per update, on the main thread.
    WaitUntilEvent(ge::Func<bool> predicate, ge::Action<> completedEvent)
        : m_predicate(std::move(predicate)), m_completedEvent(std::move(completedEvent)) {}

    bool OnUpdate(float deltatime) override;
    void Start();
    void Stop() { m_running = false; }

private:
    ge::Func<bool> m_predicate;
    ge::Action<> m_completedEvent;
};

// Not a timer: its running flag is clear until Start.
class UpdateEvent final : public ITicker,
                          public IUpdateEventController,
                          public std::enable_shared_from_this<UpdateEvent> {
public:
    explicit UpdateEvent(ge::Action<> updateEvent) : m_updateEvent(std::move(updateEvent)) {}

    bool OnUpdate(float deltatime) override;
    void Pause() override { m_running = false; }
    void Resume() override { m_running = true; }
    void Start();
    void Stop() { m_running = false; }
    void SetUpdater(ge::Action<> updater) { m_updateEvent = std::move(updater); }
    bool running() const { return m_running; }

private:
    ge::Action<> m_updateEvent;
    bool m_running = false;
};

}  // namespace PirnEngine
