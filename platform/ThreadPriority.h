#pragma once

namespace wtarvel::platform {

// Lowers the calling thread's priority below the process's other threads, so
// that work done in the background gives way to the thread that keeps the
// windows responsive when both want a processor. A hint only: where the
// system declines, nothing changes.
void lowerCurrentThreadPriority() noexcept;

} // namespace wtarvel::platform
