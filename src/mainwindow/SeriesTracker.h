// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/CaptureTime.h"
#include "imaging/PictureAnalysis.h"
#include "imaging/Series.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vornet {

// The capture times of the pictures around the one a view shows, read on a
// worker as the view reaches them (never on the window's thread, never
// holding up a step), and the series they make. A file read once is not read
// again while it stays as it was (imaging::CaptureTimeCache).
class SeriesTracker : public QObject
{
    Q_OBJECT

public:
    // How far either way from the picture shown the times are read: a
    // series longer than that is told as far as it was read.
    static constexpr int Reach = 48;

    // Asks for the times of the pictures of paths (the list, in its order)
    // within Reach of index; timesKnown() once they are read.
    void readAround(const QStringList &paths, int index);
    // Reads them on this thread, for B, which waits for the series anyway.
    void readAroundNow(const QStringList &paths, int index);

    std::optional<imaging::CaptureTime> timeOf(const QString &path) const;
    // The series of the picture at index of paths, as far as the times are
    // known: a neighbour whose time is not known yet ends it.
    imaging::SeriesPlace seriesOf(const QStringList &paths, int index) const;
    // Every time asked for has been read.
    bool isIdle() const { return !mReading.isActive(); }

Q_SIGNALS:
    void timesKnown();

private:
    QStringList unknownAround(const QStringList &paths, int index) const;

    QHash<QString, imaging::CaptureTime> mTimes;
    // Paths that were read and told nothing (no file any more).
    QHash<QString, bool> mNone;
    imaging::AnalysisHandle mReading;
};

} // namespace vornet
