#pragma once

// Start-up's ways with memory, gathered in one place. Each stays only because `make
// bench-startup` showed its gain on the machine the program is measured on, run side by side
// with a build without it (bench/startup/startup.sh's method, each build a case of the same
// run); the gains are of the median launch-to-window time. That machine is a virtual one, where
// the first write to each fresh 4 kB page traps into the kernel for a dozen microseconds or so.
//
// Measured and dropped: growing the heap by 2 MB at start and mapping its pages in one system
// call (mallopt's top pad and mmap threshold, sbrk, MADV_POPULATE_WRITE). In six runs a start
// without it took from 25 ms less to 24 ms more at 15x15 and from 22 ms less to 28 ms more at
// 255x255, where two copies of one binary differed by up to 21 and 58 ms; and its allocator
// settings lasted the whole run.

#include <cstddef>

namespace plenwick {

// A block of `bytes` for megabytes written once from start to end (a large puzzle's text and
// nodes in the JSON reader). From 2 MB up it is aligned to 2 MB and advised for huge pages
// where the system has them, so that it is touched a huge page at a time instead of 4 kB at a
// time; below, or where that fails, it is a plain malloc. Freed with std::free. Throws
// std::bad_alloc.
// Gain, in the JSON reader: a 255x255 start took 12% to 44% longer without it (46 to 107 ms in
// three runs, where two copies of one binary differed by up to 58 ms). A 15x15 puzzle's blocks
// are too small to take it.
void* AllocateLargeBlock(size_t bytes);

}  // namespace plenwick
