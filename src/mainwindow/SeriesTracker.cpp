// SPDX-License-Identifier: MIT
#include "SeriesTracker.h"

#include "imaging/CaptureTimeCache.h"

#include <vector>

namespace vornet {

QStringList SeriesTracker::unknownAround(const QStringList &paths, int index) const
{
    QStringList unknown;
    const int from = qMax(0, index - Reach);
    const int to = qMin(int(paths.size()) - 1, index + Reach);
    for (int i = from; i <= to; ++i) {
        if (!mTimes.contains(paths.at(i)) && !mNone.contains(paths.at(i)))
            unknown << paths.at(i);
    }
    return unknown;
}

void SeriesTracker::readAround(const QStringList &paths, int index)
{
    const QStringList unknown = unknownAround(paths, index);
    if (unknown.isEmpty())
        return;
    mReading = imaging::analysis::captureTimes(unknown, this, [this, unknown](QHash<QString, imaging::CaptureTime> times) {
        mReading.settle();
        for (const QString &path : unknown) {
            const auto found = times.constFind(path);
            if (found != times.cend())
                mTimes.insert(path, *found);
            else
                mNone.insert(path, true);
        }
        Q_EMIT timesKnown();
    });
}

void SeriesTracker::readAroundNow(const QStringList &paths, int index)
{
    imaging::CaptureTimeCache &cache = imaging::analysis::captureTimeCache();
    for (const QString &path : unknownAround(paths, index)) {
        if (const std::optional<imaging::CaptureTime> time = cache.obtain(path))
            mTimes.insert(path, *time);
        else
            mNone.insert(path, true);
    }
}

std::optional<imaging::CaptureTime> SeriesTracker::timeOf(const QString &path) const
{
    const auto found = mTimes.constFind(path);
    if (found == mTimes.cend())
        return std::nullopt;
    return *found;
}

imaging::SeriesPlace SeriesTracker::seriesOf(const QStringList &paths, int index) const
{
    if (index < 0 || index >= paths.size() || !mTimes.contains(paths.at(index)))
        return { index, 1, 1 };
    int first = index;
    while (first > 0 && index - first < Reach && mTimes.contains(paths.at(first - 1)))
        --first;
    int last = index;
    while (last + 1 < paths.size() && last - index < Reach && mTimes.contains(paths.at(last + 1)))
        ++last;
    std::vector<imaging::TimedPicture> timed;
    for (int i = first; i <= last; ++i)
        timed.push_back({ i, mTimes.value(paths.at(i)) });
    const std::vector<imaging::SeriesPlace> places = imaging::findSeries(timed);
    return places.at(size_t(index - first));
}

} // namespace vornet
