#include "export/sheet/LargeBlockAllocator.h"

#include "platform/HugePages.h"

#include <new>

namespace wtarvel::largeBlocks {

void* allocate(std::size_t bytes) {
    if (bytes < HugePageSize)
        return ::operator new(bytes);
    void* block = ::operator new(bytes, std::align_val_t(HugePageSize));
    platform::adviseHugePages(block, bytes);
    return block;
}

void free(void* block, std::size_t bytes) noexcept {
    if (bytes < HugePageSize)
        ::operator delete(block);
    else
        ::operator delete(block, std::align_val_t(HugePageSize));
}

} // namespace wtarvel::largeBlocks
