#pragma once

// The process-wide request to stop background work, raised once when the
// application quits. Walks, measurements and tool runs check it and return
// early (with partial results nobody will look at), so that quitting can wait
// for every background thread before static objects are destroyed. It is not a
// user-visible cancel: nothing is ever resumed after it.
namespace StopRequest {

void raise() noexcept;
[[nodiscard]] bool raised() noexcept;

// Tests that raise it in one process lower it again afterwards.
void resetForTesting() noexcept;

}
