#pragma once
// Plays the states of an AnimatorController on a node: each state runs one
// clip whose tracks set the local position, anchored position, rotation,
// scale, alpha, sprite or active flag of the node or of its descendants.
//
// Time: the animation phase of each frame advances the current state by
// deltaTime (unscaled in UnscaledTime mode) times speed times the state's
// speed, then samples every track. Looping clips wrap; others hold their
// last frame, or go on to the state's `next`.
// Events: each clip event whose time the step passes is delivered, in time
// order, to the active behaviours on the animator's node that implement
// IAnimationEventHandler. Events at 0 fire on the first step after Play;
// an event at the clip's end fires once the end is reached (each pass of a
// loop fires all its events). A handler may Play another state, disable or
// destroy the animator: the old state's remaining events are then dropped.
// Activation: enabling the animator (activating its node) restarts the
// default state from 0 and samples it at once, without events.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/anim/animation_clip.h"
#include "gameengine/canvas/transition_target.h"
#include "gameengine/core/component.h"
#include "gameengine/core/object.h"

namespace ge {

class Runtime;
class Sprite;
class Transform;

// Receives clip events; implemented by behaviours on the animator's node.
class IAnimationEventHandler {
public:
    virtual ~IAnimationEventHandler() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

// What an alpha track sets when the node has no CanvasGroup, Graphic or
// SpriteRenderer of its own (or wants to take precedence over them).
class IAlphaTarget {
public:
    virtual ~IAlphaTarget() = default;
    virtual float animationAlpha() const = 0;
    virtual void SetAnimationAlpha(float alpha) = 0;
};

class Animator : public Behaviour, public ITransitionTarget {
public:
    enum class UpdateMode { Normal = 0, UnscaledTime = 2 };

    Animator() = default;

    // The controller is read from content on first use.
    const std::string& controllerPath() const { return controllerPath_; }
    void SetControllerPath(std::string path);
    const std::shared_ptr<AnimatorController>& controller() const;
    void SetController(std::shared_ptr<AnimatorController> controller);

    // Starts `stateName` at normalizedTime (0..1 of the clip). An unknown
    // state logs a warning and changes nothing.
    void Play(std::string_view stateName, float normalizedTime = 0);
    bool HasState(std::string_view stateName) const;
    // A control's Animation transition: Play when active, enabled and known.
    void PlayTransitionState(std::string_view stateName) override;
    // Empty before anything plays.
    const std::string& currentStateName() const { return state_ ? state_->name : empty_; }
    // Seconds into the current state's clip (within one pass for loops).
    float stateTime() const { return static_cast<float>(time_); }
    // Passes completed plus the fraction of the current one.
    float normalizedTime() const;
    // A non-looping state without `next` reached its end.
    bool finished() const { return finished_; }

    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s < 0 ? 0 : s; }
    UpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(UpdateMode m) { updateMode_ = m; }

    // Advances by dt seconds (before speed) and samples; the animation phase
    // calls this. Public for tests and for tools that scrub.
    void Advance(float dt);
    // Applies the current state at its current time, without events.
    void Sample();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct AnimatorFields;
    struct Binding {
        Handle<Transform> target;
        bool missing = false;
    };
    void Enter(const AnimatorStateDef* state, float time);
    void Restart();
    void Bind();
    void Apply(const ClipTrack& track, const Binding& b, float time);
    // Fires the events in (from, to] (or [from, to] when inclusive), give or
    // take the reach allowance; false when a handler changed the animator's
    // course.
    bool FireEvents(double from, double to, bool inclusive, unsigned generation);
    void Deliver(const AnimationEvent& e);
    std::shared_ptr<Sprite> SpriteFor(const std::string& path);

    std::string controllerPath_;
    float speed_ = 1;
    UpdateMode updateMode_ = UpdateMode::Normal;

    mutable std::shared_ptr<AnimatorController> controller_;
    mutable bool controllerTried_ = false;
    const AnimatorStateDef* state_ = nullptr;
    // In double: float frame times summed in float fall short of the keys.
    double time_ = 0;
    int loops_ = 0;
    bool fresh_ = true;  // no step since Play: events at the start time fire
    bool finished_ = false;
    // Bumped by every Play, enable and disable: handlers that change course
    // end the running step.
    unsigned generation_ = 0;
    std::vector<Binding> bindings_;
    // Sprites of sprite tracks, kept while the animator lives so that a
    // flip-book does not reload its frames.
    std::vector<std::pair<std::string, std::shared_ptr<Sprite>>> sprites_;
    bool registered_ = false;
    static inline const std::string empty_;
};

}  // namespace ge
