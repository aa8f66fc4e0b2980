/*
 * Runs queued jobs on a fixed set of threads that share one queue, one mutex and one condition
 * variable. Run adds a job and wakes a thread; the destructor sets the stop flag, empties the
 * queue and waits for jobs already running.
 */
#include "gameengine/core/worker_pool.h"

#include "gameengine/core/log.h"

namespace ge {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkerPool::Run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Outside the lock, so other threads can take jobs meanwhile and a job may itself call
        // Run.
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("background job failed: ") + e.what());
        }
    }
}

}  // namespace ge
