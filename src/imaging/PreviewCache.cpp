// SPDX-License-Identifier: MIT
#include "PreviewCache.h"

#include "imaging/DecodeBudget.h"
#include "imaging/HandedOver.h"

#include <QRunnable>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vornet::imaging {

namespace {

// How often a follower hears the progress of a decoding it took over while
// the worker has not moved on.
constexpr std::chrono::milliseconds kFollowTick { 15 };
// The pace is judged by the last few pauses and decodings, so that one long
// look at a picture does not undo the depth a quick run of steps built up.
constexpr qsizetype kPaceSamples = 5;

double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

void remember(QList<double> &samples, double value)
{
    samples.append(value);
    while (samples.size() > kPaceSamples)
        samples.removeFirst();
}

} // namespace

PreviewCache::PreviewCache(int keep, Fit fit)
    : mKeep(qMax(1, keep))
    , mFit(fit)
{
    // One core stays free for the window's own decoding of the selected picture.
    mPool.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

PreviewCache::~PreviewCache()
{
    {
        const std::lock_guard lock(mMutex);
        mClosing = true;
        mWanted.clear();
        for (const FlightPtr &flight : QList<FlightPtr>(mQueued))
            dropLocked(flight);
        for (const FlightPtr &flight : std::as_const(mRunning))
            flight->stop = true;
    }
    // The jobs refer to this object; none may outlive it.
    mPool.waitForDone();
}

PreviewCache::Target PreviewCache::targetOf(QSize viewSize, qreal devicePixelRatio)
{
    return { viewSize, devicePixelRatio > 0 ? devicePixelRatio : 1 };
}

void PreviewCache::prefetch(const QStringList &paths, QSize viewSize, qreal devicePixelRatio)
{
    const Target target = targetOf(viewSize, devicePixelRatio);
    // Stat outside the lock; the workers only ever hold it briefly as well.
    std::vector<std::optional<files::FileStamp>> stamps;
    stamps.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        stamps.push_back(files::FileStamp::of(path));

    const std::lock_guard lock(mMutex);
    if (mClosing)
        return;
    mLastWish = Clock::now();
    mWanted.clear();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Job job { paths.at(i), target };
        if (!stamps[size_t(i)] || mWanted.contains(job))
            continue;
        mWanted.append(job);
        const qsizetype kept = indexOfLocked(job.path);
        if (kept >= 0) {
            if (mEntries.at(kept).key == job && mEntries.at(kept).stamp == *stamps[size_t(i)]) {
                mEntries.move(kept, 0);
                continue;
            }
            mEntries.removeAt(kept);
        }
        if (flightOfLocked(mQueued, job) || flightOfLocked(mRunning, job))
            continue;
        auto flight = std::make_shared<Flight>(job, DecodeBudget::shared().nextRank());
        // Kept, so that the pool can be asked for it back while it waits.
        flight->runnable = QRunnable::create(HandedOver([this, flight] { run(flight); }));
        mQueued.append(flight);
        mPool.start(flight->runnable);
    }
    for (const FlightPtr &flight : QList<FlightPtr>(mQueued)) {
        if (!wantedLocked(*flight))
            dropLocked(flight);
    }
    for (const FlightPtr &flight : std::as_const(mRunning)) {
        if (!wantedLocked(*flight))
            flight->stop = true;
    }
}

std::optional<LoadResult> PreviewCache::lookup(const QString &path, QSize viewSize, qreal devicePixelRatio)
{
    if (path.isEmpty())
        return std::nullopt;
    const Job job { path, targetOf(viewSize, devicePixelRatio) };
    const std::optional<files::FileStamp> now = files::FileStamp::of(path);

    const std::lock_guard lock(mMutex);
    notePauseEndLocked();
    const qsizetype kept = indexOfLocked(path);
    if (kept < 0)
        return std::nullopt;
    if (!now || mEntries.at(kept).stamp != *now || !(mEntries.at(kept).key == job)) {
        mEntries.removeAt(kept);
        return std::nullopt;
    }
    mEntries.move(kept, 0);
    LoadResult result = mEntries.first().result;
    result.info.fileSize = now->size;
    return result;
}

