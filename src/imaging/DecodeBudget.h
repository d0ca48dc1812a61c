// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vornet::imaging {

// The memory all decodings in flight share. Each decoding claims what it
// will hold before it starts (see decodeCost()) and gives it back when it
// ends.
//
// A picture a view shows comes first: its claim makes read-ahead give way (a
// read-ahead decoding under way is asked to stop, and the claim waits until
// it has) and is refused only when it alone needs more than the whole
// budget. It waits for shown decodings that were stopped (the selection
// moved on; they end at their next read) but not for those still wanted:
// two pictures shown at once (a view and the duplicate dialog) go ahead
// together. Read-ahead waits for room, and lets a waiting shown claim go
// first; among read-ahead claims that wait, the room goes to the one of the
// lowest rank that fits (the picture wanted soonest).
//
// Every claim waits on the worker that decodes, never on the window's
// thread (see LoaderService).
class DecodeBudget
{
public:
    static constexpr qint64 kDefaultBytes = qint64(384) * 1024 * 1024;

    explicit DecodeBudget(qint64 totalBytes = kDefaultBytes);
    DecodeBudget(const DecodeBudget &) = delete;
    DecodeBudget &operator=(const DecodeBudget &) = delete;

    // The budget the loader uses. One for the process, because the memory it
    // stands for is the process's, whichever view or worker decodes.
    static DecodeBudget &shared();

    class Grant
    {
    public:
        Grant() = default;
        Grant(Grant &&other) noexcept;
        Grant &operator=(Grant &&other) noexcept;
        Grant(const Grant &) = delete;
        Grant &operator=(const Grant &) = delete;
        ~Grant() { release(); }

        bool isValid() const { return bool(mClaim); }
        // Set when a shown picture needs this read-ahead claim's room;
        // the decoding should stop. Null for an invalid grant.
        const std::atomic<bool> *cancelFlag() const;
        // Gives the room back; also done by the destructor.
        void release();

    private:
        friend class DecodeBudget;
        struct Claim;
        Grant(DecodeBudget *budget, std::shared_ptr<Claim> claim);

        DecodeBudget *mBudget = nullptr;
        std::shared_ptr<Claim> mClaim;
    };

    // A shown picture's claim. Invalid when bytes exceed the whole budget,
    // or when *stop was set while it waited (stop may be null). stop also
    // tells the claims that come after it that this decoding was stopped.
    Grant claimForShown(qint64 bytes, const std::atomic<bool> *stop = nullptr);
    // A read-ahead claim: waits for room while stillWanted() says so (asked
    // now and then, without this budget's lock) and *stop is not set, and
    // while a waiting claim of a lower rank fits in the room. Invalid when
    // bytes exceed the whole budget or the claim was given up.
    Grant claimForReadAhead(qint64 bytes, const std::function<bool()> &stillWanted, qint64 rank = 0,
        const std::atomic<bool> *stop = nullptr);

    // A read-ahead claim on its way whose size is not known yet (its header
    // is still being read). Until it is made or this ends, claims of higher
    // ranks wait for it, so that the room goes in rank order also when a
    // later picture's header is read sooner.
    class Expectation
    {
    public:
        Expectation() = default;
        Expectation(const Expectation &) = delete;
        Expectation &operator=(const Expectation &) = delete;
        ~Expectation();

    private:
        friend class DecodeBudget;
        Expectation(DecodeBudget *budget, qint64 rank);

        DecodeBudget *mBudget = nullptr;
        qint64 mRank = 0;
    };
    // Ranks are handed out here, so that read-ahead of several views never
    // shares one; each later than the one before.
    qint64 nextRank();
    std::unique_ptr<Expectation> expectReadAhead(qint64 rank);

    qint64 totalBytes() const { return mTotal; }
    qint64 bytesInUse() const;
    // The most held at once since construction or resetPeak().
    qint64 peakBytes() const;
    void resetPeak();

private:
    struct Waiter
    {
        qint64 bytes;
        qint64 rank;
    };

    void releaseClaim(const std::shared_ptr<Grant::Claim> &claim);
    void addLocked(const std::shared_ptr<Grant::Claim> &claim);
    bool readAheadMayGoLocked(const Waiter *waiter) const;
    void unexpectLocked(qint64 rank);

    const qint64 mTotal;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::shared_ptr<Grant::Claim>> mClaims;
    qint64 mInUse = 0;
    qint64 mPeak = 0;
    int mShownWaiting = 0;
    std::vector<const Waiter *> mReadAheadWaiting;
    std::vector<qint64> mExpected;
    qint64 mNextRank = 0;
};

} // namespace vornet::imaging
