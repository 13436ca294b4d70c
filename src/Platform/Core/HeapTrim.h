#pragma once

#include <malloc.h>

namespace qv {

// Gives the free pages of the C heap back to the system. The allocator keeps memory freed in
// the middle of its arenas for reuse, so after a burst of short-lived allocations (a page
// flooding its console) the process would stay as large as at the burst's peak. Costs a walk of
// the heap: call it once a burst is over, not per allocation.
inline void releaseFreeHeap() { malloc_trim(0); }

}  // namespace qv
