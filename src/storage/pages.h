#pragma once

// Mapping memory's pages before it is first written. Where this program was measured (a
// virtual machine) the first write to each fresh page costs a trap into the kernel of a dozen
// microseconds, and a start takes hundreds of them; one system call maps the same pages at
// about a microsecond each. On a machine where faults are cheap it costs as little as it saves.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plenwick {

// Maps the whole pages inside [start, start + bytes) for writing, without changing a byte of
// them: memory that other code may be using meanwhile stays as it is. A kernel that cannot do it
// (before Linux 5.14) leaves the pages to be mapped on first use, as always.
inline void MapPagesForWriting(void* start, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kPage = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kPage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace plenwick
