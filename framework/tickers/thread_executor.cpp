#include "framework/tickers/thread_executor.h"

#include <exception>
#include <string>

#include "framework/core/engine.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace PirnEngine {

BaseThreadExecutor::~BaseThreadExecutor() {
    RequestStop();
    if (thread_.joinable()) {
        if (workerId_.load() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    // The registry holds plain pointers: never leave this one behind.
    if (registered_)
        Engine::OnDisposeTaskExecutor(this);
}

void BaseThreadExecutor::Init(bool isBackground) {
    made_ = true;
    started_ = false;
    isBackground_ = isBackground;
    if (!registered_) {
        registered_ = true;
        Engine::OnTaskExecutorCreate(this);
    }
}

void BaseThreadExecutor::StartExecutor() {
    if (!made_)
        Init(true);
    if (started_)
        throw ge::InvalidOperationException("Thread is running or terminated; it cannot restart.");
    Running = true;
    started_ = true;
    thread_ = std::thread([this] {
        workerId_ = std::this_thread::get_id();
        try {
            Execute(std::any());
        } catch (const std::exception& e) {
            // An exception must not leave a thread: that ends the program.
            ge::Log::Error(std::string("executor thread failed: ") + e.what());
        } catch (...) {
            ge::Log::Error("executor thread failed: unknown exception");
        }
        // Ids are reused once a thread has ended.
        workerId_ = std::thread::id();
    });
}

void BaseThreadExecutor::StopExecutor() {
    RefuseOwnThread();
    if (!made_)
        throw ge::ArgumentException("value is null or empty!");
    RequestStop();
    if (thread_.joinable())
        thread_.join();
}

void BaseThreadExecutor::Dispose() {
    RefuseOwnThread();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(locker);
        RequestStop();
        thread = std::move(thread_);
    }
    if (thread.joinable())
        thread.join();
    made_ = false;
    started_ = false;
    if (registered_) {
        registered_ = false;
        Engine::OnDisposeTaskExecutor(this);
    }
}

bool BaseThreadExecutor::WaitWhileRunning(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, timeout, [this] { return !Running.load(); });
    return Running.load();
}

void BaseThreadExecutor::RequestStop() {
    {
        // Under the wake lock, so a waiter cannot miss the change.
        std::lock_guard<std::mutex> lock(wakeMutex_);
        Running = false;
    }
    wake_.notify_all();
}

void BaseThreadExecutor::RefuseOwnThread() {
    // Decided before the thread object is touched: the worker must not read
    // what the main thread owns.
    if (workerId_.load() == std::this_thread::get_id()) {
        RequestStop();
        throw ge::InvalidOperationException("an executor cannot wait for its own thread to stop");
    }
}

}  // namespace PirnEngine
