// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/LoaderService.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vornet::test {

// Counts the loader service's decodings of each file, and holds chosen ones
// at the start of their pixels until release(), so that a test knows a
// worker is in the middle of one: read-ahead decodings (and the large
// view's sharp picture) of the files named by hold() or all of them after
// holdAll(), and the decodings of shown pictures of the files named by
// holdShown(). Installed in the service for its lifetime; a worker that saw
// it keeps its state until it is through.
class HeldDecodes
{
public:
    HeldDecodes() { imaging::LoaderService::shared().setDecodeGate(mGate); }
    ~HeldDecodes()
    {
        release();
        imaging::LoaderService::shared().setDecodeGate(nullptr);
    }
    HeldDecodes(const HeldDecodes &) = delete;
    HeldDecodes &operator=(const HeldDecodes &) = delete;

    // Read-ahead decodings of path wait until release().
    void hold(const QString &path)
    {
        mGate->change([&] { mGate->held.insert(path); });
    }
    // Every read-ahead decoding waits until release().
    void holdAll()
    {
        mGate->change([&] { mGate->holdAll = true; });
    }
    // Decodings of path as a shown picture wait until release().
    void holdShown(const QString &path)
    {
        mGate->change([&] { mGate->heldShown.insert(path); });
    }
    void release()
    {
        {
            const std::lock_guard lock(mGate->mutex);
            mGate->released = true;
            mGate->held.clear();
            mGate->heldShown.clear();
            mGate->holdAll = false;
        }
        mGate->changed.notify_all();
    }

    // How many decodings of path began on their pixels.
    int decodes(const QString &path) const
    {
        const std::lock_guard lock(mGate->mutex);
        return mGate->counts.value(path);
    }
    // Of those, the ones of a shown picture (not read ahead, nor the large
    // view's sharp picture).
    int shownDecodes(const QString &path) const
    {
        const std::lock_guard lock(mGate->mutex);
        return mGate->shownCounts.value(path);
    }
    int waiting() const
    {
        const std::lock_guard lock(mGate->mutex);
        return mGate->waiting;
    }
    // Until count decodings are held at once; false when msecs ran out.
    bool waitUntilHolding(int count, int msecs = 20000)
    {
        std::unique_lock lock(mGate->mutex);
        return mGate->changed.wait_for(
            lock, std::chrono::milliseconds(msecs), [this, count] { return mGate->waiting >= count; });
    }

private:
    struct Gate : imaging::LoaderService::DecodeGate
    {
        template <class F> void change(F f)
        {
            const std::lock_guard lock(mutex);
            f();
            released = false;
        }
        void pixelsBegin(const imaging::Decoding &decoding, imaging::DecodeControl::Claim claim) override
        {
            const QString &path = decoding.request().path;
            std::unique_lock lock(mutex);
            ++counts[path];
            const bool shown = claim == imaging::DecodeControl::Claim::Shown;
            if (shown)
                ++shownCounts[path];
            const bool holds = shown ? heldShown.contains(path) : holdAll || held.contains(path);
            if (released || !holds)
                return;
            ++waiting;
            changed.notify_all();
            // Bounded, so that a failed test cannot hang its workers for ever.
            changed.wait_for(lock, std::chrono::seconds(60), [this] { return released; });
            --waiting;
            changed.notify_all();
        }

        std::mutex mutex;
        std::condition_variable changed;
        QHash<QString, int> counts;
        QHash<QString, int> shownCounts;
        QSet<QString> held;
        QSet<QString> heldShown;
        bool holdAll = false;
        bool released = false;
        int waiting = 0;
    };
    const std::shared_ptr<Gate> mGate = std::make_shared<Gate>();
};

} // namespace vornet::test
