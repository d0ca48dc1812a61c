// SPDX-License-Identifier: MIT
#include "PictureAnalysis.h"

#include "imaging/CaptureTimeCache.h"
#include "imaging/FocusPeaking.h"
#include "imaging/HandedOver.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace vornet::imaging::analysis {

namespace {

// Two are enough for a figure of four panes within a frame or two; the
// decodings of the pictures have the rest of the cores.
constexpr int kWorkers = 2;

QThreadPool &pool()
{
    static QThreadPool *const workers = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(kWorkers);
        made->setThreadPriority(QThread::LowPriority);
        return made;
    }();
    return *workers;
}

std::atomic<int> gRunning { 0 };

// Runs work on a worker and hands its result to done on receiver's thread,
// unless the handle was dropped meanwhile.
template <typename Result>
AnalysisHandle run(QObject *receiver, std::function<Result(const std::atomic<bool> &stop)> work,
    std::function<void(Result)> done)
{
    auto stop = std::make_shared<std::atomic<bool>>(false);
    ++gRunning;
    // The receiver is looked at on its own thread only: the worker posts to
    // the application object, which outlives every view.
    QPointer<QObject> target(receiver);
    QObject *const application = QCoreApplication::instance();
    pool().start(HandedOver([stop, target, application, work = std::move(work), done = std::move(done)]() mutable {
        Result result = work(*stop);
        if (!stop->load()) {
            // The captures cross to that thread through Qt's event queue.
            QMetaObject::invokeMethod(application,
                HandedOver([stop, target, done = std::move(done), result = std::move(result)]() mutable {
                    if (!stop->load() && target)
                        done(std::move(result));
                }),
                Qt::QueuedConnection);
        }
        --gRunning;
    }));
    return AnalysisHandle(stop);
}

} // namespace

AnalysisHandle sharpness(const QImage &picture, const QRectF &part, QObject *receiver,
    std::function<void(std::optional<Sharpness>)> done)
{
    return run<std::optional<Sharpness>>(
        receiver, [picture, part](const std::atomic<bool> &stop) { return sharpnessOf(picture, part, &stop); },
        std::move(done));
}

AnalysisHandle peaking(const QImage &picture, const QRect &source, QSize shown, QObject *receiver,
    std::function<void(QImage)> done)
{
    return run<QImage>(
        receiver,
        [picture, source, shown](const std::atomic<bool> &stop) {
            const QRect part = source & picture.rect();
            if (part.isEmpty() || shown.isEmpty() || stop.load())
                return QImage();
            QImage scaled = picture.copy(part);
            if (scaled.size() != shown)
                scaled = scaled.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return focusPeaking(scaled, {}, &stop);
        },
        std::move(done));
}

AnalysisHandle captureTimes(
    const QStringList &paths, QObject *receiver, std::function<void(QHash<QString, CaptureTime>)> done)
{
    CaptureTimeCache *const cache = &captureTimeCache();
    return run<QHash<QString, CaptureTime>>(
        receiver,
        [paths, cache](const std::atomic<bool> &stop) {
            QHash<QString, CaptureTime> times;
            for (const QString &path : paths) {
                if (stop.load())
                    break;
                if (const std::optional<CaptureTime> time = cache->obtain(path))
                    times.insert(path, *time);
            }
            return times;
        },
        std::move(done));
}

CaptureTimeCache &captureTimeCache()
{
    // Shared by every view and kept to the end: the workers may still use it
    // while the program ends.
    static CaptureTimeCache *const cache = new CaptureTimeCache;
    return *cache;
}

bool isIdle()
{
    return gRunning.load() == 0;
}

} // namespace vornet::imaging::analysis
