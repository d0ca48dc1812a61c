// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileStamp.h"
#include "imaging/CaptureTime.h"

#include <QString>

#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace vornet::imaging {

// The capture times of pictures already read, each kept with the stamp of the
// file it was read from (files/FileStamp.h): a file rewritten, replaced or
// touched since has another stamp and is read again, a file renamed or moved
// within its file system keeps its inode but changes its stamp's change time
// and is read again too. Holds at most capacity times; the oldest go first.
//
// Shared by the view and its read-ahead workers: every member may be called
// from any thread at once. Reading a file happens outside the lock.
class CaptureTimeCache
{
public:
    static constexpr qsizetype kDefaultCapacity = 32768;

    explicit CaptureTimeCache(qsizetype capacity = kDefaultCapacity);

    // The time kept for this state of a file; nothing when none is.
    std::optional<CaptureTime> find(const files::FileStamp &stamp) const;
    // Keeps the time read from the file in that state: the camera's time, or
    // nothing when the file told none, in which case the stamp's modification
    // time is kept (and returned). For the loader, which reads the header
    // with its stamp anyway.
    CaptureTime insert(const files::FileStamp &stamp, const std::optional<CaptureTime> &told);
    // The capture time of the picture file at path, from the cache where its
    // stamp is kept, otherwise read (captureTimeOf()) and kept. Nothing when
    // path names no regular file that can be read.
    std::optional<CaptureTime> obtain(const QString &path);

    qsizetype size() const;
    void clear();

private:
    struct StampHash
    {
        size_t operator()(const files::FileStamp &stamp) const noexcept;
    };

    const qsizetype mCapacity;
    mutable std::mutex mMutex;
    std::unordered_map<files::FileStamp, CaptureTime, StampHash> mTimes;
    // The stamps in the order they were first kept, for the oldest to go.
    std::deque<files::FileStamp> mOrder;
};

} // namespace vornet::imaging
