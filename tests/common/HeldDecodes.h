// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageLoader.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vornet::test {

// Counts the loader's decodings of each file, and holds the ones of chosen
// files that run on worker threads at their start until release(), so that a
// test knows a worker is in the middle of one. Installed for its lifetime;
// it must outlive every decoding that may see it (declare it before the view
// or the cache).
class HeldDecodes : public imaging::DecodeWatcher
{
public:
    HeldDecodes() { imaging::setDecodeWatcher(this); }
    ~HeldDecodes() override
    {
        release();
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mWaiting == 0; });
        imaging::setDecodeWatcher(nullptr);
    }
    HeldDecodes(const HeldDecodes &) = delete;
    HeldDecodes &operator=(const HeldDecodes &) = delete;

    // Decodings of path on worker threads wait until release().
    void hold(const QString &path)
    {
        const std::lock_guard lock(mMutex);
        mHeld.insert(path);
        mReleased = false;
    }
    // Every decoding on a worker thread waits until release().
    void holdAll()
    {
        const std::lock_guard lock(mMutex);
        mHoldAll = true;
        mReleased = false;
    }
    void release()
    {
        {
            const std::lock_guard lock(mMutex);
            mReleased = true;
            mHeld.clear();
            mHoldAll = false;
        }
        mChanged.notify_all();
    }

    int decodes(const QString &path) const
    {
        const std::lock_guard lock(mMutex);
        return mCounts.value(path);
    }
    // Of those, the ones on the application's own thread (the window's).
    int decodesHere(const QString &path) const
    {
        const std::lock_guard lock(mMutex);
        return mHereCounts.value(path);
    }
    int waiting() const
    {
        const std::lock_guard lock(mMutex);
        return mWaiting;
    }
    // Until count decodings are held at once; false when msecs ran out.
    bool waitUntilHolding(int count, int msecs = 20000)
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(
            lock, std::chrono::milliseconds(msecs), [this, count] { return mWaiting >= count; });
    }

    void decodeStarting(const QString &path) override
    {
        std::unique_lock lock(mMutex);
        ++mCounts[path];
        const bool onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        if (!onWorker)
            ++mHereCounts[path];
        if (!onWorker || mReleased || !(mHoldAll || mHeld.contains(path)))
            return;
        ++mWaiting;
        mChanged.notify_all();
        // Bounded, so that a failed test cannot hang its workers for ever.
        mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mReleased; });
        --mWaiting;
        mChanged.notify_all();
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    QHash<QString, int> mCounts;
    QHash<QString, int> mHereCounts;
    QSet<QString> mHeld;
    bool mHoldAll = false;
    bool mReleased = false;
    int mWaiting = 0;
};

} // namespace vornet::test
