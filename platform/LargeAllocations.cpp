#include "platform/LargeAllocations.h"

#include <cstdlib> // defines __GLIBC__ where it is the C library
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace wtarvel::platform {

void mapLargeAllocationsApart() noexcept {
#ifdef __GLIBC__
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20); // a refusal changes nothing
#endif
}

} // namespace wtarvel::platform
