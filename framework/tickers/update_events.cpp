/*
 * Drives the four ticker kinds: Start sets the flag and hands the engine a shared pointer to the
 * ticker, and OnUpdate then runs once a frame until it returns true. Stopping only writes a flag
 * that the next OnUpdate reads.
 */
#include "framework/tickers/update_events.h"

#include "framework/core/engine.h"
#include "gameengine/core/errors.h"

namespace PirnEngine {

void BaseUpdateEventController::Register(const std::shared_ptr<ITicker>& self) {
    if (!self)
        throw ge::InvalidOperationException("a ticker must be owned by a std::shared_ptr to start");
    Engine::AddTicker(self);
}

// ---- LoopEvent

void LoopEvent::Start() {
    m_isCompleted = false;
    m_intervalTemp = m_interval;
    Register(weak_from_this().lock());
}

bool LoopEvent::OnUpdate(float deltatime) {
    m_intervalTemp -= deltatime;
    if (m_intervalTemp <= 0) {
        // One step a frame however long the frame; the overshoot is dropped.
        m_intervalTemp = m_interval;
        m_onStepEvent();
    }
    // Read after the action, so a Stop made inside the step ends the loop in this same update.
    return m_isCompleted;
}

// ---- WaitEvent

void WaitEvent::Start() {
    m_running = true;
    Register(weak_from_this().lock());
}

void WaitEvent::StartEvent(float time, int times) {
    totalTime = time;
    loopTime = times;
    Start();
}

void WaitEvent::Reset() {
    currentTime = 0;
    totalTime = 0;
    loopTime = 1;
    hasLoopTime = 0;
}

bool WaitEvent::OnUpdate(float deltatime) {
    if (!m_running)
        return true;
    if (loopTime <= 0)
        return false;
    currentTime += deltatime;
    if (currentTime < totalTime)
        return false;
    --loopTime;
    currentTime = 0;
    ++hasLoopTime;
    // With both actions set and three periods from a fresh start, the per-period action gets 1 and
    // then 2, and the third period runs only the final action.
    if (loopTime == 0 && m_completedEvent) {
        m_completedEvent(m_sender);
        return true;
    }
    if (m_onceCompletedEvent)
        m_onceCompletedEvent(hasLoopTime);
    // Read after the action, which may have set loopTime anew.
    return loopTime == 0;
}

// ---- WaitUntilEvent

void WaitUntilEvent::Start() {
    m_running = true;
    Register(weak_from_this().lock());
}

bool WaitUntilEvent::OnUpdate(float) {
    if (!m_running)
        return true;
    if (!m_predicate())
        return false;
    if (m_completedEvent)
        m_completedEvent();
    return true;
}

// ---- UpdateEvent

void UpdateEvent::Start() {
    m_running = true;
    // UpdateEvent does not derive from BaseUpdateEventController, so it repeats the ownership
    // check of Register here.
    std::shared_ptr<ITicker> self = weak_from_this().lock();
    if (!self)
        throw ge::InvalidOperationException("a ticker must be owned by a std::shared_ptr to start");
    Engine::AddTicker(self);
}

bool UpdateEvent::OnUpdate(float) {
    if (!m_running)
        return true;
    if (m_updateEvent)
        m_updateEvent();
    return false;
}

}  // namespace PirnEngine
