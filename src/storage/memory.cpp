/*
 * Hands out large memory blocks, aligned and advised for huge pages when big enough, with malloc
 * as the fallback.
 */
#include "storage/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace plenwick {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kHugePage) {
        // Rounded up to a multiple of the alignment, as aligned_alloc expects: 3 MB becomes 4 MB.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (void* memory = std::aligned_alloc(kHugePage, rounded)) {
            madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; plain pages work as well
            return memory;
        }
    }
#endif
    // malloc(0) may return null, which would pass for a failure.
    if (void* memory = std::malloc(bytes > 0 ? bytes : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace plenwick
