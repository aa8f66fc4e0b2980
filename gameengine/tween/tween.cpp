/*
 * Once a frame, this advances values and whole timelines of values from their start to their end.
 * TweenService, registered with the runtime, keeps the scheduled cores and calls GoTo on each
 * live, unpaused top-level one with its old position plus the scaled frame time. GoTo starts the
 * core if needed, turns the position into a loop and a fraction, renders, then runs the callbacks.
 * A SequenceCore renders by seeking its children, which go through the same GoTo with their own
 * local time. Handles share a core and set its fields directly; ended cores stay listed until the
 * close of an update pass, where their closures are dropped.
 */
#include "gameengine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge {
namespace detail {
namespace {

// Frame times arrive as floats and are summed, so a tween can land a few
// nanoseconds short of a boundary that it reaches on this very frame; without
// the allowance it would end one frame late.
constexpr double kTimeEpsilon = 1e-5;
// A sequence with a tiny loop and a huge time step must not spin for long.
constexpr int kMaxLoopSteps = 1000;
// As a full length this never lets the clamp or the end test in GoTo take effect, so an endless
// tween keeps running until it is killed or completed by hand.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Exceptions stop here, so the steps that callers run after a callback, such as finishing the
// waiter in Kill, still happen.
void Invoke(const char* what, const std::function<void()>& fn) {
    if (!fn)
        return;
    // A copy, so a callback that replaces itself does not destroy the
    // function while it runs.
    std::function<void()> call = fn;
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string("Tween.") + what + ": " + e.what());
    } catch (...) {
        Log::Error(std::string("Tween.") + what + ": unknown exception");
    }
}

}  // namespace

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // ---- settings
    Ease ease = kDefaultEase;
    std::optional<float> easeParam;
    float easePeriod = 0;
    std::function<float(float)> easeCurve;
    double delay = 0;
    double duration = 0;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    float timeScale = 1;
    bool unscaled = false;
    bool relative = false;
    std::optional<int> id;
    Handle<Object> target;
    bool hasTarget = false;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::function<void()> onKill;
    // Used up by Begin, which calls it once and then clears it.
    Tween::Start start;

    // ---- state
    bool alive = true;
    bool started = false;
    bool complete = false;
    bool paused = false;
    TweenCore* parent = nullptr;  // the sequence driving it, which owns it
    double pos = 0;               // on its own timeline: the delay, then the loops
    int completedLoops = 0;
    // Created by the first WaitForCompletion call and shared by later ones. GoTo finishes it on
    // completion and Kill finishes it too, so a wait ends on either path.
    std::shared_ptr<AsyncOperation> waiter;

    virtual double Length() const { return std::max(duration, 0.0); }
    // The end position on the tween's own timeline: delay 0.5, duration 2 and 3 loops give 6.5. An
    // endless tween of zero length ends right at its delay, since no time would ever pass in its
    // loops.
    double Full() const {
        if (loops < 0)
            return Length() > 0 ? kForever : delay;
        return delay + Length() * loops;
    }
    // The separate flag tells a tween that never had a target, which may run on, from one whose
    // target is gone.
    bool TargetLost() const { return hasTarget && !target; }
    float Eased(float t) const {
        if (ease == Ease::Custom && easeCurve)
            return easeCurve(t);
        return EaseValue(ease, t, easeParam, easePeriod);
    }
    // Which loop a time past the delay falls in, and how far into it.
    void Split(double u, int& loop, double& frac) const {
        // Needs a length above zero, which callers check first. With length 2, a time of 5 gives
        // loop 2 and fraction 1. With only 2 loops, a time of 4 gives loop 1 and fraction 2: the
        // end of the last loop, not the start of a third.
        const double len = Length();
        const double n = std::floor(u / len);
        if (loops >= 0 && n >= loops) {
            loop = loops - 1;
            frac = len;
            return;
        }
        // The cap keeps the conversion to int in range; the fraction uses the uncapped count and
        // is not affected by it.
        loop = static_cast<int>(std::min(n, static_cast<double>(std::numeric_limits<int>::max())));
        frac = u - n * len;
    }

    void GoTo(double p, bool callbacks);
    // Back to its start values, without callbacks, so a restarting sequence
    // can play it again.
    void Rewind() {
        if (alive && started)
            RenderStart();
        pos = 0;
        complete = false;
        completedLoops = 0;
    }
    void CompleteNow(bool callbacks);
    void Kill() {
        if (!alive)
            return;
        // Cleared before anything else runs, so a callback that kills this tween again returns at
        // once and OnKill runs a single time. Children are killed before this tween's own OnKill.
        alive = false;
        ForEachChild([](TweenCore& c) { c.Kill(); });
        Invoke("OnKill", onKill);
        if (waiter)
            waiter->Finish();
    }
    // Breaks cycles through closures that hold the tween's own handle; only
    // called outside any callback.
    virtual void ReleaseClosures() {
        // apply_ and easeCurve are called in place, not through a copy as in Invoke, so clearing
        // them during a render would destroy a function that is still running.
        start = nullptr;
        apply_ = nullptr;
        onComplete = onUpdate = onKill = nullptr;
        easeCurve = nullptr;
    }
    virtual bool IsSequence() const { return false; }
    virtual void ForEachChild(const std::function<void(TweenCore&)>&) {}

