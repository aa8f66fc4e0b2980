#pragma once
// Runs the routines of a runtime. Behaviours start and stop routines through
// their own methods; the frame loop calls RunPass once per frame.

#include <memory>
#include <vector>

#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"

namespace ge {

class Runtime;

struct RoutineTask {
    enum class State { Running, Done, Failed, Stopped };
    Handle<Behaviour> host;
    std::vector<std::coroutine_handle<detail::RoutinePromise>> stack;
    State state = State::Running;
    bool stepping = false;
    int lastStepFrame = -1;
    ~RoutineTask();
    void DestroyFrames();
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(Runtime& runtime) : runtime_(runtime) {}
    ~RoutineScheduler();

    std::shared_ptr<RoutineTask> Start(Behaviour& host, Routine routine);
    void Stop(RoutineTask& task);
    // Resumes every routine whose wait is over.
    void RunPass();
    size_t count() const { return tasks_.size(); }

private:
    void Step(RoutineTask& task);
    bool Ready(const detail::WaitState& w) const;
    void Arm(detail::WaitState& w) const;

    Runtime& runtime_;
    std::vector<std::shared_ptr<RoutineTask>> tasks_;
};

}  // namespace ge
