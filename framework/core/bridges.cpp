/*
 * Forwards animation events and collision callbacks from the engine to actions that other code
 * binds at run time. Each path runs a local copy of the action, so a handler can unbind itself
 * while it runs.
 */
#include "framework/core/bridges.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(AnimaionEventBrige, "PirnEngine.AnimaionEventBrige");
GE_REGISTER(CollisionEnterBrige, "PirnEngine.CollisionEnterBrige");
GE_REGISTER(CollisionExitBrige, "PirnEngine.CollisionExitBrige");

void AnimaionEventBrige::Add(const std::string& name, ge::Action<> eventAction) {
    m_eventDict[name] = std::move(eventAction);
}

void AnimaionEventBrige::Remove(std::string_view name) {
    // The map compares with std::less<>, so the string_view is looked up as it is, without
    // building a std::string key.
    if (auto it = m_eventDict.find(name); it != m_eventDict.end())
        m_eventDict.erase(it);
}

void AnimaionEventBrige::InvokeEvent(std::string_view name) {
    auto it = m_eventDict.find(name);
    if (it == m_eventDict.end() || !it->second)
        return;
    // The action may remove or replace its own binding.
    ge::Action<> action = it->second;
    action();
}

void CollisionEnterBrige::OnCollisionEnter2D(const ge::Collision2D& collision) {
    if (onCollisionEnter) {
        // The action may clear the field.
        auto action = onCollisionEnter;
        action(collision);
    }
}

void CollisionExitBrige::OnCollisionExit2D(const ge::Collision2D& collision) {
    if (onCollisionExit) {
        auto action = onCollisionExit;
        action(collision);
    }
}

}  // namespace PirnEngine
