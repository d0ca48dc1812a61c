// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/CaptureTime.h"

#include <QtGlobal>

#include <optional>
#include <span>
#include <vector>

namespace vornet::imaging {

// Two pictures next to each other in the list belong to one series when
// their capture times lie at most this far apart, 2 s exactly included:
// whole-second times (camera RAW files, cameras that write no fraction) show
// a gap that is really a little over 1 s as 2 s whenever the clock's second
// turns over between the two shots, and such a burst must stay one series.
inline constexpr qint64 kSeriesGapMs = 2000;

// A picture of the list and its capture time, nothing when it has none
// (a file that could not be read: it belongs to no series).
struct TimedPicture
{
    qint32 index = 0; // its place in the list
    std::optional<CaptureTime> time;
};

// The series a picture belongs to: the list index of its first picture, how
// many pictures it has and which of them this one is, from 1 ("series 2 of
// 5" is place 2, count 5). A picture in no series is a series of one.
struct SeriesPlace
{
    qint32 first = 0;
    qint32 count = 1;
    qint32 place = 1;

    bool isSeries() const { return count > 1; }

    friend bool operator==(const SeriesPlace &, const SeriesPlace &) = default;
};

// The series of each picture given, in the same order: runs of pictures next
// to each other in the list (consecutive indexes, given in ascending order)
// whose capture times lie within kSeriesGapMs of the one before, whichever is
// earlier (two cameras' pictures sorted by name may step back a little). A
// picture without a time, or a gap in the indexes (a picture not given), ends
// a run. Times of any source are compared, so a picture that only has its
// modification time joins a series by it.
std::vector<SeriesPlace> findSeries(std::span<const TimedPicture> pictures);

} // namespace vornet::imaging
