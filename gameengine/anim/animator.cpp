/*
 * Plays the states of an animator controller and writes their clips' tracks to the animator's node
 * and its descendants. A system in the animation phase calls Advance on the enabled animators; it
 * moves the time, has Sample write the pose, then lets FireEvents deliver the events crossed, so
 * handlers see the pose already in place. Setting a pose or delivering an event can change the
 * state or disable the animator. Enter and OnDisable therefore raise generation_, and work in
 * progress stops when the number it began with no longer matches.
 */
#include "gameengine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "gameengine/anim/sprite_target.h"
#include "gameengine/assets/resources.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge {
namespace {

// A frame of a runaway loop (a huge step on a tiny clip) fires at most this
// many passes of events.
constexpr int kMaxPassesPerStep = 64;
// Frame times arrive as floats a hair short of their value (0.02 is stored
// as 0.0199999996), so sixty steps of a 60 Hz frame end just before 1 s. A
// time that a step reaches within this allowance counts as reached, so an
// event or a clip's end is not a frame late.
constexpr double kReachedWithin = 1e-5;

// One per runtime. The list holds plain pointers, so OnDisable must take each animator out again;
// hooked keeps the system from being added twice.
struct Animators {
    std::vector<Animator*> list;
    bool hooked = false;
};

// Writes to the first kind of target found, in this order: IAlphaTarget, CanvasGroup, Graphic,
// then the renderer. The first three are left untouched when the alpha is already right.
void SetAlpha(GameObject& go, float a) {
    if (auto* t = go.GetComponent<IAlphaTarget>()) {
        if (t->animationAlpha() != a)
            t->SetAnimationAlpha(a);
    } else if (auto* g = go.GetComponent<CanvasGroup>()) {
        if (g->alpha() != a)
            g->SetAlpha(a);
    } else if (auto* gr = go.GetComponent<Graphic>()) {
        Color c = gr->color();
        if (c.a != a) {
            c.a = a;
            gr->SetColor(c);
        }
    } else {
        SetRendererAlpha(go, a);
    }
}

}  // namespace

struct AnimatorFields {
    static const bool registered;
};
const bool AnimatorFields::registered = [] {
    GE_REGISTER(Animator, "ge.Animator")
        .Field("controller", &Animator::controllerPath_)
        .Field("speed", &Animator::speed_)
        .Field("updateMode", &Animator::updateMode_);
    return true;
}();

void Animator::SetControllerPath(std::string path) {
    // The running state belongs to the old controller.
    Enter(nullptr, 0);
    controllerPath_ = std::move(path);
    controller_.reset();
    // Lets controller() load from the new path. While the animator is disabled, that waits until
    // something asks for the controller.
    controllerTried_ = false;
    if (isActiveAndEnabled())
        Restart();
}

// Loads on first use. controllerTried_ is set before the load, so a path that fails is tried and
// logged once, not on each call.
const std::shared_ptr<AnimatorController>& Animator::controller() const {
    if (!controller_ && !controllerTried_ && !controllerPath_.empty()) {
        controllerTried_ = true;
        controller_ = Resources::Load<AnimatorController>(controllerPath_);
        if (!controller_) {
            Log::Error("Animator on '" + name() + "': no animator controller '" + controllerPath_ +
                       "'");
        }
    }
    return controller_;
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    Enter(nullptr, 0);
    controller_ = std::move(controller);
    // Marks the load as done, so a null controller stays null instead of being loaded from
    // controllerPath_.
    controllerTried_ = true;
    if (isActiveAndEnabled())
        Restart();
}

bool Animator::HasState(std::string_view stateName) const {
    const auto& ctl = controller();
    return ctl && ctl->Find(stateName);
}

// Unlike Play, passes over an unknown state without a warning.
void Animator::PlayTransitionState(std::string_view stateName) {
    if (isActiveAndEnabled() && HasState(stateName))
        Play(stateName);
}

// An unknown state leaves the current one running. With a clip of 2 s, normalizedTime 0.25 starts
// at 0.5 s, and events before that are not fired. The pose is written by the next Advance, not
// here. Enabling the animator later replaces the state with the default one.
void Animator::Play(std::string_view stateName, float normalizedTime) {
    const auto& ctl = controller();
    const AnimatorStateDef* def = ctl ? ctl->Find(stateName) : nullptr;
    if (!def) {
        Log::Warning("Animator.Play on '" + name() + "': state '" + std::string(stateName) +
                     "' could not be found");
        return;
    }
    float len = def->clip ? def->clip->length() : 0;
    Enter(def, Mathf::Clamp01(normalizedTime) * len);
}

float Animator::normalizedTime() const {
    if (!state_ || !state_->clip)
        return 0;
    float len = state_->clip->length();
    // Whole loops plus the fraction of the current one: 3 loops and 0.5 s into a 2 s clip give
    // 3.25. A clip of zero length counts as played through.
    return len > 0 ? static_cast<float>(loops_ + time_ / len) : 1.0f;
}