protected:
    virtual void Begin() {
        // The start function reads the current values here and returns the function that writes
        // them. Without one, apply_ stays empty and rendering changes nothing.
        if (start)
            apply_ = start(relative);
        start = nullptr;
    }
    // Applies the tween `frac` seconds into loop `loop`.
    virtual void Render(double frac, int loop, bool /*callbacks*/) {
        const double len = Length();
        // A zero-length tween counts as fully played. Odd yoyo loops mirror the time before
        // easing, so they retrace the same curve: a quarter of the way into loop 1 is eased as
        // 0.75.
        float t = len > 0 ? static_cast<float>(frac / len) : 1.0f;
        if (loopType == LoopType::Yoyo && loop % 2 == 1)
            t = 1 - t;
        if (apply_)
            apply_(Eased(t));
    }
    virtual void RenderStart() {
        if (apply_)
            apply_(Eased(0));
    }
    // A plain tween needs nothing here, because its next Render overwrites the value anyway.
    virtual void RestartLoop() {}

    Tween::Apply apply_;
};

namespace {

// Runs a step of a tween; what it throws is logged and ends that tween only.
template <class F>
void Guarded(TweenCore& core, F&& f) {
    // Invoke already catches what callbacks throw; this guards the start, apply and curve
    // functions. Seek wraps each child separately, so one failing child does not end its sequence.
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Tween: an update failed and the tween was killed: ") + e.what());
        core.Kill();
    } catch (...) {
        Log::Error("Tween: an update failed and the tween was killed: unknown exception");
        core.Kill();
    }
}

}  // namespace

