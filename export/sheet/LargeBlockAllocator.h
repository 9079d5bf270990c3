#pragma once

#include <cstddef>

namespace wtarvel {

// Memory for the big arrays of a sheet of a million rows (cells, rows,
// string lookup): blocks of two MiB and more are aligned to two MiB and the
// system is asked (setHugePageAdvice) to back them with huge pages, since touching hundreds of
// megabytes page by page costs a page fault every 4 KiB. Smaller blocks
// come from the ordinary heap.
namespace largeBlocks {

// The size from which blocks are aligned and backed by huge pages.
inline constexpr std::size_t HugePageSize = std::size_t{2} << 20;

// Asks the system to back a block with huge pages; a hint, which changes
// speed only.
using HugePageAdvice = void (*)(void* block, std::size_t bytes) noexcept;
// The advice given for every block of HugePageSize and more. The programs
// set the system's once at start, before they export; until then none is
// given.
void setHugePageAdvice(HugePageAdvice advice) noexcept;

void* allocate(std::size_t bytes);
// `bytes` as given to allocate().
void free(void* block, std::size_t bytes) noexcept;

} // namespace largeBlocks

// A standard allocator over largeBlocks, for vectors that grow large.
template <class T> class LargeBlockAllocator {
  public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(largeBlocks::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        largeBlocks::free(block, count * sizeof(T));
    }

    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace wtarvel
