/*
 * Picks the ordinary heap or an aligned block by size alone, so free() must get the byte count
 * given to allocate() to reach the matching form of operator delete.
 */
#include "export/sheet/LargeBlockAllocator.h"

#include <new>

namespace wtarvel::largeBlocks {

namespace {

HugePageAdvice hugePageAdvice = nullptr;

} // namespace

void setHugePageAdvice(HugePageAdvice advice) noexcept {
    hugePageAdvice = advice;
}

void* allocate(std::size_t bytes) {
    if (bytes < HugePageSize)
        return ::operator new(bytes);
    void* block = ::operator new(bytes, std::align_val_t(HugePageSize));
    if (hugePageAdvice)
        hugePageAdvice(block, bytes);
    return block;
}

void free(void* block, std::size_t bytes) noexcept {
    // Exactly 2 MiB already takes the aligned form; one byte less takes the plain one.
    if (bytes < HugePageSize)
        ::operator delete(block);
    else
        ::operator delete(block, std::align_val_t(HugePageSize));
}

} // namespace wtarvel::largeBlocks