// Moves the tween to absolute position p on its own timeline, delay included. The start function,
// the render and OnUpdate can each kill the tween, so alive is tested again after each of them
// before more state is written.
void TweenCore::GoTo(double p, bool callbacks) {
    if (!alive)
        return;
    if (TargetLost()) {
        Kill();
        return;
    }
    const double full = Full();
    p = std::clamp(p, 0.0, full);
    // With a full length of 1, a position of 0.999995 is 0.000005 short, less than the allowance,
    // and becomes exactly 1. Seek relies on this exact value to recognise a finished child.
    if (full - p < kTimeEpsilon)
        p = full;
    if (p < delay) {
        // Only a sequence playing backwards takes a started tween back
        // before its start.
        if (started && p < pos)
            RenderStart();
        pos = p;
        complete = false;
        completedLoops = 0;
        return;
    }
    // Set before Begin, so a start function that calls back into this tween cannot start it a
    // second time.
    if (!started) {
        started = true;
        Begin();
        if (!alive)
            return;
    }
    const double len = Length();
    // No time passes between loops here, so only the end of the last one is rendered. With two
    // yoyo loops that is loop 1 at its end, which is the start value again.
    if (len <= 0) {
        Render(0, loops < 0 ? 0 : loops - 1, callbacks);
        completedLoops = std::max(loops, 1);
    } else {
        int loop = 0;
        double frac = 0;
        Split(p - delay, loop, frac);
        if (IsSequence()) {
            // A sequence passes the end of every loop it leaves, so that the
            // callbacks there run and a restart puts its tweens back.
            int from = 0;
            // The loop the last position was in. With length 1, going from 0.9 to 2.3 renders the
            // ends of loops 0 and 1, then 0.3 into loop 2. If the step limit is hit, the loops in
            // between are skipped but the final render still lands in the right place.
            double unused = 0;
            if (pos > delay)
                Split(pos - delay, from, unused);
            for (int steps = 0; from < loop && steps < kMaxLoopSteps; ++from, ++steps) {
                Render(len, from, callbacks);
                if (!alive)
                    return;
                // A restart jumps from the end back to the beginning, so the children must be put
                // back first. A yoyo loop carries on from where the last one stopped and needs no
                // jump.
                if (loopType == LoopType::Restart)
                    RestartLoop();
            }
        }
        Render(frac, loop, callbacks);
        // At the very end Split reports the last loop's index, one less than the number of loops
        // played.
        completedLoops = p >= full ? loops : loop;
    }
    if (!alive)
        return;
    // Written after rendering, so callbacks fired inside a sequence still see the previous
    // position, while OnUpdate sees the new one.
    pos = p;
    if (callbacks)
        Invoke("OnUpdate", onUpdate);
    if (!alive)
        return;
    if (p < full) {
        // A looping or yoyo sequence can carry a finished child back; clearing the flag lets it
        // complete again on its next arrival.
        complete = false;
        return;
    }
    if (complete)
        return;
    // Set before the callback, so an OnComplete that calls Complete on its own tween goes straight
    // to Kill and does not run again.
    complete = true;
    if (callbacks)
        Invoke("OnComplete", onComplete);
    if (waiter)
        waiter->Finish();
}

void TweenCore::CompleteNow(bool callbacks) {
    if (!alive)
        return;
    if (!complete) {
        // With length 2 and 5 seconds played, Split gives loop 2, so loops becomes 3 and the end
        // lies 6 seconds past the delay.
        if (loops < 0 && Length() > 0) {
            // Forever has no end: this loop's end becomes the end.
            int loop = 0;
            double frac = 0;
            Split(std::max(0.0, pos - delay), loop, frac);
            loops = loop + 1;
        }
        Guarded(*this, [&] { GoTo(Full(), callbacks); });
    }
    Kill();
}

// ---- sequences

class SequenceCore final : public TweenCore {
public:
    // Holds either a tween or a callback; Seek tells them apart by whether tween is null.
    struct Item {
        double at;
        std::shared_ptr<TweenCore> tween;  // or a callback
        std::function<void()> callback;
        // True once the timeline has passed the callback going forwards; passing back over it
        // clears the flag, so a crossing runs it once.
        bool fired = false;
    };
    enum class Placement { Append, Join, Insert };

    double length = 0;
    // Callbacks and intervals leave this alone, so a Join after them still lines up with the last
    // placed tween.
    double lastPlaced = 0;
    double head = -1;         // timeline position last rendered; -1 before the first
    std::vector<Item> items;  // by start time, then in the order added

    double Length() const override { return length; }
    bool IsSequence() const override { return true; }

