/*
 * Steps coroutines from one wait to the next. An await_transform overload notes in the promise
 * what the routine waits for, Step resumes the innermost frame until it has to wait, and RunPass
 * calls Step again once Ready finds the wait over. A task owns its nested routines as a stack of
 * handles whose back is the one running. A frame must not be destroyed while it executes, so Stop
 * leaves that to Step when the task is stepping.
 */
#include "gameengine/core/routine.h"

#include <typeinfo>

#include "gameengine/core/component.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/routine_scheduler.h"
#include "gameengine/core/runtime.h"

namespace ge {

void AsyncOperation::Finish() {
    if (isDone_)
        return;
    // Both fields are set before the callback, which therefore sees a finished operation.
    progress_ = 1.0f;
    isDone_ = true;
    if (completed) {
        // Moved out so the callback may assign `completed` again while it runs; its captures go
        // when this block ends.
        auto cb = std::move(completed);
        cb(*this);
    }
}

bool RoutineHandle::running() const {
    // A task that is already freed cannot be locked and so reads as ended.
    auto t = task_.lock();
    return t && t->state == RoutineTask::State::Running;
}

namespace detail {

Routine RoutinePromise::get_return_object() {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}

RoutinePromise::Suspend RoutinePromise::await_transform(const NextFrame&) {
    wait = {};
    wait.kind = WaitKind::NextFrame;
    // false means not ready, so the coroutine suspends and control returns to Step.
    return {false};
}

RoutinePromise::Suspend RoutinePromise::await_transform(const WaitForSeconds& w) {
    wait = {};
    wait.kind = WaitKind::Seconds;
    wait.seconds = w.seconds;
    return {false};
}

RoutinePromise::Suspend RoutinePromise::await_transform(const WaitForSecondsRealtime& w) {
    wait = {};
    wait.kind = WaitKind::Realtime;
    wait.seconds = w.seconds;
    return {false};
}

RoutinePromise::Suspend RoutinePromise::await_transform(const WaitUntil& w) {
    // A condition that already holds does not suspend: the routine goes on within the same step.
    if (w.predicate && w.predicate())
        return {true};
    wait = {};
    wait.kind = WaitKind::Until;
    wait.predicate = w.predicate;
    return {false};
}

RoutinePromise::Suspend RoutinePromise::await_transform(const WaitWhile& w) {
    // A missing predicate counts as false, so there is nothing to wait for.
    if (!w.predicate || !w.predicate())
        return {true};
    wait = {};
    wait.kind = WaitKind::While;
    wait.predicate = w.predicate;
    return {false};
}

RoutinePromise::Suspend RoutinePromise::await_transform(const std::shared_ptr<AsyncOperation>& op) {
    if (!op || op->isDone())
        return {true};
    wait = {};
    wait.kind = WaitKind::Async;
    wait.async = op;
    return {false};
}

RoutinePromise::Suspend RoutinePromise::await_transform(Routine&& child) {
    if (!child.valid())
        return {true};
    wait = {};
    wait.kind = WaitKind::Child;
    // The frame now belongs to the wait state until Step pushes it on the stack.
    wait.child = child.release();
    return {false};
}

RoutinePromise::Suspend RoutinePromise::await_transform(const RoutineHandle& other) {
    if (!other.running())
        return {true};
    wait = {};
    wait.kind = WaitKind::Other;
    // Kept weak, so waiting for a routine does not keep its task alive.
    wait.other = other.task_;
    return {false};
}

}  // namespace detail

RoutineTask::~RoutineTask() {
    DestroyFrames();
}

void RoutineTask::DestroyFrames() {
    // Innermost first, so a child's locals go before its parent's.
    while (!stack.empty()) {
        // Popped before it is destroyed, so destructors of its locals do not find it on the stack.
        auto h = stack.back();
        stack.pop_back();
        // Covers a child that was awaited but not pushed, as when the routine stopped itself
        // earlier in the same step.
        if (h.promise().wait.kind == detail::WaitKind::Child && h.promise().wait.child) {
            h.promise().wait.child.destroy();
            h.promise().wait.child = {};
        }
        h.destroy();
    }
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& t : tasks_) {
        // Set first, so handles read as ended while the locals are destroyed.
        t->state = RoutineTask::State::Stopped;
        t->DestroyFrames();
    }
}

