#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program with a message when what it guards blocks for good
// (a read of a FIFO on the GUI thread, a destructor waiting on one): without
// it such a fault shows only as ctest's timeout. The limit is generous; it
// bounds a hang, it does not time anything.
class HangGuard {
public:
    explicit HangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
        : what_(std::move(what)), thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!over_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "blocked for good: %s\n", what_.c_str());
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }

    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        over_.notify_all();
        thread_.join();
    }

    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable over_;
    bool done_ = false;
    std::thread thread_; // last: started once the rest is ready
};
