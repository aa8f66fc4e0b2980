#include "framework/tickers/thread_executor.h"

#include <exception>
#include <string>

#include "framework/core/engine.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace PirnEngine {

BaseThreadExecutor::~BaseThreadExecutor() {
    RequestStop();
    if (m_thread.joinable()) {
        if (m_workerId.load() == std::this_thread::get_id()) {
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }
    // The registry holds plain pointers: never leave this one behind.
    if (m_registered)
        Engine::OnDisposeTaskExecutor(this);
}

void BaseThreadExecutor::Init(bool isBackground) {
    m_made = true;
    m_started = false;
    m_isBackground = isBackground;
    if (!m_registered) {
        m_registered = true;
        Engine::OnTaskExecutorCreate(this);
    }
}

void BaseThreadExecutor::StartExecutor() {
    if (!m_made)
        Init(true);
    if (m_started)
        throw ge::InvalidOperationException("Thread is running or terminated; it cannot restart.");
    Running = true;
    m_started = true;
    m_thread = std::thread([this] {
        m_workerId = std::this_thread::get_id();
        try {
            Execute(std::any());
        } catch (const std::exception& e) {
            // An exception must not leave a thread: that ends the program.
            ge::Log::Error(std::string("executor thread failed: ") + e.what());
        } catch (...) {
            ge::Log::Error("executor thread failed: unknown exception");
        }
        // Ids are reused once a thread has ended.
        m_workerId = std::thread::id();
    });
}

void BaseThreadExecutor::StopExecutor() {
    RefuseOwnThread();
    if (!m_made)
        throw ge::ArgumentException("value is null or empty!");
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void BaseThreadExecutor::Dispose() {
    RefuseOwnThread();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(locker);
        RequestStop();
        thread = std::move(m_thread);
    }
    if (thread.joinable())
        thread.join();
    m_made = false;
    m_started = false;
    if (m_registered) {
        m_registered = false;
        Engine::OnDisposeTaskExecutor(this);
    }
}

bool BaseThreadExecutor::WaitWhileRunning(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wake.wait_for(lock, timeout, [this] { return !Running.load(); });
    return Running.load();
}

void BaseThreadExecutor::RequestStop() {
    {
        // Under the wake lock, so a waiter cannot miss the change.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        Running = false;
    }
    m_wake.notify_all();
}

void BaseThreadExecutor::RefuseOwnThread() {
    // Decided before the thread object is touched: the worker must not read
    // what the main thread owns.
    if (m_workerId.load() == std::this_thread::get_id()) {
        RequestStop();
        throw ge::InvalidOperationException("an executor cannot wait for its own thread to stop");
    }
}

}  // namespace PirnEngine
