// SPDX-License-Identifier: MIT
#include "PreviewCache.h"

#include <QThread>

#include <chrono>
#include <vector>

namespace vornet::imaging {

PreviewCache::PreviewCache()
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
    }
    mPool.clear();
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
        if (mQueued.contains(job) || mRunning.contains(job))
            continue;
        mQueued.append(job);
        mPool.start([this, job] { decode(job); });
    }
}

std::optional<LoadResult> PreviewCache::lookup(const QString &path, QSize viewSize, qreal devicePixelRatio)
{
    if (path.isEmpty())
        return std::nullopt;
    const Job job { path, targetOf(viewSize, devicePixelRatio) };
    const std::optional<files::FileStamp> now = files::FileStamp::of(path);

    const std::lock_guard lock(mMutex);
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

bool PreviewCache::holds(const QString &path) const
{
    const std::lock_guard lock(mMutex);
    return indexOfLocked(path) >= 0;
}

bool PreviewCache::waitForIdle(int msecs)
{
    std::unique_lock lock(mMutex);
    return mIdle.wait_for(
        lock, std::chrono::milliseconds(msecs), [this] { return mQueued.isEmpty() && mRunning.isEmpty(); });
}

bool PreviewCache::wantedLocked(const Job &job) const
{
    return !mClosing && mWanted.contains(job);
}

void PreviewCache::finishLocked(const Job &job)
{
    mRunning.removeOne(job);
    if (mQueued.isEmpty() && mRunning.isEmpty())
        mIdle.notify_all();
}

qsizetype PreviewCache::indexOfLocked(const QString &path) const
{
    for (qsizetype i = 0; i < mEntries.size(); ++i) {
        if (mEntries.at(i).key.path == path)
            return i;
    }
    return -1;
}

void PreviewCache::decode(const Job &job)
{
    {
        const std::lock_guard lock(mMutex);
        mQueued.removeOne(job);
        if (!wantedLocked(job)) {
            finishLocked(job);
            return;
        }
        mRunning.append(job);
    }

    mDecodeSlots.acquire();
    // The wish may have moved on while this waited for a slot.
    bool wanted = false;
    {
        const std::lock_guard lock(mMutex);
        wanted = wantedLocked(job);
    }
    std::optional<files::FileStamp> before;
    LoadResult result;
    std::optional<files::FileStamp> after;
    if (wanted) {
        before = files::FileStamp::of(job.path);
        if (before) {
            // Waits for room in the decode budget while the job is wished
            // for, and gives way to the selected picture.
            result
                = loadImage(job.path, job.target.viewSize, job.target.devicePixelRatio, false, [this, job] {
                      const std::lock_guard lock(mMutex);
                      return wantedLocked(job);
                  });
            after = files::FileStamp::of(job.path);
        }
    }
    mDecodeSlots.release();

    const std::lock_guard lock(mMutex);
    // A file that changed under the decoder may have given a mixture of both.
    const bool keep = wanted && before && after && *before == *after && result.status == LoadStatus::Loaded
        && result.info.fileSize == before->size && !mClosing;
    if (keep) {
        const qsizetype kept = indexOfLocked(job.path);
        if (kept >= 0)
            mEntries.removeAt(kept);
        mEntries.prepend(Entry { job, *before, std::move(result) });
        while (mEntries.size() > MaxEntries)
            mEntries.removeLast();
    }
    finishLocked(job);
}

} // namespace vornet::imaging
