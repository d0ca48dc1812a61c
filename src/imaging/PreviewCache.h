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

#include <condition_variable>
#include <mutex>
#include <optional>
#include <semaphore>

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
// the caller's own decoding, which reports it.
//
// Workers call loadImage() without progress reports and touch nothing but
// this object; every public function is for the owner's thread and never
// waits for a decoding to end (except waitForIdle() and the destructor).
class PreviewCache
{
public:
    static constexpr int MaxEntries = 8;
    // The decode budget bounds the memory; this bounds the cores read-ahead
    // takes from the rest of the desktop.
    static constexpr int MaxConcurrentDecodes = 2;

    PreviewCache();
    // Drops the work not yet started and waits for the decodings under way.
    ~PreviewCache();
    PreviewCache(const PreviewCache &) = delete;
    PreviewCache &operator=(const PreviewCache &) = delete;

    // The pictures wanted next, decoded to fit viewSize at devicePixelRatio.
    // Replaces the previous wish: work queued for a picture no longer wished
    // for is dropped when its turn comes, before it reads anything. Pictures
    // already kept (and still current) or on their way are not queued again.
    void prefetch(const QStringList &paths, QSize viewSize, qreal devicePixelRatio);

    // The kept preview of path, when it was decoded for this target and the
    // file is still the one it was decoded from: status Loaded, the picture,
    // the header's width and height and the file's length now. Nothing
    // otherwise, and a preview found stale is forgotten.
    std::optional<LoadResult> lookup(const QString &path, QSize viewSize, qreal devicePixelRatio);

    // Whether a preview of path is kept, current or not.
    bool holds(const QString &path) const;
    // Waits until no work is queued or under way; false when msecs ran out.
    bool waitForIdle(int msecs);

    int threadCount() const { return mPool.maxThreadCount(); }

private:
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

    static Target targetOf(QSize viewSize, qreal devicePixelRatio);
    void decode(const Job &job);
    bool wantedLocked(const Job &job) const;
    void finishLocked(const Job &job);
    qsizetype indexOfLocked(const QString &path) const;

    // The standard ones rather than Qt's, so that a thread sanitizer sees
    // every lock and unlock (Qt's wait condition unlocks inside the library).
    mutable std::mutex mMutex;
    std::condition_variable mIdle;
    QList<Job> mWanted;
    QList<Job> mQueued;
    QList<Job> mRunning;
    // Most recently used first.
    QList<Entry> mEntries;
    bool mClosing = false;
    std::counting_semaphore<MaxConcurrentDecodes> mDecodeSlots { MaxConcurrentDecodes };
    QThreadPool mPool;
};

} // namespace vornet::imaging
