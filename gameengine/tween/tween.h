#pragma once
// Tweens: small objects that drive a value from where it is when they start
// to an end value over a duration, shaped by an ease; and sequences, which
// place tweens and callbacks on one timeline.
//
//   ge::DOLocalMove(tf, {0, 100, 0}, 0.4f).SetEase(27).SetDelay(0.2f).OnComplete(done);
//   ge::Sequence s = ge::Sequence::Create();
//   s.Append(ge::DOScale(tf, 1.0f, 0.2f)).Join(ge::DOFade(group, 1, 0.2f)).AppendInterval(2);
//   co_await s.WaitForCompletion();
//
// Contract:
// - Creating a tween schedules it on the current runtime. It advances in the
//   frame's animation phase (after LateUpdate) by Time.deltaTime, or by the
//   unscaled delta with SetUnscaledTime, times its own time scale. A tween
//   made during that phase (in a tween callback) first advances next frame.
// - Start values are read when the tween starts: at its first update once its
//   delay has passed (inside a sequence, when the sequence reaches it). A
//   value set right after creating the tween is therefore where it starts.
// - Times are seconds. At its full duration (delay + duration x loops) the
//   value is exactly the end value; OnComplete runs once; then the tween is
//   killed (OnKill runs) and its handle reads inactive. A duration of zero or
//   less reaches its end at its first update after its delay.
// - A tween never owns its target. It holds a Handle; once the target is
//   destroyed the tween ends quietly at its next update or control call: the
//   target is not touched and OnComplete does not run (OnKill does).
// - Tween and Sequence are cheap shared handles. An empty handle means "no
//   tween"; every call on an empty handle, and every control call on a killed
//   tween, does nothing. Configure a tween right after creating it; time
//   scale, Pause and Play may change at any time.
// - A tween placed in a sequence is driven by it: its own time scale, clock
//   and pause are ignored. Kill and Complete, and the target and id
//   operations, end it (or bring it to its end) while the sequence plays on.
// - Callbacks run on the main thread; an exception thrown from one is logged
//   and ends only that callback. At runtime shutdown the remaining tweens are
//   dropped without callbacks.
// Main thread only.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"
#include "gameengine/tween/ease.h"

namespace ge {

namespace detail {
class TweenCore;

// Moves a value the given share of the way; exact at 0 and 1.
inline float TweenLerp(float a, float b, float t) {
    return t == 1 ? b : a + (b - a) * t;
}
inline double TweenLerp(double a, double b, float t) {
    return t == 1 ? b : a + (b - a) * t;
}
inline int TweenLerp(int a, int b, float t) {
    return t == 1 ? b : a + static_cast<int>(std::lround(static_cast<double>(b - a) * t));
}
inline Vector2 TweenLerp(Vector2 a, Vector2 b, float t) {
    return {TweenLerp(a.x, b.x, t), TweenLerp(a.y, b.y, t)};
}
inline Vector3 TweenLerp(Vector3 a, Vector3 b, float t) {
    return {TweenLerp(a.x, b.x, t), TweenLerp(a.y, b.y, t), TweenLerp(a.z, b.z, t)};
}
inline Color TweenLerp(Color a, Color b, float t) {
    return {TweenLerp(a.r, b.r, t), TweenLerp(a.g, b.g, t), TweenLerp(a.b, b.b, t),
            TweenLerp(a.a, b.a, t)};
}
// The end of a relative tween: start plus offset.
template <class T>
T TweenOffset(T start, T by) {
    return start + by;
}
inline Color TweenOffset(Color start, Color by) {
    return {start.r + by.r, start.g + by.g, start.b + by.b, start.a + by.a};
}
}  // namespace detail

// Values that Tween::To can drive.
template <class T>
concept TweenValue = requires(T a, T b, float t) {
    { detail::TweenLerp(a, b, t) } -> std::same_as<T>;
    { detail::TweenOffset(a, b) } -> std::same_as<T>;
};

// Anything with `float Evaluate(float) const` (an animation curve) can shape
// a tween in place of an ease.
template <class C>
concept EaseCurve = requires(const C& c, float t) {
    { c.Evaluate(t) } -> std::convertible_to<float>;
};

enum class LoopType {
    Restart,  // every loop runs from the start value to the end value
    Yoyo,     // odd loops run back from the end value to the start value
};

// Controls and queries shared by tweens and sequences.
class TweenRef {
public:
    // Scheduled and not yet killed. Completed tweens are killed.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    // Reached its end (and was therefore killed), by time or by Complete.
    bool IsComplete() const;
    // True for a handle that never held a tween.
    bool empty() const { return core_ == nullptr; }

