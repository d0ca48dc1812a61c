// SPDX-License-Identifier: MIT
#include "PreviewCache.h"

#include "imaging/DecodeBudget.h"
#include "imaging/LoaderService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace vornet::imaging {

namespace {

using Clock = std::chrono::steady_clock;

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

struct Target
{
    QSize viewSize;
    qreal devicePixelRatio = 1;
    friend bool operator==(const Target &, const Target &) = default;
};

Target targetOf(QSize viewSize, qreal devicePixelRatio)
{
    return { viewSize, devicePixelRatio > 0 ? devicePixelRatio : 1 };
}

struct Job
{
    QString path;
    Target target;
    friend bool operator==(const Job &, const Job &) = default;
};

struct Entry
{
    Job key;
    files::FileStamp stamp;
    LoadResult result;
};

// One decoding, queued or under way.
struct Flight
{
    Flight(Job job, qint64 rank)
        : job(std::move(job))
        , rank(rank)
    { }
    const Job job;
    // Queued later is wanted later: wishes name the nearest first.
    const qint64 rank;
    // Set once, right after it was queued; guarded by the state's mutex.
    std::shared_ptr<Decoding> decoding;
    // Taken over by a view: wanted whatever the wish. Guarded likewise.
    bool followed = false;
};
using FlightPtr = std::shared_ptr<Flight>;

} // namespace

// Everything the workers share with the cache; it outlives the cache while
// any worker still runs for it.
struct PreviewCache::State
{
    State(int keep, Fit fit)
        : keep(qMax(1, keep))
        , fit(fit)
    { }

    std::optional<LoadResult> run(const FlightPtr &flight, Decoding &decoding);
    bool wantedLocked(const Flight &flight) const;
    void dropLocked(const FlightPtr &flight);
    void notePauseEndLocked();
    int depthLocked() const;
    int maxDepth() const;
    void keepLocked(Entry entry);
    qsizetype indexOfLocked(const QString &path) const;
    FlightPtr flightOfLocked(const QList<FlightPtr> &flights, const Job &job) const;

    // The standard ones rather than Qt's, so that a thread sanitizer sees
    // every lock and unlock.
    mutable std::mutex mutex;
    QList<Job> wanted;
    QList<FlightPtr> queued;
    QList<FlightPtr> running;
    // Work handed to the service whose worker has not yet returned from it.
    int inFlight = 0;
    // Most recently used first.
    QList<Entry> entries;
    const int keep;
    const Fit fit;
    bool closing = false;
    // The caller's pace and the workers' speed, the last few of each.
    std::optional<Clock::time_point> lastWish;
    QList<double> pauseMs;
    QList<double> decodeMs;
};

PreviewCache::PreviewCache(int keep, Fit fit)
    : mState(std::make_shared<State>(keep, fit))
{ }

PreviewCache::~PreviewCache()
{
    const std::lock_guard lock(mState->mutex);
    mState->closing = true;
    mState->wanted.clear();
    for (const FlightPtr &flight : QList<FlightPtr>(mState->queued))
        mState->dropLocked(flight);
    for (const FlightPtr &flight : std::as_const(mState->running))
        flight->decoding->stop();
}

void PreviewCache::prefetch(const QStringList &paths, QSize viewSize, qreal devicePixelRatio)
{
    const Target target = targetOf(viewSize, devicePixelRatio);
    // Stat outside the lock; the workers only ever hold it briefly as well.
    std::vector<std::optional<files::FileStamp>> stamps;
    stamps.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        stamps.push_back(files::FileStamp::of(path));

    State &state = *mState;
    const std::lock_guard lock(state.mutex);
    if (state.closing)
        return;
    state.lastWish = Clock::now();
    state.wanted.clear();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Job job { paths.at(i), target };
        if (!stamps[size_t(i)] || state.wanted.contains(job))
            continue;
        state.wanted.append(job);
        const qsizetype kept = state.indexOfLocked(job.path);
        if (kept >= 0) {
            if (state.entries.at(kept).key == job && state.entries.at(kept).stamp == *stamps[size_t(i)]) {
                state.entries.move(kept, 0);
                continue;
            }
            state.entries.removeAt(kept);
        }
        if (state.flightOfLocked(state.queued, job) || state.flightOfLocked(state.running, job))
            continue;
        auto flight = std::make_shared<Flight>(job, DecodeBudget::shared().nextRank());
        state.queued.append(flight);
        ++state.inFlight;
        // The worker takes the lock before it looks at the flight, so it
        // finds the decoding set.
        flight->decoding = LoaderService::shared().start(
            { job.path, job.target.viewSize, job.target.devicePixelRatio, state.fit },
            LoaderService::Lane::Ahead,
            [shared = mState, flight](Decoding &decoding) { return shared->run(flight, decoding); });
    }
    for (const FlightPtr &flight : QList<FlightPtr>(state.queued)) {
        if (!state.wantedLocked(*flight))
            state.dropLocked(flight);
    }
    for (const FlightPtr &flight : std::as_const(state.running)) {
        if (!state.wantedLocked(*flight))
            flight->decoding->stop();
    }
}

