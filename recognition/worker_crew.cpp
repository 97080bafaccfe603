// The kept threads of recognition/worker_crew.h.
#include "recognition/worker_crew.h"

// Sets the flag under the lock, so a thread between its test and its sleep cannot miss the
// wake-up.
worker_crew::~worker_crew()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void worker_crew::serve(int t)
{
    uint64_t taken = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // The round number stops a thread from taking one round twice; t < wanted_ leaves threads
        // 2 and 3 asleep when run(2) follows run(4).
        wake_.wait(hold, [&] { return ending_ || (round_ != taken && t < wanted_); });
        if (ending_)
            return;
        taken = round_;
        const std::function<void(int)>& job = *job_;
        // Unlocked so that the jobs overlap; the reference stays valid because run waits for
        // running_ to reach 0.
        hold.unlock();
        job(t);
        hold.lock();
        if (--running_ == 0)
            done_.notify_one();
    }
}

void worker_crew::run(int count, const std::function<void(int)>& job)
{
    if (count > 1) {
        std::unique_lock<std::mutex> hold(lock_);
        // With one thread kept, run(4) starts 2 and 3, which block on lock_ until the round is set
        // up.
        while (static_cast<int>(threads_.size()) < count - 1) {
            const int t = static_cast<int>(threads_.size()) + 1;
            threads_.emplace_back([this, t] { serve(t); });
        }
        job_ = &job;
        wanted_ = count;
        running_ = count - 1;
        ++round_;
        hold.unlock();
        wake_.notify_all();
    }
    job(0);
    if (count > 1) {
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [&] { return running_ == 0; });
        job_ = nullptr;
    }
}