std::shared_ptr<RoutineTask> RoutineScheduler::Start(Behaviour& host, Routine routine) {
    auto task = std::make_shared<RoutineTask>();
    task->host = &host;
    if (!routine.valid()) {
        task->state = RoutineTask::State::Done;
        return task;
    }
    task->stack.push_back(routine.release());
    // Listed before its first step. That step may already end the routine, so the returned task
    // need not be running.
    tasks_.push_back(task);
    Step(*task);
    return task;
}

void RoutineScheduler::Stop(RoutineTask& task) {
    if (task.state != RoutineTask::State::Running)
        return;
    task.state = RoutineTask::State::Stopped;
    // A routine that stops itself is destroyed when its step returns.
    if (!task.stepping)
        task.DestroyFrames();
}

bool RoutineScheduler::Ready(const detail::WaitState& w) const {
    using detail::WaitKind;
    switch (w.kind) {
        case WaitKind::None:
        case WaitKind::NextFrame:
            return true;
        case WaitKind::Seconds:
            // The deadline was set by Arm in the same clock that is read here.
            return runtime_.time_.time >= w.until;
        case WaitKind::Realtime:
            return runtime_.realtimeSinceStartup() >= w.until;
        case WaitKind::Until:
            return w.predicate();
        case WaitKind::While:
            return !w.predicate();
        case WaitKind::Async:
            return w.async->isDone();
        case WaitKind::Child:
            return false;  // the child runs on top of the stack
        case WaitKind::Other: {
            auto t = w.other.lock();
            // A task that is gone has ended as well.
            return !t || t->state != RoutineTask::State::Running;
        }
    }
    return true;
}

// Makes a relative wait absolute when the step ends: 0.5 s awaited at game time 10 gives until =
// 10.5, and the first later pass at or past that time resumes it.
void RoutineScheduler::Arm(detail::WaitState& w) const {
    if (w.kind == detail::WaitKind::Seconds)
        w.until = runtime_.time_.time + w.seconds;
    if (w.kind == detail::WaitKind::Realtime)
        w.until = runtime_.realtimeSinceStartup() + w.seconds;
}

void RoutineScheduler::Step(RoutineTask& task) {
    task.stepping = true;
    task.lastStepFrame = runtime_.time_.frameCount;
    while (task.state == RoutineTask::State::Running) {
        // Read anew on each turn, because a child may have been pushed or popped.
        auto h = task.stack.back();
        auto& p = h.promise();
        p.wait = {};
        h.resume();
        // The routine may have stopped its own task; its frames are then destroyed below the loop.
        if (task.state != RoutineTask::State::Running)
            break;
        // An error in a child fails the whole task: the parent is not resumed and cannot catch it.
        if (p.error) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            Behaviour* host = task.host.get();
            Log::Error("routine on '" + (host ? host->name() : std::string("?")) +
                       "' ended by an exception: " + what);
            task.state = RoutineTask::State::Failed;
            break;
        }
        // A finished coroutine stays suspended at its final point, so its frame must be destroyed
        // by hand.
        if (h.done()) {
            h.destroy();
            task.stack.pop_back();
            if (task.stack.empty()) {
                task.state = RoutineTask::State::Done;
                break;
            }
            continue;  // the parent goes on at once
        }
        if (p.wait.kind == detail::WaitKind::Child) {
            task.stack.push_back(p.wait.child);
            // The stack owns the child now; a handle left here would be destroyed twice.
            p.wait.child = {};
            continue;  // the child's first step runs at once
        }
        Arm(p.wait);
        break;
    }
    task.stepping = false;
    if (task.state != RoutineTask::State::Running)
        task.DestroyFrames();
}

void RoutineScheduler::RunPass() {
    // Fixed up front, so routines started during the pass are not visited in it.
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        // Step may start routines, which appends to tasks_: hold a copy.
        std::shared_ptr<RoutineTask> t = tasks_[i];
        if (t->state != RoutineTask::State::Running)
            continue;
        // The host was destroyed, so nothing in the routine may run again.
        if (!t->host) {
            Stop(*t);
            continue;
        }
        // Started or stepped earlier in this frame (from Update, say): its
        // wait begins counting at the next frame.
        if (t->lastStepFrame == runtime_.time_.frameCount)
            continue;
        if (Ready(t->stack.back().promise().wait))
            Step(*t);
    }
    // Tasks stopped between passes are still listed until this sweep.
    std::erase_if(tasks_, [](const auto& t) { return t->state != RoutineTask::State::Running; });
}

}  // namespace ge
