#pragma once
// Frame-stepped routines as C++20 coroutines.
//
//   ge::Routine Blink(Image* img) {
//       while (true) { img->Toggle(); co_await ge::WaitForSeconds{0.5f}; }
//   }
//   auto h = behaviour->StartCoroutine(Blink(img));
//
// Contract:
// - The first step runs inside StartCoroutine. Awaiting a nested Routine runs
//   its first step at once too, and the parent goes on in the same frame the
//   child ends.
// - After a wait the routine resumes in a later frame's routine pass (after
//   the Update callbacks), never in the frame it last stepped in: NextFrame
//   waits one frame; WaitForSeconds counts game
//   (scaled) time; WaitUntil / WaitWhile test their predicate at once and then
//   once per routine pass; an AsyncOperation waits for its done flag; a
//   RoutineHandle waits for that other routine to end.
// - A routine ends when it returns, when it is stopped by handle
//   (StopCoroutine), when its host behaviour is destroyed or its game object
//   deactivated. Its frame (and every local in it) is destroyed then.
// - An exception thrown in a step ends that routine only; it is logged.
// Main thread only.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace ge {

class Behaviour;
class RoutineScheduler;
struct RoutineTask;

// Something a routine can wait for that finishes by itself (loads, requests).
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return isDone_; }
    float progress() const { return progress_; }
    // Called on the main thread once when done.
    std::function<void(AsyncOperation&)> completed;

    // Marks the operation done (main thread) and runs `completed`.
    void Finish();
    void SetProgress(float p) { progress_ = p; }

private:
    bool isDone_ = false;
    float progress_ = 0.0f;
};

struct NextFrame {};
struct WaitForSeconds {
    float seconds;
};
// Counts real time, unaffected by the time scale.
struct WaitForSecondsRealtime {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

class Routine;
namespace detail {
struct RoutinePromise;
}

// Identifies a started routine. Empty, or reads as ended, once it is over.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool running() const;
    explicit operator bool() const { return running(); }

private:
    friend class Behaviour;
    friend class RoutineScheduler;
    friend struct detail::RoutinePromise;
    explicit RoutineHandle(std::weak_ptr<RoutineTask> t) : task_(std::move(t)) {}
    std::weak_ptr<RoutineTask> task_;
};

namespace detail {

enum class WaitKind { None, NextFrame, Seconds, Realtime, Until, While, Async, Child, Other };

struct RoutinePromise;

struct WaitState {
    WaitKind kind = WaitKind::None;
    double seconds = 0;  // as asked; turned into `until` when the step ends
    double until = 0;    // game time or real time, by kind
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> async;
    std::coroutine_handle<RoutinePromise> child;  // owned by the task's stack once pushed
    std::weak_ptr<RoutineTask> other;
};

struct RoutinePromise {
    WaitState wait;
    std::exception_ptr error;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Every awaitable records what it waits for and suspends; the scheduler
    // decides when to resume.
    struct Suspend {
        bool ready;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };
    // Awaitables are taken by reference: GCC 12 destroys a by-value
    // temporary of a co_await expression twice.
    Suspend await_transform(const NextFrame&);
    Suspend await_transform(const WaitForSeconds& w);
    Suspend await_transform(const WaitForSecondsRealtime& w);
    Suspend await_transform(const WaitUntil& w);
    Suspend await_transform(const WaitWhile& w);
    Suspend await_transform(const std::shared_ptr<AsyncOperation>& op);
    template <class Op, class = std::enable_if_t<std::is_base_of_v<AsyncOperation, Op>>>
    Suspend await_transform(const std::shared_ptr<Op>& op) {
        return await_transform(std::static_pointer_cast<AsyncOperation>(op));
    }
    Suspend await_transform(Routine&& child);
    Suspend await_transform(const RoutineHandle& other);
};

}  // namespace detail

// The return type of a routine. Move-only; owns its coroutine frame until it
// is started.
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;
    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_)
                h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_)
            h_.destroy();
    }
    bool valid() const { return static_cast<bool>(h_); }

private:
    friend struct detail::RoutinePromise;
    friend class RoutineScheduler;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }
    std::coroutine_handle<promise_type> h_;
};

}  // namespace ge
