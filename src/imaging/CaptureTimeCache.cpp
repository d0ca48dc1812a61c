// SPDX-License-Identifier: MIT
#include "CaptureTimeCache.h"

#include <QHashFunctions>

namespace vornet::imaging {

size_t CaptureTimeCache::StampHash::operator()(const files::FileStamp &stamp) const noexcept
{
    return qHashMulti(0, stamp.device, stamp.inode, stamp.size, stamp.modifiedNs, stamp.changedNs);
}

CaptureTimeCache::CaptureTimeCache(qsizetype capacity)
    : mCapacity(qMax<qsizetype>(1, capacity))
{ }

std::optional<CaptureTime> CaptureTimeCache::find(const files::FileStamp &stamp) const
{
    const std::lock_guard lock(mMutex);
    const auto found = mTimes.find(stamp);
    if (found == mTimes.end())
        return std::nullopt;
    return found->second;
}

CaptureTime CaptureTimeCache::insert(const files::FileStamp &stamp, const std::optional<CaptureTime> &told)
{
    const CaptureTime time = told ? *told : CaptureTime::fromModified(stamp.modifiedNs);
    const std::lock_guard lock(mMutex);
    const auto [at, added] = mTimes.insert_or_assign(stamp, time);
    if (added) {
        mOrder.push_back(stamp);
        while (qsizetype(mOrder.size()) > mCapacity) {
            mTimes.erase(mOrder.front());
            mOrder.pop_front();
        }
    }
    return time;
}

std::optional<CaptureTime> CaptureTimeCache::obtain(const QString &path)
{
    const std::optional<files::FileStamp> before = files::FileStamp::of(path);
    if (!before)
        return std::nullopt;
    if (const std::optional<CaptureTime> kept = find(*before))
        return kept;
    const std::optional<CaptureTime> read = captureTimeOf(path);
    if (!read)
        return std::nullopt;
    // A file that changed while it was read is not kept under either stamp.
    if (files::FileStamp::of(path) != before)
        return read;
    return insert(*before, read);
}

qsizetype CaptureTimeCache::size() const
{
    const std::lock_guard lock(mMutex);
    return qsizetype(mTimes.size());
}

void CaptureTimeCache::clear()
{
    const std::lock_guard lock(mMutex);
    mTimes.clear();
    mOrder.clear();
}

} // namespace vornet::imaging
