// SPDX-License-Identifier: MIT
#include "DecodeBudget.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vornet::imaging {

struct DecodeBudget::Grant::Claim
{
    qint64 bytes = 0;
    bool readAhead = false;
    std::atomic<bool> cancelled { false };
    // The decoding's own stop flag; null for none.
    const std::atomic<bool> *stopped = nullptr;
};

DecodeBudget::Grant::Grant(DecodeBudget *budget, std::shared_ptr<Claim> claim)
    : mBudget(budget)
    , mClaim(std::move(claim))
{ }

DecodeBudget::Grant::Grant(Grant &&other) noexcept
    : mBudget(std::exchange(other.mBudget, nullptr))
    , mClaim(std::move(other.mClaim))
{ }

DecodeBudget::Grant &DecodeBudget::Grant::operator=(Grant &&other) noexcept
{
    if (this != &other) {
        // The old claim must go back first: mClaims would otherwise keep it, and its bytes would
        // stay counted.
        release();
        mBudget = std::exchange(other.mBudget, nullptr);
        mClaim = std::move(other.mClaim);
    }
    return *this;
}

const std::atomic<bool> *DecodeBudget::Grant::cancelFlag() const
{
    return mClaim ? &mClaim->cancelled : nullptr;
}

void DecodeBudget::Grant::release()
{
    if (mBudget && mClaim)
        mBudget->releaseClaim(mClaim);
    mBudget = nullptr;
    mClaim.reset();
}

DecodeBudget::DecodeBudget(qint64 totalBytes)
    : mTotal(totalBytes)
{ }

DecodeBudget &DecodeBudget::shared()
{
    static DecodeBudget budget;
    return budget;
}

void DecodeBudget::addLocked(const std::shared_ptr<Grant::Claim> &claim)
{
    mClaims.push_back(claim);
    mInUse += claim->bytes;
    mPeak = std::max(mPeak, mInUse);
}

void DecodeBudget::releaseClaim(const std::shared_ptr<Grant::Claim> &claim)
{
    {
        const std::lock_guard lock(mMutex);
        const auto found = std::find(mClaims.begin(), mClaims.end(), claim);
        // A claim no longer listed changes nothing, so its bytes are never subtracted twice.
        if (found == mClaims.end())
            return;
        mInUse -= claim->bytes;
        mClaims.erase(found);
    }
    // Wakes all, since the waiters' conditions differ: a single wake could reach one that still
    // may not go.
    mChanged.notify_all();
}

DecodeBudget::Grant DecodeBudget::claimForShown(qint64 bytes, const std::atomic<bool> *stop)
{
    if (bytes > mTotal)
        return {};
    auto claim = std::make_shared<Grant::Claim>();
    claim->bytes = std::max<qint64>(0, bytes);
    claim->stopped = stop;

    std::unique_lock lock(mMutex);
    ++mShownWaiting;
    for (;;) {
        qint64 room = mTotal - mInUse;
        if (claim->bytes <= room)
            break;
        if (stop && stop->load()) {
            --mShownWaiting;
            lock.unlock();
            mChanged.notify_all();
            return {};
        }
        bool worthWaiting = false;
        // Shown decodings that were stopped give their room back soon.
        for (const std::shared_ptr<Grant::Claim> &held : mClaims) {
            if (!held->readAhead && held->stopped && held->stopped->load()) {
                worthWaiting = true;
                room += held->bytes;
            }
        }
        // The newest read-ahead first: it is the furthest from being done.
        for (auto it = mClaims.rbegin(); it != mClaims.rend(); ++it) {
            Grant::Claim &held = **it;
            if (!held.readAhead)
                continue;
            worthWaiting = true;
            if (room >= claim->bytes)
                continue;
            held.cancelled = true;
            room += held.bytes;
        }
        // What is left is held by shown pictures still wanted, which may
        // need as long as this one: the two go ahead together.
        if (!worthWaiting)
            break;
        // A stopped decoding does not notify; its stop is looked at again.
        mChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
    --mShownWaiting;
    addLocked(claim);
    return Grant(this, std::move(claim));
}

DecodeBudget::Expectation::Expectation(DecodeBudget *budget, qint64 rank)
    : mBudget(budget)
    , mRank(rank)
{ }

DecodeBudget::Expectation::~Expectation()
{
    if (!mBudget)
        return;
    {
        const std::lock_guard lock(mBudget->mMutex);
        mBudget->unexpectLocked(mRank);
    }
    mBudget->mChanged.notify_all();
}

qint64 DecodeBudget::nextRank()
{
    const std::lock_guard lock(mMutex);
    return mNextRank++;
}

std::unique_ptr<DecodeBudget::Expectation> DecodeBudget::expectReadAhead(qint64 rank)
{
    const std::lock_guard lock(mMutex);
    mExpected.push_back(rank);
    return std::unique_ptr<Expectation>(new Expectation(this, rank));
}

void DecodeBudget::unexpectLocked(qint64 rank)
{
    const auto found = std::find(mExpected.begin(), mExpected.end(), rank);
    if (found != mExpected.end())
        mExpected.erase(found);
}

bool DecodeBudget::readAheadMayGoLocked(const Waiter *waiter) const
{
    const qint64 room = mTotal - mInUse;
    if (mShownWaiting > 0 || waiter->bytes > room)
        return false;
    if (std::any_of(mExpected.cbegin(), mExpected.cend(), [&](qint64 rank) { return rank < waiter->rank; }))
        return false;
    return std::none_of(mReadAheadWaiting.cbegin(), mReadAheadWaiting.cend(), [&](const Waiter *other) {
        return other != waiter && other->rank < waiter->rank && other->bytes <= room;
    });
}

DecodeBudget::Grant DecodeBudget::claimForReadAhead(
    qint64 bytes, const std::function<bool()> &stillWanted, qint64 rank, const std::atomic<bool> *stop)
{
    if (bytes > mTotal)
        return {};
    auto claim = std::make_shared<Grant::Claim>();
    claim->bytes = std::max<qint64>(0, bytes);
    claim->readAhead = true;
    const Waiter waiter { claim->bytes, rank };

    std::unique_lock lock(mMutex);
    unexpectLocked(rank);
    mReadAheadWaiting.push_back(&waiter);
    // Whoever waits behind this one may go once it has left the queue.
    const auto leave = [this, &waiter] {
        mReadAheadWaiting.erase(std::find(mReadAheadWaiting.begin(), mReadAheadWaiting.end(), &waiter));
        mChanged.notify_all();
    };
    for (;;) {
        if (readAheadMayGoLocked(&waiter))
            break;
        // Asked without the lock: it takes the asker's own.
        lock.unlock();
        const bool wanted = (!stop || !stop->load()) && (!stillWanted || stillWanted());
        lock.lock();
        if (!wanted) {
            leave();
            return {};
        }
        if (readAheadMayGoLocked(&waiter))
            break;
        mChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
    leave();
    addLocked(claim);
    return Grant(this, std::move(claim));
}

qint64 DecodeBudget::bytesInUse() const
{
    const std::lock_guard lock(mMutex);
    return mInUse;
}

qint64 DecodeBudget::peakBytes() const
{
    const std::lock_guard lock(mMutex);
    return mPeak;
}

void DecodeBudget::resetPeak()
{
    const std::lock_guard lock(mMutex);
    mPeak = mInUse;
}

} // namespace vornet::imaging
