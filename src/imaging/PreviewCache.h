// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileStamp.h"
#include "imaging/ImageLoader.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class QRunnable;

namespace vornet::imaging {

// Decodes the pictures a view will most likely be asked for next on worker
// threads, and keeps the last few previews so that asking for one of them
// needs no decoding at all.
//
// A preview is handed out only while it still describes the file: the same
// path, the same file (device and inode), length, modification and change
// times, checked with a fresh stat when it is asked for, and the same target
// size. A preview whose file changed while it was being decoded is thrown
// away. Only pictures that decoded cleanly are kept: a damaged file is left to
// the caller's own decoding, which reports it, unless the caller takes that
// decoding over while it runs (takeOver()).
//
// How far ahead it decodes follows the caller's pace, the pause between a
// wish (made once a picture shows) and the next lookup (the user's next
// step): while those pauses are shorter than a decoding takes, more of the
// wished-for pictures are worth decoding at once, up to one a worker (the
// cores less one); all of them within the process's DecodeBudget. The time
// the caller then spends waiting for a picture is no part of the pace: the
// wait is what a deeper read-ahead shortens.
//
// Workers call loadImage() without progress reports and touch nothing but
// this object; every public function is for the owner's thread and never
// waits for a decoding to end, except takeOver(), waitForIdle() and the
// destructor.
class PreviewCache
{
public:
    // Kept at least, however few are wished for.
    static constexpr int MaxEntries = 8;
    // How many of the wished-for pictures are decoded when the pace is slow
    // or not known yet.
    static constexpr int MinDepth = 2;

    // Keeps at least keep previews (MaxEntries for a small view; a view
    // whose pictures are large keeps fewer).
    // keep: how many decoded pictures are kept at least; fit: how they are
    // fitted into the view sizes asked for.
    explicit PreviewCache(int keep = MaxEntries, Fit fit = Fit::Stretch);
    // Drops the work not yet started, stops the decodings under way and
    // waits until they have.
    ~PreviewCache();
    PreviewCache(const PreviewCache &) = delete;
    PreviewCache &operator=(const PreviewCache &) = delete;

    // The pictures wanted next, most likely first, decoded to fit viewSize
    // at devicePixelRatio, as many at once as there are workers (name
    // depth() of them to follow the caller's pace). Replaces the previous
    // wish at once: work queued for a picture no longer wished for is taken
    // back from the pool, and a decoding of one under way is stopped at its
    // next read and its result thrown away. Pictures already kept (and still
    // current) or on their way are not queued again.
    void prefetch(const QStringList &paths, QSize viewSize, qreal devicePixelRatio);

    // The kept preview of path, when it was decoded for this target and the
    // file is still the one it was decoded from: status Loaded, the picture,
    // the header's width and height and the file's length now. Nothing
    // otherwise, and a preview found stale is forgotten. The first lookup
    // after a prefetch() ends a pause of the caller's pace.
    std::optional<LoadResult> lookup(const QString &path, QSize viewSize, qreal devicePixelRatio);

    // The picture asked for while a worker decodes it for this target: the
    // caller follows that decoding instead of starting another. Its progress
    // goes to the global progress callback (the share the worker has
    // consumed, repeated every few milliseconds while it stands still, so
    // that a callback that runs the caller's events keeps running them), and
    // the result comes the moment the worker is done, whatever its status;
    // a decoding that reported anything ends with one report of 100. When
    // the callback asks to stop, the worker is stopped too and the result is
    // Stopped.
    //
    // Nothing when no worker is at it: work still queued or waiting for
    // room is dropped, and the caller decodes it itself. A worker still
    // reading the header is followed. Nothing either when
    // the worker's result cannot stand for a decoding of the file (the file
    // changed meanwhile, or the worker was stopped).
    //
    // The callback may run anything, the destruction of this cache included;
    // nothing of this object is used once it has been called.
    std::optional<LoadResult> takeOver(const QString &path, QSize viewSize, qreal devicePixelRatio);

    // Whether a preview of path is kept, current or not.
    bool holds(const QString &path) const;
    // Whether a worker is decoding path now (has its room, reads the pixels).
    bool decoding(const QString &path) const;
    // Waits until no work is queued or under way; false when msecs ran out.
    bool waitForIdle(int msecs);

    int threadCount() const { return mPool.maxThreadCount(); }
    // How many pictures ahead are worth wishing for at the pace of the last
    // few steps: MinDepth while the pauses are longer than a decoding takes,
    // more while they are shorter, up to maxDepth().
    int depth() const;
    int maxDepth() const;

private:
    using Clock = std::chrono::steady_clock;

    struct Target
    {
        QSize viewSize;
        qreal devicePixelRatio = 1;
        friend bool operator==(const Target &, const Target &) = default;
    };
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
    // One decoding, queued or under way. Shared with whoever takes it over,
    // who may outlive this cache.
    struct Flight
    {
        Flight(Job job, qint64 rank)
            : job(std::move(job))
            , rank(rank)
        { }
        const Job job;
        // Queued later is wanted later: wishes name the nearest first.
        const qint64 rank;
        std::atomic<bool> stop { false };
        std::atomic<qint32> progress { -1 };
        std::atomic<bool> decoding { false };
        // Its claim could not go at once: it waits for room in the budget.
        std::atomic<bool> waitingForRoom { false };
        // Guarded by the cache's mutex. The pool's runnable while it is ours
        // to take back: from queuing until it starts.
        QRunnable *runnable = nullptr;
        bool followed = false;
        // Guarded by doneMutex.
        std::mutex doneMutex;
        std::condition_variable doneChanged;
        bool done = false;
        // The result stands for a decoding of the file as it is.
        bool trusted = false;
        LoadResult result;
    };
    using FlightPtr = std::shared_ptr<Flight>;

    static Target targetOf(QSize viewSize, qreal devicePixelRatio);
    static std::optional<LoadResult> follow(const FlightPtr &flight);
    static void markDone(Flight &flight, bool trusted, LoadResult result);
    void run(const FlightPtr &flight);
    bool wantedLocked(const Flight &flight) const;
    void dropLocked(const FlightPtr &flight);
    void finishLocked(const FlightPtr &flight);
    void notePauseEndLocked();
    void noteDecodeLocked(double milliseconds);
    int depthLocked() const;
    void keepLocked(Entry entry);
    qsizetype indexOfLocked(const QString &path) const;
    FlightPtr flightOfLocked(const QList<FlightPtr> &flights, const Job &job) const;

    // The standard ones rather than Qt's, so that a thread sanitizer sees
    // every lock and unlock (Qt's wait condition unlocks inside the library).
    mutable std::mutex mMutex;
    std::condition_variable mIdle;
    QList<Job> mWanted;
    QList<FlightPtr> mQueued;
    QList<FlightPtr> mRunning;
    // Most recently used first.
    QList<Entry> mEntries;
    const int mKeep;
    const Fit mFit;
    bool mClosing = false;
    // The caller's pace and the workers' speed, the last few of each.
    std::optional<Clock::time_point> mLastWish;
    QList<double> mPauseMs;
    QList<double> mDecodeMs;
    QThreadPool mPool;
};

} // namespace vornet::imaging
