#pragma once
// The base of worker-thread executors: one background thread per executor,
// registered in the engine's executor registry while it exists.
//
// A C++ thread cannot be aborted, so stopping is cooperative: StopExecutor
// and Dispose clear `Running` and then wait for Execute to return. Execute
// must therefore watch `Running` (or wait with WaitWhileRunning, which a stop
// wakes at once) and return soon after it reads false.
//
//   class Worker final : public BaseThreadExecutor {
//       void Execute(const std::any&) override {
//           while (WaitWhileRunning(std::chrono::milliseconds(50))) { ... }
//       }
//   public:
//       ~Worker() override { Dispose(); }
//   };
//
// Threads and locks:
// - Init, StartExecutor, StopExecutor and Dispose are called on the main
//   thread (the engine's registry is not guarded). `Running` is atomic and
//   may be read from any thread.
// - Dispose takes `locker` while it clears `Running` and takes the thread
//   out, and releases it before waiting for the thread, so an Execute that
//   takes `locker` cannot deadlock the stop.
// - A derived class must call Dispose in its destructor: the thread runs the
//   derived Execute, which must not outlive the derived part. The base
//   destructor stops and joins a thread that is still there as a last resort.
// - Calling StopExecutor or Dispose from the executor's own thread cannot
//   wait for itself: it throws ge::InvalidOperationException after clearing
//   `Running`, and the executor stays registered.

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/core/interfaces.h"

namespace PirnEngine {

class BaseThreadExecutor : public IBaseTaskExecutor {
public:
    BaseThreadExecutor(const BaseThreadExecutor&) = delete;
    BaseThreadExecutor& operator=(const BaseThreadExecutor&) = delete;
    ~BaseThreadExecutor() override;

    // Makes the worker thread (not started yet) and registers the executor
    // with Engine::OnTaskExecutorCreate. A background thread is one the
    // program does not wait for; here every thread is waited for when the
    // executor stops, so the flag is kept for what it says only.
    void Init(bool isBackground);
    // Init(true) when there is no thread yet, sets Running and starts the
    // thread; Execute gets an empty start argument. A thread that has
    // already run cannot start again: ge::InvalidOperationException.
    void StartExecutor();
    // No thread: ge::ArgumentException "value is null or empty!". Otherwise
    // clears Running and waits for Execute to return. The thread stays made
    // (and cannot start again); the executor stays registered.
    void StopExecutor();
    // Clears Running, stops and forgets the thread, and unregisters the
    // executor (Engine::OnDisposeTaskExecutor logs "Dispose a TaskExecutor :
    // {0} success!"). Safe to call more than once.
    void Dispose() override;

    // True while the executor is meant to run.
    std::atomic<bool> Running{false};

    bool hasThread() const { return made_; }
    bool isBackground() const { return isBackground_; }

protected:
    BaseThreadExecutor() = default;

    // The body the worker thread runs.
    virtual void Execute(const std::any& sender) = 0;
    // Waits up to `timeout`, returning early when the executor is stopped;
    // returns Running. For Execute's loops.
    bool WaitWhileRunning(std::chrono::milliseconds timeout);

    // The executor's own lock.
    std::mutex locker;

private:
    // Clears Running and wakes WaitWhileRunning.
    void RequestStop();
    // On the executor's own thread: clears Running and throws
    // ge::InvalidOperationException (a thread cannot wait for itself).
    void RefuseOwnThread();

    std::thread thread_;
    // Set by the worker itself when it starts.
    std::atomic<std::thread::id> workerId_{};
    bool made_ = false;
    bool started_ = false;
    bool registered_ = false;
    bool isBackground_ = true;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

}  // namespace PirnEngine
