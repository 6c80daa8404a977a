/*
 * One process-wide atomic flag; release stores pair with acquire loads, so writes made before
 * raise() are seen by threads that observe it.
 */
#include "StopRequest.h"

#include <atomic>

namespace {
std::atomic<bool> stopRequested{false};
}

namespace StopRequest {

void raise() noexcept
{
    stopRequested.store(true, std::memory_order_release);
}

bool raised() noexcept
{
    return stopRequested.load(std::memory_order_acquire);
}

void resetForTesting() noexcept
{
    stopRequested.store(false, std::memory_order_release);
}

}
