#pragma once

namespace wtarvel::platform {

// Has the C library map every allocation of 4 MiB or more on its own, so
// that freeing it gives the memory back to the system at once. Left to
// itself, the GNU C library raises that bound to the size of the largest
// block freed so far, and a million-row export (whose lookup arrays double
// as they grow) then leaves tens of megabytes freed but held in the heap.
// Elsewhere it does nothing.
void mapLargeAllocationsApart() noexcept;

} // namespace wtarvel::platform