// Every start of a state goes through here; null stops playback. state points into the
// controller's list, so the setters call this with null before they let the controller go.
// Bindings match the old clip's tracks by index and must go with it.
void Animator::Enter(const AnimatorStateDef* state, float time) {
    state_ = state;
    time_ = time;
    loops_ = 0;
    fresh_ = true;
    finished_ = false;
    ++generation_;
    bindings_.clear();
}

void Animator::Restart() {
    const auto& ctl = controller();
    const AnimatorStateDef* def = ctl ? ctl->Find(ctl->defaultState()) : nullptr;
    if (!def) {
        state_ = nullptr;
        ++generation_;
        return;
    }
    Enter(def, 0);
    // Shows the first pose at once rather than in the next animation phase. Events at time 0 wait
    // for the first Advance.
    Sample();
}

void Animator::OnEnable() {
    Runtime& rt = runtime();
    auto& s = rt.Service<Animators>();
    if (!registered_) {
        s.list.push_back(this);
        registered_ = true;
    }
    if (!s.hooked) {
        s.hooked = true;
        Runtime* r = &rt;
        rt.AddSystem(FramePhase::Animation, [r] {
            auto& list = r->Service<Animators>().list;
            // Handlers may enable, disable or destroy animators as they go.
            std::vector<Handle<Animator>> snapshot(list.begin(), list.end());
            const TimeState& t = r->time();
            for (auto& h : snapshot) {
                Animator* a = h.get();
                if (!a || !a->isActiveAndEnabled())
                    continue;
                a->Advance(a->updateMode_ == UpdateMode::UnscaledTime ? t.unscaledDeltaTime
                                                                      : t.deltaTime);
            }
        });
    }
    // Enabling begins the default state afresh; it does not resume what played before.
    Restart();
}

void Animator::OnDisable() {
    if (registered_) {
        std::erase(runtime().Service<Animators>().list, this);
        registered_ = false;
    }
    ++generation_;
}

// Keeps one binding per track, at the same index. Bindings already resolved are skipped, and
// missing limits the warning to one per track until Enter clears the list.
void Animator::Bind() {
    if (!state_ || !state_->clip)
        return;
    const auto& tracks = state_->clip->tracks();
    if (bindings_.size() != tracks.size())
        bindings_.assign(tracks.size(), {});
    for (size_t i = 0; i < tracks.size(); ++i) {
        Binding& b = bindings_[i];
        if (b.target)
            continue;
        // Looked up again while missing: the node may appear later (a
        // pooled child, a template filled in after activation).
        const std::string& path = tracks[i].path;
        Transform* t = path.empty() ? transform() : transform()->Find(path);
        b.target = t;
        if (!t && !b.missing) {
            b.missing = true;
            Log::Warning("Animator on '" + name() + "': state '" + state_->name + "' animates '" +
                         path + "', which is not there");
        }
    }
}

// Keeps whatever the load returned, null included, so a path is not loaded again on each frame.
// Enter leaves this cache alone, so it serves all states.
std::shared_ptr<Sprite> Animator::SpriteFor(const std::string& path) {
    for (auto& [p, sprite] : sprites_) {
        if (p == path)
            return sprite;
    }
    auto sprite = LoadSpriteAsset(path);
    sprites_.emplace_back(path, sprite);
    return sprite;
}

// Transform values and the active flag are set only when they differ, so a pose that holds still
// does not call their setters.
void Animator::Apply(const ClipTrack& track, const Binding& b, float time) {
    Transform* t = b.target.get();
    if (!t)
        return;
    switch (track.property) {
        case ClipProperty::LocalPosition: {
            Vector3 v = AnimationClip::SampleValue(track, time);
            if (!(t->localPosition() == v))
                t->SetLocalPosition(v);
            break;
        }
        case ClipProperty::AnchoredPosition: {
            Vector2 v = AnimationClip::SampleValue(track, time);
            // On a node whose transform is not a RectTransform, the track has no effect.
            if (auto* rt = dynamic_cast<RectTransform*>(t); rt && !(rt->anchoredPosition() == v))
                rt->SetAnchoredPosition(v);
            break;
        }
        case ClipProperty::LocalRotation: {
            Quaternion q = Quaternion::Euler(AnimationClip::SampleValue(track, time));
            if (!(t->localRotation() == q))
                t->SetLocalRotation(q);
            break;
        }
        case ClipProperty::LocalScale: {
            Vector3 v = AnimationClip::SampleValue(track, time);
            if (!(t->localScale() == v))
                t->SetLocalScale(v);
            break;
        }
        case ClipProperty::Alpha:
            SetAlpha(*t->gameObject(), Mathf::Clamp01(AnimationClip::SampleValue(track, time).x));
            break;
        case ClipProperty::Sprite: {
            const Keyframe& k = AnimationClip::KeyAt(track, time);
            // A key with an empty sprite path clears the sprite.
            SetSprite(*t->gameObject(), k.sprite.empty() ? nullptr : SpriteFor(k.sprite));
            break;
        }
        case ClipProperty::Active: {
            // Uses the key in force, so the flag does not blend between keys whatever the track's
            // interpolation.
            bool on = AnimationClip::KeyAt(track, time).value.x >= 0.5f;
            if (t->gameObject()->activeSelf() != on)
                t->gameObject()->SetActive(on);
            break;
        }
    }
}

