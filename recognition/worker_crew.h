// Threads kept for the matching of one image's candidates on several threads
// (recognise_image in recognition/driver.cpp): started the first time they are needed, then
// woken for each share of work and put back to sleep, so that a reading does not pay for
// starting and ending threads, twice with the shortlist's two stages. Generic: nothing of
// the recognition is here.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class worker_crew {
public:
    worker_crew() = default;
    worker_crew(const worker_crew&) = delete;
    worker_crew& operator=(const worker_crew&) = delete;
    ~worker_crew();

    // Calls job(t) for every t in 0 .. count - 1, t = 0 on the calling thread and the others
    // on the crew's threads, and returns once every call has returned. The job must not throw.
    // One caller at a time.
    void run(int count, const std::function<void(int)>& job);

private:
    void serve(int t);

    std::mutex lock_;
    std::condition_variable wake_;   // a new round, or the end
    std::condition_variable done_;   // the round's last job returned
    std::vector<std::thread> threads_;   // threads_[t - 1] serves job t
    const std::function<void(int)>* job_ = nullptr;
    uint64_t round_ = 0;   // counts the rounds; a thread takes each round once
    int wanted_ = 0;       // jobs 1 .. wanted_ - 1 belong to the current round
    int running_ = 0;      // jobs of the current round not yet returned
    bool ending_ = false;
};
