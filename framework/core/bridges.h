#pragma once
// Components that hand engine callbacks to code. Main thread only, inside
// the engine's animation and physics callbacks.

#include <map>
#include <string>
#include <string_view>

#include "gameengine/anim/animator.h"
#include "gameengine/core/component.h"
#include "gameengine/core/delegate.h"
#include "gameengine/physics/collision2d.h"

namespace PirnEngine {

// Animation events by name: a clip event on the animator's node reaches
// InvokeEvent with its name ("end" and "mid" in the game's clips).
class AnimaionEventBrige final : public ge::Behaviour, public ge::IAnimationEventHandler {
public:
    // Binds the name; a later Add with the same name replaces the action.
    void Add(const std::string& name, ge::Action<> eventAction);
    void Remove(std::string_view name);
    // Runs the bound action; an unbound name, or one bound to an empty
    // action, does nothing.
    void InvokeEvent(std::string_view name);

    void OnAnimationEvent(const ge::AnimationEvent& e) override { InvokeEvent(e.name); }

private:
    std::map<std::string, ge::Action<>, std::less<>> m_eventDict;
};

// Hands the start of a 2D collision on its node to onCollisionEnter, when set.
class CollisionEnterBrige final : public ge::Behaviour, public ge::ICollisionHandler {
public:
    ge::Action<const ge::Collision2D&> onCollisionEnter;

    void OnCollisionEnter2D(const ge::Collision2D& collision) override;
};

// Hands the end of a 2D collision on its node to onCollisionExit, when set.
class CollisionExitBrige final : public ge::Behaviour, public ge::ICollisionHandler {
public:
    ge::Action<const ge::Collision2D&> onCollisionExit;

    void OnCollisionExit2D(const ge::Collision2D& collision) override;
};

}  // namespace PirnEngine