    void Add(Placement how, double at, std::shared_ptr<TweenCore> tween) {
        if (how == Placement::Append)
            at = length;
        else if (how == Placement::Join)
            at = lastPlaced;
        at = std::max(at, 0.0);
        lastPlaced = at;
        tween->parent = this;
        // The child's delay and loops count towards the length, and are read only now, so they
        // must be set before it is placed. A 0.4 second tween joined by one with delay 0.2 and
        // duration 0.5 makes the timeline 0.7 long.
        length = std::max(length, at + tween->Full());
        Insert(Item{at, std::move(tween), nullptr});
    }
    void AddCallback(double at, std::function<void()> callback) {
        at = std::max(at, 0.0);
        length = std::max(length, at);
        Insert(Item{at, nullptr, std::move(callback)});
    }
    void ForEachChild(const std::function<void(TweenCore&)>& fn) override {
        for (auto& item : items) {
            if (item.tween)
                fn(*item.tween);
        }
    }
    void ReleaseClosures() override {
        TweenCore::ReleaseClosures();
        // Children are released before the items go, because a handle held elsewhere can keep a
        // child and its closures alive.
        for (auto& item : items) {
            if (item.tween)
                item.tween->ReleaseClosures();
        }
        items.clear();
    }

protected:
    // A sequence has no values of its own to read; its children start when Seek reaches them.
    void Begin() override {}
    void Render(double frac, int loop, bool callbacks) override {
        const double len = Length();
        double t = len > 0 ? frac / len : 1.0;
        if (loopType == LoopType::Yoyo && loop % 2 == 1)
            t = 1 - t;
        // In an odd yoyo loop of length 3, one second in gives position 2. For other eases the
        // share is clamped to 0..1, so an overshooting ease cannot push the timeline past either
        // end.
        double p = t * len;
        // Eased through single precision only when it has to be: item
        // boundaries must meet the frame that reaches them.
        if (ease != Ease::Linear)
            p = std::clamp(static_cast<double>(Eased(static_cast<float>(t))), 0.0, 1.0) * len;
        Seek(p, callbacks);
    }
    void RenderStart() override {
        Seek(0, false);
        // Going backwards leaves the flag of a callback that sits exactly at the old head, such as
        // one at the end of the timeline. Clearing them all lets it run again in the next loop.
        for (auto& item : items)
            item.fired = false;
        head = -1;
    }
    void RestartLoop() override { RenderStart(); }

private:
    void Insert(Item item) {
        // The upper bound puts an item after those with the same start time, which keeps the order
        // in which they were added.
        auto it = std::upper_bound(items.begin(), items.end(), item.at,
                                   [](double at, const Item& i) { return at < i.at; });
        items.insert(it, std::move(item));
    }

    // Moves the timeline to p: forwards in start order, backwards (yoyo) in
    // reverse, so later tweens of the same value win.
    void Seek(double p, bool callbacks) {
        const bool forward = p >= head;
        auto visit = [&](Item& item) {
            if (!item.tween) {
                bool fire = false;
                if (forward && !item.fired && item.at <= p + kTimeEpsilon) {
                    item.fired = true;
                    fire = true;
                } else if (!forward && item.fired && p <= item.at && item.at < head) {
                    // A callback exactly at the head is not crossed when the direction turns
                    // there, so a yoyo turn does not run it twice.
                    item.fired = false;
                    fire = true;
                }
                if (fire && callbacks)
                    Invoke("InsertCallback", item.callback);
                return;
            }
            TweenCore& child = *item.tween;
            if (!child.alive)
                return;
            // Going backwards never starts a child, and going forwards starts it only once its
            // time is reached, so it reads its start values at that moment.
            if (!child.started && (!forward || item.at > p + kTimeEpsilon))
                return;
            const double local = std::max(0.0, p - item.at);
            // A child already where it should be is left alone. One placed at 1 and lasting 0.5
            // rests at 0.5 when the timeline is at 3, so it does not keep overwriting a value that
            // a later tween now drives.
            if (child.started && child.pos == std::min(local, child.Full()))
                return;
            Guarded(child, [&] { child.GoTo(local, callbacks); });
        };
        if (forward) {
            for (size_t i = 0; i < items.size() && alive; ++i)
                visit(items[i]);
        } else {
            for (size_t i = items.size(); i-- > 0 && alive;)
                visit(items[i]);
        }
        // Updated last, because the visits compare against the position before this move.
        head = p;
    }
};

