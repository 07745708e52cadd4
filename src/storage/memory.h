#pragma once

// Start-up's ways with memory, gathered in one place. Each stays only because `make
// bench-startup` showed its gain on the machine the program is measured on, run side by side
// with a build without it (bench/startup/startup.sh's method, each build a case of the same
// run); the gains are of the median launch-to-window time. That machine is a virtual one, where
// the first write to each fresh 4 kB page traps into the kernel for a dozen microseconds or so,
// and a start writes thousands of them.

#include <cstddef>

namespace plenwick {

// A block of `bytes` for megabytes written once from start to end (a large puzzle's text and
// nodes in the JSON reader). From 2 MB up it is aligned to 2 MB and advised for huge pages
// where the system has them, so that it is touched a huge page at a time instead of 4 kB at a
// time; below, or where that fails, it is a plain malloc. Freed with std::free. Throws
// std::bad_alloc.
// Gain, in the JSON reader: a 255x255 start took 12% and 24% longer without it (two runs;
// 46 and 107 ms). A 15x15 puzzle's blocks are too small to take it.
void* AllocateLargeBlock(size_t bytes);

// Grows the heap once by about what a start needs and maps its pages in one system call, so
// that the first frame does not wait on a fault for every fresh page; until
// EndHeapPreparation, glibc keeps that much room at the heap's top and serves blocks up to
// 4 MB (a 15x15 grid's bitmap among them) from it.
// Gain: a 15x15 start took 9% longer without it in each of three runs (20 to 24 ms, where two
// copies of one binary differed by 6 to 21 ms); at 255x255 the difference was within the noise.
void PrepareHeapForStart();

// Puts glibc's allocator back to its own values (a top pad and an mmap threshold of 128 kB)
// once the start is over, so that no setting made for the start outlives it. glibc has no way
// back to raising the threshold by itself, which any setting turns off. Does nothing unless
// PrepareHeapForStart changed them.
void EndHeapPreparation();

}  // namespace plenwick
