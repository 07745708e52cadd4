#include "storage/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace plenwick {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// glibc's own initial values.
constexpr int kGlibcTopPad = 128 << 10;
constexpr int kGlibcMmapThreshold = 128 << 10;

bool heapPrepared = false;

// Maps the whole pages inside [start, start + bytes) for writing without changing a byte of
// them: memory that other code may be using meanwhile stays as it is. A kernel that cannot
// (before Linux 5.14) leaves them to be mapped on first use, as always.
void MapPagesForWriting(void* start, size_t bytes) {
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

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kHugePage) {
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (void* memory = std::aligned_alloc(kHugePage, rounded)) {
            madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; plain pages work as well
            return memory;
        }
    }
#endif
    if (void* memory = std::malloc(bytes > 0 ? bytes : 1)) return memory;
    throw std::bad_alloc();
}

void PrepareHeapForStart() {
    // A 15 by 15 puzzle's start touches some 1.2 MB of fresh heap before its window shows, its
    // grid's bitmap of half a megabyte among it.
    constexpr int kRoom = 2 << 20;
    // The pad is what glibc adds whenever it moves the heap's end, and what it leaves there when
    // it gives memory back.
    if (mallopt(M_TOP_PAD, kRoom) != 1) return;
    heapPrepared = true;
    // Blocks below this come from the heap mapped here instead of fresh mappings of their own,
    // which would fault page by page.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    // Blocks of this size come from the heap's top; the first that does not fit moves its end by
    // the pad. Freed, they join the top again.
    constexpr size_t kBlock = 64 << 10;
    char* const end = static_cast<char*>(sbrk(0));
    void* blocks[8] = {};
    for (void*& block : blocks) {
        block = std::malloc(kBlock);
        if (!block || static_cast<char*>(sbrk(0)) != end) break;
    }
    for (void* block : blocks) std::free(block);
    char* const newEnd = static_cast<char*>(sbrk(0));
    // The whole heap: the pages already in use cost next to nothing, and the top's room from
    // before the growth is as fresh as the rest.
    const size_t heap = mallinfo2().arena;
    if (newEnd > end) MapPagesForWriting(newEnd - heap, heap);
}

void EndHeapPreparation() {
    if (!heapPrepared) return;
    heapPrepared = false;
    mallopt(M_TOP_PAD, kGlibcTopPad);
    mallopt(M_MMAP_THRESHOLD, kGlibcMmapThreshold);
}

}  // namespace plenwick