// ---- the per-runtime scheduler

class TweenService {
public:
    TweenService() : runtime_(Runtime::Require()) {
        token_ = runtime_.AddSystem(FramePhase::Animation, [this] { Update(); });
    }
    ~TweenService() {
        // The update function captures this object, so it is unregistered first. The remaining
        // tweens then lose their closures without Kill, and so without OnKill.
        runtime_.RemoveSystem(token_);
        for (auto& core : active_)
            core->ReleaseClosures();
    }
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    static TweenService& Of(Runtime& rt) { return rt.Service<TweenService>(); }

    void Add(std::shared_ptr<TweenCore> core) { active_.push_back(std::move(core)); }
    // The scheduled tweens, not those inside sequences.
    std::vector<std::shared_ptr<TweenCore>> TopLevel() const {
        // The result is a snapshot that shares ownership, so callers can run callbacks that
        // schedule or kill tweens while they walk it.
        std::vector<std::shared_ptr<TweenCore>> out;
        for (auto& core : active_) {
            if (core->alive && !core->parent)
                out.push_back(core);
        }
        return out;
    }

private:
    void Update() {
        const TimeState& time = runtime_.time();
        // Tweens made by callbacks during this pass start next frame.
        const size_t n = active_.size();
        for (size_t i = 0; i < n; ++i) {
            // A copy of the pointer, because a callback that creates a tween can make active_
            // reallocate during the loop.
            std::shared_ptr<TweenCore> core = active_[i];
            if (!core->alive || core->parent)
                continue;
            if (core->TargetLost()) {
                core->Kill();
                continue;
            }
            if (core->paused)
                continue;
            // A 0.02 second frame at time scale 0.5 advances the tween by 0.01. At scale 0 it
            // stands still, but GoTo and OnUpdate still run.
            const double dt =
                static_cast<double>(core->unscaled ? time.unscaledDeltaTime : time.deltaTime) *
                core->timeScale;
            Guarded(*core, [&] { core->GoTo(core->pos + dt, true); });
            // Killing happens here and not in GoTo, since a child that completes inside a sequence
            // must stay alive for the sequence's next loop.
            if (core->alive && core->complete)
                core->Kill();
        }
        // Removal waits until after the loop, so its indices stay valid. Live tweens that were
        // placed in a sequence leave the list too and are then kept by that sequence.
        std::erase_if(active_, [](const std::shared_ptr<TweenCore>& core) {
            if (core->alive)
                return core->parent != nullptr;
            core->ReleaseClosures();
            return true;
        });
    }

    Runtime& runtime_;
    int token_ = 0;
    std::vector<std::shared_ptr<TweenCore>> active_;
};

