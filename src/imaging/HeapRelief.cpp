// SPDX-License-Identifier: MIT
#include "HeapRelief.h"

#include <atomic>

#include <malloc.h>

namespace vornet::imaging {

namespace {

std::atomic<bool> gEnabled { true };

} // namespace

void setHeapReliefEnabled(bool enabled)
{
    gEnabled = enabled;
}

void tuneHeapForPictures()
{
    if (!gEnabled)
        return;
    // A threshold set by hand stays where it is set. A refusal leaves glibc's
    // own behaviour, which only keeps more memory.
    mallopt(M_MMAP_THRESHOLD, int(kMappedFromBytes));
    mallopt(M_ARENA_MAX, kArenas);
}

HeapFigures heapFigures()
{
    const struct mallinfo2 info = mallinfo2();
    HeapFigures figures;
    figures.mapped = qint64(info.hblkhd);
    figures.inUse = qint64(info.uordblks) + figures.mapped;
    figures.freeHeld = qint64(info.fordblks);
    return figures;
}

} // namespace vornet::imaging