std::optional<LoadResult> PreviewCache::takeOver(const QString &path, QSize viewSize, qreal devicePixelRatio)
{
    if (path.isEmpty())
        return std::nullopt;
    const Job job { path, targetOf(viewSize, devicePixelRatio) };
    FlightPtr flight;
    {
        const std::lock_guard lock(mMutex);
        if (const FlightPtr queued = flightOfLocked(mQueued, job)) {
            dropLocked(queued);
            return std::nullopt;
        }
        flight = flightOfLocked(mRunning, job);
        if (!flight)
            return std::nullopt;
        // Waiting for room, it would wait as read-ahead; the caller's own
        // decoding is the selected picture's and makes room.
        if (flight->waitingForRoom && !flight->decoding) {
            flight->stop = true;
            return std::nullopt;
        }
        flight->followed = true;
    }
    return follow(flight);
}

std::optional<LoadResult> PreviewCache::follow(const FlightPtr &flight)
{
    const ProgressCallback callback = progressCallback();
    bool reported = false;
    bool stopped = false;
    const auto done = [&flight] { return flight->done; };
    for (;;) {
        {
            const std::lock_guard lock(flight->doneMutex);
            if (flight->done)
                break;
        }
        if (callback && !stopped) {
            reported = true;
            if (!callback(qBound(0, flight->progress.load(), 99))) {
                stopped = true;
                flight->stop = true;
            }
        }
        std::unique_lock lock(flight->doneMutex);
        if (flight->doneChanged.wait_for(lock, kFollowTick, done))
            break;
    }

    LoadResult result;
    bool trusted = false;
    {
        const std::lock_guard lock(flight->doneMutex);
        result = flight->result;
        trusted = flight->trusted;
    }
    if (reported)
        callback(100);
    // As a decoding of its own would say, also when the worker was through.
    if (stopped) {
        result.status = LoadStatus::Stopped;
        return result;
    }
    if (!trusted)
        return std::nullopt;
    return result;
}

void PreviewCache::markDone(Flight &flight, bool trusted, LoadResult result)
{
    {
        const std::lock_guard lock(flight.doneMutex);
        flight.done = true;
        flight.trusted = trusted;
        flight.result = std::move(result);
    }
    flight.doneChanged.notify_all();
}

bool PreviewCache::holds(const QString &path) const
{
    const std::lock_guard lock(mMutex);
    return indexOfLocked(path) >= 0;
}

bool PreviewCache::decoding(const QString &path) const
{
    const std::lock_guard lock(mMutex);
    return std::any_of(mRunning.cbegin(), mRunning.cend(), [&path](const FlightPtr &flight) {
        return flight->job.path == path && flight->decoding && !flight->stop;
    });
}

bool PreviewCache::waitForIdle(int msecs)
{
    std::unique_lock lock(mMutex);
    return mIdle.wait_for(
        lock, std::chrono::milliseconds(msecs), [this] { return mQueued.isEmpty() && mRunning.isEmpty(); });
}

int PreviewCache::depth() const
{
    const std::lock_guard lock(mMutex);
    return depthLocked();
}

int PreviewCache::maxDepth() const
{
    return qMax(MinDepth, mPool.maxThreadCount());
}

bool PreviewCache::wantedLocked(const Flight &flight) const
{
    return !mClosing && !flight.stop && (flight.followed || mWanted.contains(flight.job));
}

void PreviewCache::dropLocked(const FlightPtr &flight)
{
    flight->stop = true;
    // A runnable the pool has begun is no longer ours: it ends on its own
    // once it sees the stop, and the pool deletes it.
    if (flight->runnable && mPool.tryTake(flight->runnable)) {
        delete flight->runnable;
        markDone(*flight, false, {});
    }
    flight->runnable = nullptr;
    mQueued.removeOne(flight);
    finishLocked(nullptr);
}

void PreviewCache::finishLocked(const FlightPtr &flight)
{
    if (flight)
        mRunning.removeOne(flight);
    if (mQueued.isEmpty() && mRunning.isEmpty())
        mIdle.notify_all();
}