namespace {

TweenService& Service() {
    return TweenService::Of(Runtime::Require());
}

using Match = std::function<bool(const TweenCore&)>;

void End(TweenCore& core, bool complete, bool callbacks) {
    if (complete) {
        core.CompleteNow(callbacks);
    } else {
        core.Kill();
    }
}

int EndNested(TweenCore& seq, const Match& match, bool complete, bool callbacks) {
    int count = 0;
    // The children are gathered first, so callbacks run while ending one do not interfere with the
    // walk. If one of them kills the sequence, the rest are skipped.
    std::vector<TweenCore*> children;
    seq.ForEachChild([&](TweenCore& c) { children.push_back(&c); });
    for (TweenCore* child : children) {
        if (!child->alive || !seq.alive)
            continue;
        if (match(*child)) {
            End(*child, complete, callbacks);
            ++count;
        } else {
            count += EndNested(*child, match, complete, callbacks);
        }
    }
    return count;
}

// A matching sequence counts as one and its children are not counted, so KillAll on a single
// sequence of three tweens returns 1.
int EndMatching(const Match& match, bool complete, bool callbacks) {
    int count = 0;
    for (auto& core : Service().TopLevel()) {
        if (!core->alive)
            continue;  // ended by an earlier one's callback
        if (match(*core)) {
            End(*core, complete, callbacks);
            ++count;
        } else {
            count += EndNested(*core, match, complete, callbacks);
        }
    }
    return count;
}

bool AnyMatching(TweenCore& core, const Match& match) {
    if (!core.alive)
        return false;
    if (match(core))
        return true;
    // A child that has completed inside a running sequence is still alive, so it still counts as a
    // match.
    bool found = false;
    core.ForEachChild([&](TweenCore& c) { found = found || AnyMatching(c, match); });
    return found;
}

Match ByTarget(const Object* target) {
    return [target](const TweenCore& c) { return c.hasTarget && c.target.Is(target); };
}

Match ById(int id) {
    // A tween with no id matches no number, not even 0.
    return [id](const TweenCore& c) { return c.id == id; };
}

}  // namespace
}  // namespace detail

using detail::SequenceCore;
using detail::TweenCore;

// ---- handles

bool TweenRef::IsActive() const {
    return core_ && core_->alive;
}

bool TweenRef::IsPlaying() const {
    return IsActive() && !core_->paused;
}

bool TweenRef::IsComplete() const {
    // Kill leaves the flag alone, so this stays true after a completed tween is killed and false
    // for one ended early.
    return core_ && core_->complete;
}

void TweenRef::Kill(bool complete) {
    if (core_)
        detail::End(*core_, complete, true);
}

void TweenRef::Complete(bool withCallbacks) {
    if (core_)
        core_->CompleteNow(withCallbacks);
}

void TweenRef::Pause() {
    // Only the service's update looks at this flag; Complete and Kill still work on a paused
    // tween.
    if (core_)
        core_->paused = true;
}

void TweenRef::Play() {
    if (core_)
        core_->paused = false;
}

float TweenRef::timeScale() const {
    return core_ ? core_->timeScale : 1.0f;
}

float TweenRef::delay() const {
    return core_ ? static_cast<float>(core_->delay) : 0.0f;
}

float TweenRef::Duration(bool includeLoops) const {
    if (!core_)
        return 0;
    const double len = core_->Length();
    if (!includeLoops)
        return static_cast<float>(len);
    if (core_->loops < 0)
        return len > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return static_cast<float>(len * core_->loops);
}

float TweenRef::Elapsed(bool includeLoops) const {
    if (!core_)
        return 0;
    const double u = std::max(0.0, core_->pos - core_->delay);
    // The length test also keeps Split from dividing by zero. At the end of three 2 second loops
    // the current-loop time reads 2, not 0.
    if (includeLoops || core_->Length() <= 0)
        return static_cast<float>(u);
    int loop = 0;
    double frac = 0;
    core_->Split(u, loop, frac);
    return static_cast<float>(frac);
}

int TweenRef::CompletedLoops() const {
    return core_ ? core_->completedLoops : 0;
}

std::shared_ptr<AsyncOperation> TweenRef::WaitForCompletion() const {
    if (!core_ || !core_->alive || core_->complete) {
        auto done = std::make_shared<AsyncOperation>();
        done->Finish();
        return done;
    }
    if (!core_->waiter)
        core_->waiter = std::make_shared<AsyncOperation>();
    return core_->waiter;
}

void TweenRef::SetEaseImpl(Ease ease, std::optional<float> param, float period) {
    if (!core_)
        return;
    core_->ease = ease;
    core_->easeParam = param;
    core_->easePeriod = period;
    // Drops the old curve together with whatever it captured.
    if (ease != Ease::Custom)
        core_->easeCurve = nullptr;
}