std::optional<LoadResult> PreviewCache::lookup(const QString &path, QSize viewSize, qreal devicePixelRatio)
{
    if (path.isEmpty())
        return std::nullopt;
    const Job job { path, targetOf(viewSize, devicePixelRatio) };
    const std::optional<files::FileStamp> now = files::FileStamp::of(path);

    State &state = *mState;
    const std::lock_guard lock(state.mutex);
    state.notePauseEndLocked();
    const qsizetype kept = state.indexOfLocked(path);
    if (kept < 0)
        return std::nullopt;
    if (!now || state.entries.at(kept).stamp != *now || !(state.entries.at(kept).key == job)) {
        state.entries.removeAt(kept);
        return std::nullopt;
    }
    state.entries.move(kept, 0);
    LoadResult result = state.entries.first().result;
    result.info.fileSize = now->size;
    return result;
}

std::unique_ptr<LoadJob> PreviewCache::takeOver(const QString &path, QSize viewSize, qreal devicePixelRatio)
{
    if (path.isEmpty())
        return nullptr;
    const Job job { path, targetOf(viewSize, devicePixelRatio) };
    std::shared_ptr<Decoding> decoding;
    {
        State &state = *mState;
        const std::lock_guard lock(state.mutex);
        if (const FlightPtr queued = state.flightOfLocked(state.queued, job)) {
            state.dropLocked(queued);
            return nullptr;
        }
        const FlightPtr flight = state.flightOfLocked(state.running, job);
        if (!flight)
            return nullptr;
        // Waiting for room, it would wait as read-ahead; the caller's own
        // decoding is a shown picture's and makes room.
        if (flight->decoding->waitsForRoom() && !flight->decoding->decodesPixels()) {
            flight->decoding->stop();
            return nullptr;
        }
        flight->followed = true;
        decoding = flight->decoding;
    }
    return LoaderService::shared().follow(std::move(decoding));
}

std::optional<LoadResult> PreviewCache::keptAtAnySize(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<files::FileStamp> now = files::FileStamp::of(path);
    const std::lock_guard lock(mState->mutex);
    const qsizetype kept = mState->indexOfLocked(path);
    if (!now || kept < 0 || mState->entries.at(kept).stamp != *now)
        return std::nullopt;
    LoadResult result = mState->entries.at(kept).result;
    result.info.fileSize = now->size;
    return result;
}

bool PreviewCache::holds(const QString &path) const
{
    const std::lock_guard lock(mState->mutex);
    return mState->indexOfLocked(path) >= 0;
}

bool PreviewCache::decoding(const QString &path) const
{
    const std::lock_guard lock(mState->mutex);
    return std::any_of(mState->running.cbegin(), mState->running.cend(), [&path](const FlightPtr &flight) {
        return flight->job.path == path && flight->decoding->decodesPixels()
            && !flight->decoding->isStopped();
    });
}

bool PreviewCache::isIdle() const
{
    const std::lock_guard lock(mState->mutex);
    return mState->inFlight == 0;
}

int PreviewCache::threadCount() const
{
    return LoaderService::shared().readAheadWorkers();
}

int PreviewCache::depth() const
{
    const std::lock_guard lock(mState->mutex);
    return mState->depthLocked();
}

int PreviewCache::maxDepth() const
{
    return mState->maxDepth();
}

int PreviewCache::State::maxDepth() const
{
    return qMax(MinDepth, LoaderService::shared().readAheadWorkers());
}