    // Ends the tween where it is; with `complete`, first brings it to its end
    // and runs OnComplete. OnKill runs either way.
    void Kill(bool complete = false);
    // Brings the tween to its end at once, starting it first when it has not
    // started, then kills it. An infinitely looping tween ends at the end of
    // its current loop. Without callbacks neither OnComplete nor the
    // callbacks inside a sequence run.
    void Complete(bool withCallbacks = true);
    void Pause();
    void Play();

    float timeScale() const;
    float delay() const;
    // One loop, or all loops; +infinity for infinite loops. Without delay.
    float Duration(bool includeLoops = true) const;
    // Time played past the delay: in the current loop, or in all loops.
    float Elapsed(bool includeLoops = true) const;
    int CompletedLoops() const;

    // Done when the tween completes or is killed, so that a routine waiting
    // on it never hangs: co_await tween.WaitForCompletion().
    std::shared_ptr<AsyncOperation> WaitForCompletion() const;

    friend bool operator==(const TweenRef& a, const TweenRef& b) { return a.core_ == b.core_; }

protected:
    TweenRef() = default;
    explicit TweenRef(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
    static const std::shared_ptr<detail::TweenCore>& CoreOf(const TweenRef& r) { return r.core_; }

    void SetEaseImpl(Ease ease, std::optional<float> param, float period);
    void SetEaseNumberImpl(int number);
    void SetEaseCurveImpl(std::function<float(float)> curve);
    void SetDelayImpl(float seconds);
    void SetLoopsImpl(int loops, LoopType type);
    void SetTargetImpl(Object* target);
    void SetIdImpl(int id);
    void SetTimeScaleImpl(float scale);
    void SetUnscaledTimeImpl(bool unscaled);
    void SetRelativeImpl(bool relative);
    void OnCompleteImpl(std::function<void()> fn);
    void OnUpdateImpl(std::function<void()> fn);
    void OnKillImpl(std::function<void()> fn);

    std::shared_ptr<detail::TweenCore> core_;
};

// The chainable settings; each returns the handle it was called on.
template <class Self>
class TweenSettings : public TweenRef {
public:
    Self& SetEase(Ease ease) {
        SetEaseImpl(ease, std::nullopt, 0);
        return self();
    }
    // By the content's ease number; an unknown number logs and keeps the default.
    Self& SetEase(int easeNumber) {
        SetEaseNumberImpl(easeNumber);
        return self();
    }
    // Back: overshoot; elastic: amplitude; flash: flashes (see EaseValue).
    Self& SetEase(Ease ease, float param) {
        SetEaseImpl(ease, param, 0);
        return self();
    }
    Self& SetEase(Ease ease, float amplitude, float period) {
        SetEaseImpl(ease, amplitude, period);
        return self();
    }
    // The curve maps normalised time to the share of the way, like an ease,
    // but its ends are not forced to 0 and 1.
    Self& SetEase(std::function<float(float)> curve) {
        SetEaseCurveImpl(std::move(curve));
        return self();
    }
    template <EaseCurve C>
    Self& SetEase(C curve) {
        return SetEase(std::function<float(float)>(
            [c = std::move(curve)](float t) { return static_cast<float>(c.Evaluate(t)); }));
    }
    // Seconds before the tween starts; negative counts as 0.
    Self& SetDelay(float seconds) {
        SetDelayImpl(seconds);
        return self();
    }
    // -1 loops forever (not inside a sequence); 0 counts as 1.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        SetLoopsImpl(loops, type);
        return self();
    }
    // The object the tween belongs to, for the target operations and the
    // destroyed-target rule. The shortcut helpers set it themselves.
    Self& SetTarget(Object* target) {
        SetTargetImpl(target);
        return self();
    }
    Self& SetId(int id) {
        SetIdImpl(id);
        return self();
    }
    // Multiplies the clock; negative counts as 0. May change while playing.
    Self& SetTimeScale(float scale) {
        SetTimeScaleImpl(scale);
        return self();
    }
    // Runs on unscaled time, unaffected by Time.timeScale.
    Self& SetUnscaledTime(bool unscaled = true) {
        SetUnscaledTimeImpl(unscaled);
        return self();
    }
    // The end value is an offset from the start value.
    Self& SetRelative(bool relative = true) {
        SetRelativeImpl(relative);
        return self();
    }
    Self& OnComplete(std::function<void()> fn) {
        OnCompleteImpl(std::move(fn));
        return self();
    }
    // After every update that moved the tween.
    Self& OnUpdate(std::function<void()> fn) {
        OnUpdateImpl(std::move(fn));
        return self();
    }
    Self& OnKill(std::function<void()> fn) {
        OnKillImpl(std::move(fn));
        return self();
    }

protected:
    TweenSettings() = default;
    explicit TweenSettings(std::shared_ptr<detail::TweenCore> core) : TweenRef(std::move(core)) {}

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Sequence;

class Tween : public TweenSettings<Tween> {
public:
    // Applies the tween at eased time t (0 at the start, 1 at the end; may
    // leave 0..1 with overshooting eases).
    using Apply = std::function<void(float t)>;
    // Called once when the tween starts: reads the start values and returns
    // the function that applies the tween. `relative`: the end is an offset.
    using Start = std::function<Apply(bool relative)>;