void TweenRef::SetEaseNumberImpl(int number) {
    if (!core_)
        return;
    std::optional<Ease> ease = EaseFromNumber(number);
    if (!ease) {
        Log::Warning("Tween.SetEase: unknown ease number " + std::to_string(number) +
                     "; the ease stays " + std::string(EaseName(core_->ease)));
        return;
    }
    SetEaseImpl(*ease, std::nullopt, 0);
}

void TweenRef::SetEaseCurveImpl(std::function<float(float)> curve) {
    if (!core_ || !curve)
        return;
    core_->ease = Ease::Custom;
    core_->easeCurve = std::move(curve);
}

void TweenRef::SetDelayImpl(float seconds) {
    if (core_)
        core_->delay = std::max(0.0f, seconds);
}

void TweenRef::SetLoopsImpl(int loops, LoopType type) {
    if (!core_)
        return;
    // Stores -5 as -1 and 0 as 1. GoTo uses loops - 1 as the last loop's index, so 0 must not be
    // kept.
    loops = loops < 0 ? -1 : std::max(loops, 1);
    if (loops < 0 && core_->parent) {
        Log::Warning(
            "Tween.SetLoops: a tween inside a sequence cannot loop forever; it plays once");
        loops = 1;
    }
    core_->loops = loops;
    core_->loopType = type;
}

void TweenRef::SetTargetImpl(Object* target) {
    if (!core_)
        return;
    core_->target = Handle<Object>(target);
    // Passing null makes the tween targetless; were the flag left set, the next update would take
    // the target for destroyed and kill the tween.
    core_->hasTarget = target != nullptr;
}

void TweenRef::SetIdImpl(int id) {
    if (core_)
        core_->id = id;
}

void TweenRef::SetTimeScaleImpl(float scale) {
    // Keeps the frame step from becoming negative, so a top-level tween does not run backwards.
    if (core_)
        core_->timeScale = std::max(0.0f, scale);
}

void TweenRef::SetUnscaledTimeImpl(bool unscaled) {
    if (core_)
        core_->unscaled = unscaled;
}

void TweenRef::SetRelativeImpl(bool relative) {
    // Read only when the start function runs, so a change after that has no effect.
    if (core_)
        core_->relative = relative;
}

void TweenRef::OnCompleteImpl(std::function<void()> fn) {
    if (core_)
        core_->onComplete = std::move(fn);
}

void TweenRef::OnUpdateImpl(std::function<void()> fn) {
    if (core_)
        core_->onUpdate = std::move(fn);
}

void TweenRef::OnKillImpl(std::function<void()> fn) {
    if (core_)
        core_->onKill = std::move(fn);
}

// ---- Tween

Tween::Tween(const Sequence& sequence) : TweenSettings(CoreOf(sequence)) {}

Tween Tween::Create(Object* target, float duration, Start start) {
    auto core = std::make_shared<TweenCore>();
    // The start function is only stored here. The service shares ownership, so the tween plays on
    // even if the caller drops the handle.
    core->duration = std::max(0.0f, duration);
    core->start = std::move(start);
    core->target = Handle<Object>(target);
    core->hasTarget = target != nullptr;
    detail::Service().Add(core);
    return Tween(std::move(core));
}

int Tween::KillTweensOf(const Object* target, bool complete) {
    return target ? detail::EndMatching(detail::ByTarget(target), complete, true) : 0;
}

int Tween::CompleteTweensOf(const Object* target, bool withCallbacks) {
    return target ? detail::EndMatching(detail::ByTarget(target), true, withCallbacks) : 0;
}

int Tween::KillById(int id, bool complete) {
    return detail::EndMatching(detail::ById(id), complete, true);
}

int Tween::CompleteById(int id, bool withCallbacks) {
    return detail::EndMatching(detail::ById(id), true, withCallbacks);
}

int Tween::KillAll(bool complete) {
    return detail::EndMatching([](const TweenCore&) { return true; }, complete, true);
}