bool PreviewCache::State::wantedLocked(const Flight &flight) const
{
    return !closing && !flight.decoding->isStopped() && (flight.followed || wanted.contains(flight.job));
}

void PreviewCache::State::dropLocked(const FlightPtr &flight)
{
    flight->decoding->stop();
    // One the pool has begun ends on its own once it sees the stop.
    if (LoaderService::shared().takeBack(flight->decoding))
        --inFlight;
    queued.removeOne(flight);
}

void PreviewCache::State::notePauseEndLocked()
{
    if (!lastWish)
        return;
    remember(pauseMs, std::chrono::duration<double, std::milli>(Clock::now() - *lastWish).count());
    lastWish.reset();
}

int PreviewCache::State::depthLocked() const
{
    if (pauseMs.isEmpty() || decodeMs.isEmpty())
        return MinDepth;
    // While the pauses are shorter than a decoding, as many decodings run at
    // once as pauses fall within one, and one more that starts as the next
    // step is taken.
    const double steps = medianOf(decodeMs) / qMax(1.0, medianOf(pauseMs));
    const int depth = int(std::min(std::ceil(steps), double(maxDepth()))) + 1;
    return qBound(MinDepth, depth, maxDepth());
}

void PreviewCache::State::keepLocked(Entry entry)
{
    const qsizetype kept = indexOfLocked(entry.key.path);
    if (kept >= 0)
        entries.removeAt(kept);
    entries.prepend(std::move(entry));
    // Never fewer than the wish: read ahead at a depth above what is kept, the
    // first pictures decoded would otherwise go before they are asked for.
    const qsizetype capacity = qMax<qsizetype>(keep, wanted.size());
    while (entries.size() > capacity) {
        qsizetype victim = entries.size() - 1;
        while (victim > 0 && wanted.contains(entries.at(victim).key))
            --victim;
        entries.removeAt(victim > 0 ? victim : entries.size() - 1);
    }
}

qsizetype PreviewCache::State::indexOfLocked(const QString &path) const
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).key.path == path)
            return i;
    }
    return -1;
}

FlightPtr PreviewCache::State::flightOfLocked(const QList<FlightPtr> &flights, const Job &job) const
{
    // A stopped one is on its way out and stands for nothing.
    for (const FlightPtr &flight : flights) {
        if (flight->job == job && !flight->decoding->isStopped())
            return flight;
    }
    return nullptr;
}

std::optional<LoadResult> PreviewCache::State::run(const FlightPtr &flight, Decoding &decoding)
{
    {
        const std::lock_guard lock(mutex);
        queued.removeOne(flight);
        if (!wantedLocked(*flight)) {
            --inFlight;
            return std::nullopt;
        }
        running.append(flight);
    }

    const Job &job = flight->job;
    const std::optional<files::FileStamp> before = files::FileStamp::of(job.path);
    LoadResult result;
    std::optional<files::FileStamp> after;
    const Clock::time_point started = Clock::now();
    if (before) {
        // Waits for room in the decode budget while the job is wished for,
        // and gives way to a shown picture.
        const DecodeControl control
            = decoding.control(DecodeControl::Claim::ReadAhead, flight->rank, [this, flight, &decoding] {
                  // Asked only while the claim cannot go.
                  decoding.noteWaitingForRoom();
                  const std::lock_guard lock(mutex);
                  return wantedLocked(*flight);
              });
        const std::unique_ptr<DecodeBudget::Expectation> expected
            = DecodeBudget::shared().expectReadAhead(flight->rank);
        // Its progress is heard only by a view that took it over.
        result = loadImage(job.path, job.target.viewSize, job.target.devicePixelRatio,
            decoding.progressReports(), &control, fit);
        after = files::FileStamp::of(job.path);
    }
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    // A file that changed under the decoder may have given a mixture of both.
    const bool trusted = before && after && *before == *after && result.status != LoadStatus::Stopped
        && result.info.fileSize == before->size;

    const std::lock_guard lock(mutex);
    if (trusted && result.status == LoadStatus::Loaded) {
        remember(decodeMs, elapsedMs);
        if (wantedLocked(*flight))
            keepLocked(Entry { job, *before, result });
    }
    running.removeOne(flight);
    --inFlight;
    if (!trusted)
        return std::nullopt;
    return result;
}

} // namespace vornet::imaging
