/*
 * Runs queued callables on a fixed set of threads. submit appends to a shared deque under the
 * mutex and wakes one worker, and each worker takes items from the front. join sets stopping_ and
 * waits for the workers, which leave only once the queue is empty.
 */
#include "platform/thread_pool.h"

#include <system_error>

namespace platform {

ThreadPool::ThreadPool(unsigned threads) {
    // Zero is raised to one thread, so that queued work has a worker.
    if (threads == 0) threads = 1;
    try {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    } catch (const std::system_error& e) {
        join();  // a started thread left running would end the process
        throw std::system_error(e.code(), "cannot start a worker thread");
    } catch (...) {
        join();
        throw;
    }
}

ThreadPool::~ThreadPool() { join(); }

bool ThreadPool::submit(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
    return true;
}

void ThreadPool::join() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        // The joinable check lets join run a second time without joining twice, as the destructor
        // does after an explicit join.
        if (t.joinable()) t.join();
    }
}

void ThreadPool::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to run
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

}  // namespace platform