bool Tween::IsTweening(const Object* target) {
    if (!target)
        return false;
    const detail::Match match = detail::ByTarget(target);
    for (auto& core : detail::Service().TopLevel()) {
        if (detail::AnyMatching(*core, match))
            return true;
    }
    return false;
}

int Tween::ActiveCount() {
    return static_cast<int>(detail::Service().TopLevel().size());
}

// ---- Sequence

Sequence Sequence::Create() {
    auto core = std::make_shared<SequenceCore>();
    // Replaces the core's default ease, which would bend the whole timeline, and lets Render keep
    // positions in double precision.
    core->ease = Ease::Linear;
    detail::Service().Add(core);
    return Sequence(std::move(core));
}

detail::TweenCore* Sequence::Buildable(const char* what) const {
    // A started sequence is already being played, and one inside another has had its length
    // counted there, so neither may grow. The callers' cast to SequenceCore holds because Create
    // is where sequence handles get their core.
    const char* problem = nullptr;
    if (!core_)
        problem = "the sequence is empty";
    else if (!core_->alive)
        problem = "the sequence was killed";
    else if (core_->started || core_->parent)
        problem = "the sequence has started or sits inside another sequence";
    if (!problem)
        return core_.get();
    Log::Error(std::string("Sequence.") + what + ": " + problem);
    return nullptr;
}

void Sequence::Place(const char* what, double at, const TweenRef& tween, bool join) {
    auto* seq = static_cast<SequenceCore*>(Buildable(what));
    if (!seq)
        return;
    const std::shared_ptr<TweenCore>& child = CoreOf(tween);
    // Together with the parent test in Buildable, these checks rule out cycles: once B sits inside
    // A, nothing can be added to B, and so A cannot be.
    const char* problem = nullptr;
    if (!child)
        problem = "the tween is empty";
    else if (child.get() == seq)
        problem = "a sequence cannot contain itself";
    else if (!child->alive)
        problem = "the tween was killed";
    else if (child->parent)
        problem = "the tween is already in a sequence";
    else if (child->started || child->pos > 0)
        problem = "the tween has already started";
    const std::string call = std::string("Sequence.") + what + ": ";
    if (problem) {
        Log::Error(call + problem);
        return;
    }
    // An endless child would make the timeline infinitely long, and anything appended after it
    // would never be reached.
    if (child->loops < 0) {
        Log::Warning(call + "a tween that loops forever plays once inside a sequence");
        child->loops = 1;
    }
    using P = SequenceCore::Placement;
    // A negative time stands for Append. Insert clamps its own time to 0 or more, so it cannot be
    // mistaken for that; for Join the time is ignored.
    seq->Add(join ? P::Join : (at < 0 ? P::Append : P::Insert), at, child);
}

Sequence& Sequence::Append(const TweenRef& tween) {
    Place("Append", -1, tween, false);
    return *this;
}

Sequence& Sequence::Join(const TweenRef& tween) {
    Place("Join", 0, tween, true);
    return *this;
}

Sequence& Sequence::Insert(float at, const TweenRef& tween) {
    Place("Insert", std::max(0.0f, at), tween, false);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // Only the length grows: after a 0.5 second tween and an interval of 2, the next Append starts
    // at 2.5.
    if (auto* seq = static_cast<SequenceCore*>(Buildable("AppendInterval")))
        seq->length += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    // The timeline does not get longer, so a tween appended next starts at the same time; the
    // callback was added first and runs before it.
    if (auto* seq = static_cast<SequenceCore*>(Buildable("AppendCallback")))
        seq->AddCallback(seq->length, std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
    // A time past the end lengthens the timeline: at 3 on a 2 second sequence, the length becomes
    // 3.
    if (auto* seq = static_cast<SequenceCore*>(Buildable("InsertCallback")))
        seq->AddCallback(std::max(0.0f, at), std::move(callback));
    return *this;
}

}  // namespace ge