void Animator::Sample() {
    if (!state_ || !state_->clip)
        return;
    Bind();
    const auto& tracks = state_->clip->tracks();
    unsigned gen = generation_;
    for (size_t i = 0; i < tracks.size() && i < bindings_.size(); ++i) {
        Apply(tracks[i], bindings_[i], static_cast<float>(time_));
        // An active track may have switched this animator off.
        if (gen != generation_ || !alive())
            return;
    }
}

// Collects the handlers first, as handles, because one may destroy another or change the component
// list. Whether a behaviour is enabled is checked while collecting, not again before its call.
void Animator::Deliver(const AnimationEvent& e) {
    std::vector<Handle<Component>> handlers;
    for (auto& c : gameObject()->components()) {
        if (!c->alive() || !dynamic_cast<IAnimationEventHandler*>(c.get()))
            continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled())
            continue;
        handlers.emplace_back(c.get());
    }
    for (auto& h : handlers) {
        Component* c = h.get();
        if (!c)
            continue;
        try {
            dynamic_cast<IAnimationEventHandler*>(c)->OnAnimationEvent(e);
        } catch (const std::exception& ex) {
            Log::Error("animation event '" + e.name + "' on '" + name() + "': " + ex.what());
        }
    }
}

// False means the state may have changed or the animator is off, and the caller must return
// without touching its state further.
bool Animator::FireEvents(double from, double to, bool inclusive, unsigned gen) {
    const auto& events = state_->clip->events();
    // The clip lives in the controller, which outlives a course change; the
    // list is walked by index so nothing dangles if Play swaps the state.
    for (size_t i = 0; i < events.size(); ++i) {
        const AnimationEvent& e = events[i];
        // The last step fired what lay within the allowance past its end.
        bool after = inclusive ? e.time >= from : e.time > from + kReachedWithin;
        if (!after || e.time > to + kReachedWithin)
            continue;
        Deliver(e);
        if (gen != generation_ || !alive() || !isActiveAndEnabled())
            return false;
    }
    return true;
}

void Animator::Advance(float dt) {
    if (!state_ || !state_->clip || finished_)
        return;
    auto clip = state_->clip;  // a handler may drop the controller
    const unsigned gen = generation_;
    // A negative product counts as zero, so a negative speed holds the clip still instead of
    // playing it backwards.
    double step = std::max(0.0f, dt * speed_ * state_->speed);
    double len = clip->length();
    bool inclusive = fresh_;
    fresh_ = false;
    double from = time_;
    double to = time_ + step;

    if (clip->loop() && len > 0) {
        int passes = 0;
        // With length 0.5, time 0.4 and step 0.75, to is 1.15: two passes end, leaving 0.65 and
        // then 0.15, and loops_ grows by 2.
        while (to >= len - kReachedWithin) {
            if (++passes > kMaxPassesPerStep) {
                // Drops the passes beyond the cap: they fire nothing and do not count in loops_.
                to = std::fmod(to, len);
                break;
            }
            time_ = len;
            // Writes the end pose of each pass, so events near the end do not see the pose of an
            // earlier frame.
            Sample();
            if (gen != generation_ || !FireEvents(from, len, inclusive, gen))
                return;
            to = std::max(0.0, to - len);
            from = 0;
            inclusive = true;
            ++loops_;
        }
        time_ = to;
        Sample();
        if (gen != generation_)
            return;
        FireEvents(from, to, inclusive, gen);
        return;
    }

    // Lands exactly on the end, so the last pose is sampled there and the check below holds.
    // Looping clips of zero length take this path too and finish in their first step.
    time_ = to >= len - kReachedWithin ? len : to;
    Sample();
    if (gen != generation_ || !FireEvents(from, time_, inclusive, gen))
        return;
    if (time_ >= len) {
        const auto& ctl = controller();
        const AnimatorStateDef* next =
            !state_->next.empty() && ctl ? ctl->Find(state_->next) : nullptr;
        if (next) {
            // Time past the end is not carried over: reaching 1.3 in a clip of 1 s starts the next
            // state at 0.
            Enter(next, 0);
        } else {
            // Also reached when next names a state the controller lacks. Advance then returns
            // early until Enter resets the flag.
            finished_ = true;
        }
    }
}

}  // namespace ge
