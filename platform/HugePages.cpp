#include "platform/HugePages.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace wtarvel::platform {

void adviseHugePages(void* block, std::size_t bytes) noexcept {
#ifdef __linux__
    ::madvise(block, bytes, MADV_HUGEPAGE); // a refusal changes nothing
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace wtarvel::platform