    Tween() = default;                // no tween
    Tween(const Sequence& sequence);  // NOLINT: a sequence is a tween

    // A tween of any value through its getter and setter, from the getter's
    // value at the start to `end`:
    //   ge::Tween::To([&] { return score; }, [&](int v) { score = v; }, 1000, 0.5f);
    template <class Get, class Set>
    requires TweenValue<std::decay_t<std::invoke_result_t<Get&>>>
    static Tween To(Get getter, Set setter, std::decay_t<std::invoke_result_t<Get&>> end,
                    float duration) {
        using T = std::decay_t<std::invoke_result_t<Get&>>;
        return Create(nullptr, duration,
                      [getter = std::move(getter), setter = std::move(setter),
                       end](bool relative) mutable -> Apply {
                          const T from = getter();
                          const T to = relative ? detail::TweenOffset(from, end) : end;
                          return [setter, from, to](float t) mutable {
                              setter(detail::TweenLerp(from, to, t));
                          };
                      });
    }

    // The building block of every tween: `start` runs when the tween starts.
    // A non-null target is held by handle (see the contract above).
    static Tween Create(Object* target, float duration, Start start);

    // The target and id operations reach tweens inside sequences too: such a
    // tween stops (or jumps to its end) while its sequence plays on. They
    // return how many tweens they ended.
    static int KillTweensOf(const Object* target, bool complete = false);
    static int CompleteTweensOf(const Object* target, bool withCallbacks = true);
    static int KillById(int id, bool complete = false);
    static int CompleteById(int id, bool withCallbacks = true);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
    // Scheduled tweens and sequences, not counting those inside sequences.
    static int ActiveCount();

private:
    friend class Sequence;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : TweenSettings(std::move(core)) {}
};

// Tweens and callbacks on one timeline. A sequence's own ease remaps its
// whole timeline and is linear by default. Build it right after creating it,
// before its first update; a tween can join one sequence only, before it has
// started.
class Sequence : public TweenSettings<Sequence> {
public:
    Sequence() = default;  // no sequence
    static Sequence Create();

    // At the end of the timeline.
    Sequence& Append(const TweenRef& tween);
    // At the start of the tween placed last by Append, Join or Insert.
    Sequence& Join(const TweenRef& tween);
    // At `at` seconds from the start of the timeline.
    Sequence& Insert(float at, const TweenRef& tween);
    // Lengthens the timeline by `seconds`.
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float at, std::function<void()> callback);

private:
    friend class Tween;
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : TweenSettings(std::move(core)) {}
    // The sequence when it can still be built; else logs why, naming the call.
    detail::TweenCore* Buildable(const char* what) const;
    void Place(const char* what, double at, const TweenRef& tween, bool join);
};

}  // namespace ge