void PreviewCache::notePauseEndLocked()
{
    if (!mLastWish)
        return;
    remember(mPauseMs, std::chrono::duration<double, std::milli>(Clock::now() - *mLastWish).count());
    mLastWish.reset();
}

void PreviewCache::noteDecodeLocked(double milliseconds)
{
    remember(mDecodeMs, milliseconds);
}

int PreviewCache::depthLocked() const
{
    if (mPauseMs.isEmpty() || mDecodeMs.isEmpty())
        return MinDepth;
    // While the pauses are shorter than a decoding, as many decodings run at
    // once as pauses fall within one, and one more that starts as the next
    // step is taken.
    const double steps = medianOf(mDecodeMs) / qMax(1.0, medianOf(mPauseMs));
    const int depth = int(std::min(std::ceil(steps), double(maxDepth()))) + 1;
    return qBound(MinDepth, depth, maxDepth());
}

void PreviewCache::keepLocked(Entry entry)
{
    const qsizetype kept = indexOfLocked(entry.key.path);
    if (kept >= 0)
        mEntries.removeAt(kept);
    mEntries.prepend(std::move(entry));
    // Never fewer than the wish: read ahead at a depth above what is kept, the
    // first pictures decoded would otherwise go before they are asked for.
    const qsizetype capacity = qMax<qsizetype>(mKeep, mWanted.size());
    while (mEntries.size() > capacity) {
        qsizetype victim = mEntries.size() - 1;
        while (victim > 0 && mWanted.contains(mEntries.at(victim).key))
            --victim;
        mEntries.removeAt(victim > 0 ? victim : mEntries.size() - 1);
    }
}

qsizetype PreviewCache::indexOfLocked(const QString &path) const
{
    for (qsizetype i = 0; i < mEntries.size(); ++i) {
        if (mEntries.at(i).key.path == path)
            return i;
    }
    return -1;
}

PreviewCache::FlightPtr PreviewCache::flightOfLocked(const QList<FlightPtr> &flights, const Job &job) const
{
    // A stopped one is on its way out and stands for nothing.
    for (const FlightPtr &flight : flights) {
        if (flight->job == job && !flight->stop)
            return flight;
    }
    return nullptr;
}

void PreviewCache::run(const FlightPtr &flight)
{
    {
        const std::lock_guard lock(mMutex);
        flight->runnable = nullptr;
        mQueued.removeOne(flight);
        if (!wantedLocked(*flight)) {
            finishLocked(nullptr);
            markDone(*flight, false, {});
            return;
        }
        mRunning.append(flight);
    }

    const Job &job = flight->job;
    const std::optional<files::FileStamp> before = files::FileStamp::of(job.path);
    LoadResult result;
    std::optional<files::FileStamp> after;
    const Clock::time_point started = Clock::now();
    if (before) {
        const WorkerDecoding worker {
            // Waits for room in the decode budget while the job is wished
            // for, and gives way to the selected picture.
            [this, flight] {
                // Asked only while the claim cannot go.
                flight->waitingForRoom = true;
                const std::lock_guard lock(mMutex);
                return wantedLocked(*flight);
            },
            &flight->stop,
            &flight->progress,
            &flight->decoding,
            flight->rank,
        };
        const std::unique_ptr<DecodeBudget::Expectation> expected
            = DecodeBudget::shared().expectReadAhead(flight->rank);
        result = loadImage(job.path, job.target.viewSize, job.target.devicePixelRatio, false, &worker, mFit);
        after = files::FileStamp::of(job.path);
    }
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    // A file that changed under the decoder may have given a mixture of both.
    const bool trusted = before && after && *before == *after && result.status != LoadStatus::Stopped
        && result.info.fileSize == before->size;

    {
        const std::lock_guard lock(mMutex);
        if (trusted && result.status == LoadStatus::Loaded) {
            noteDecodeLocked(elapsedMs);
            if (wantedLocked(*flight))
                keepLocked(Entry { job, *before, result });
        }
        finishLocked(flight);
    }
    markDone(*flight, trusted, std::move(result));
}

} // namespace vornet::imaging
