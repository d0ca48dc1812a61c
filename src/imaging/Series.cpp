// SPDX-License-Identifier: MIT
#include "Series.h"

namespace vornet::imaging {

namespace {

bool continues(const TimedPicture &before, const TimedPicture &next)
{
    if (!before.time || !next.time || qint64(next.index) != qint64(before.index) + 1)
        return false;
    return qAbs(next.time->wallClockMs - before.time->wallClockMs) <= kSeriesGapMs;
}

} // namespace

std::vector<SeriesPlace> findSeries(std::span<const TimedPicture> pictures)
{
    std::vector<SeriesPlace> places(pictures.size());
    size_t start = 0;
    while (start < pictures.size()) {
        size_t end = start + 1;
        while (end < pictures.size() && continues(pictures[end - 1], pictures[end]))
            ++end;
        const qint32 count = qint32(end - start);
        for (size_t i = start; i < end; ++i)
            places[i] = { pictures[start].index, count, qint32(i - start) + 1 };
        start = end;
    }
    return places;
}

} // namespace vornet::imaging
