#include "export/sheet/LargeBlockAllocator.h"

#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace wtarvel::largeBlocks {

void* allocate(std::size_t bytes) {
    if (bytes < HugePageSize)
        return ::operator new(bytes);
    void* block = ::operator new(bytes, std::align_val_t(HugePageSize));
#ifdef __linux__
    ::madvise(block, bytes, MADV_HUGEPAGE); // a hint; a refusal changes nothing
#endif
    return block;
}

void free(void* block, std::size_t bytes) noexcept {
    if (bytes < HugePageSize)
        ::operator delete(block);
    else
        ::operator delete(block, std::align_val_t(HugePageSize));
}

} // namespace wtarvel::largeBlocks
