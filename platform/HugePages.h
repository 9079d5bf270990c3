#pragma once

#include <cstddef>

namespace wtarvel::platform {

// Asks the system to back a block with huge pages, so that touching it costs
// a page fault every two MiB rather than every 4 KiB. A hint only: where the
// system has no such pages or declines, nothing changes.
void adviseHugePages(void* block, std::size_t bytes) noexcept;

} // namespace wtarvel::platform
