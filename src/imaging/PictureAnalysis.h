// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/CaptureTime.h"
#include "imaging/Sharpness.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vornet::imaging {

class CaptureTimeCache;

// One piece of work on the analysis workers, for the view that asked: its
// result comes back by queued call on the view's thread, unless the handle
// was dropped (or cancel()ed) first, in which case the work stops at its next
// check and its result goes nowhere.
class AnalysisHandle
{
public:
    AnalysisHandle() = default;
    explicit AnalysisHandle(std::shared_ptr<std::atomic<bool>> stop)
        : mStop(std::move(stop))
    { }
    AnalysisHandle(AnalysisHandle &&) = default;
    AnalysisHandle &operator=(AnalysisHandle &&other) noexcept
    {
        cancel();
        mStop = std::move(other.mStop);
        return *this;
    }
    AnalysisHandle(const AnalysisHandle &) = delete;
    AnalysisHandle &operator=(const AnalysisHandle &) = delete;
    ~AnalysisHandle() { cancel(); }

    void cancel()
    {
        if (mStop)
            mStop->store(true);
        mStop.reset();
    }
    bool isActive() const { return mStop && !mStop->load(); }
    // Its result was delivered: the handle stays, inactive.
    void settle() { mStop.reset(); }

private:
    std::shared_ptr<std::atomic<bool>> mStop;
};

// The sharpness figure and the focus-peaking overlay of pictures a view
// already holds, worked out on low-priority worker threads of their own, so
// that a picture shows first and its figure and marks follow when ready. The
// picture is only read there (QImage is shared, never copied for it); no
// file is opened. Every function is for the view's thread.
namespace analysis {

// The figure of part of picture (Sharpness.h), then done(figure) on
// receiver's thread.
AnalysisHandle sharpness(const QImage &picture, const QRectF &part, QObject *receiver,
    std::function<void(std::optional<Sharpness>)> done);

// The peaking marks of the part source of picture (in its pixels) as drawn
// at shown device pixels: the part is scaled to that size first, then
// focusPeaking(). done(overlay), a null image when it could not be made.
AnalysisHandle peaking(const QImage &picture, const QRect &source, QSize shown, QObject *receiver,
    std::function<void(QImage)> done);

// The capture times of the picture files paths, read on a worker through
// the process's one CaptureTimeCache, so that a file read once is not read
// again while it stays as it was; done(times) with a time for every path
// that has one.
AnalysisHandle captureTimes(
    const QStringList &paths, QObject *receiver, std::function<void(QHash<QString, CaptureTime>)> done);

// That one cache, for a caller that reads a few times on its own thread.
CaptureTimeCache &captureTimeCache();

// Every analysis handed out so far has returned (tests and benchmarks).
bool isIdle();

} // namespace analysis

} // namespace vornet::imaging
