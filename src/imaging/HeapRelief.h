// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace vornet::imaging {

// Decoded pictures and the decoders' working buffers are the program's
// largest allocations, made and freed on many threads at once. glibc's malloc
// gives every thread that allocates an arena of its own (up to eight a core)
// and keeps in it what is freed there; and once a block it mapped on its own
// is freed, it raises the size from which it maps blocks to that block's
// (up to 32 MB), so that from then on screen-size pictures and the decoders'
// buffers come from the arenas too. Dropping a picture then leaves its memory
// with the process, and the resident set grows with the pace of stepping
// although the pictures held do not (bench_largeview: some 100 MB freed and
// kept at the peak).

// At the start, before any worker thread allocates: every block from
// kMappedFromBytes up mapped on its own, so that freeing it gives it back to
// the system at once, and a few arenas for all threads. With that nothing
// worth a malloc_trim() is left in the arenas. Does nothing while relief is
// off (setHeapReliefEnabled()).
void tuneHeapForPictures();

// A 1920 x 1080 picture is 8 MB, a progressive JPEG's coefficients tens of
// MB; the decoders' small buffers stay in the arenas, where they are made and
// freed fastest.
constexpr qint64 kMappedFromBytes = qint64(1) << 20;
// The read-ahead's workers share these for their small blocks only.
constexpr int kArenas = 4;

// On by default. Off, tuneHeapForPictures() leaves glibc's defaults: for
// measuring what it saves, in a process of its own.
void setHeapReliefEnabled(bool enabled);

// What the allocator holds now, summed over its arenas (mallinfo2).
struct HeapFigures
{
    qint64 inUse = 0; // allocated and not freed: in the arenas and mapped on their own
    qint64 mapped = 0; // of that, the blocks mapped on their own
    qint64 freeHeld = 0; // freed and kept in the arenas
};
HeapFigures heapFigures();

} // namespace vornet::imaging
