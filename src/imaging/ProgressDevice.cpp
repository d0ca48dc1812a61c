// SPDX-License-Identifier: MIT
#include "ProgressDevice.h"

namespace vornet::imaging {

ProgressDevice::ProgressDevice(QIODevice *source, ProgressCallback callback)
    : mSource(source)
    , mCallback(callback)
{ }

bool ProgressDevice::open(OpenMode mode)
{
    if ((mode & (WriteOnly | Append | Truncate)) || !(mode & ReadOnly))
        return false;
    if (!mSource || !mSource->isOpen() || !mSource->isReadable())
        return false;
    if (!mSource->seek(0))
        return false;
    return QIODevice::open(ReadOnly | Unbuffered);
}

qint64 ProgressDevice::size() const
{
    return mSource ? mSource->size() : 0;
}

bool ProgressDevice::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    return mSource->seek(pos);
}

bool ProgressDevice::start()
{
    if (mStopped)
        return false;
    if (mLastReported < 0)
        return report(0);
    return true;
}

void ProgressDevice::finish()
{
    if (mFinished || !mCallback || mLastReported < 0)
        return;
    mFinished = true;
    // The answer no longer matters: there is nothing left to stop.
    mCallback(100);
}

bool ProgressDevice::readFrom(QIODevice *source)
{
    if (!source || !source->isOpen() || !source->isReadable() || !source->seek(0) || !QIODevice::seek(0))
        return false;
    mSource = source;
    mConsumed = 0;
    clearEndNotes();
    return true;
}

void ProgressDevice::clearEndNotes()
{
    mReadAtEnd = false;
    mShortRead = false;
}

bool ProgressDevice::report(qint32 percent)
{
    if (mFinished || percent <= mLastReported)
        return true;
    if (mProgressSink)
        mProgressSink->store(percent);
    if (!mCallback)
        return true;
    mLastReported = percent;
    if (!mCallback(percent)) {
        stop();
        return false;
    }
    return true;
}

void ProgressDevice::stop()
{
    mStopped = true;
    // A decoder may read on threads of its own (libheif's tile threads);
    // only the decoding thread's messages are the decoding's.
    if (std::this_thread::get_id() == mThread)
        mMessages.markStopped();
}

// A stopped or failed read looks like the end of the file to the decoder:
// decoders are hardened against truncated files, not against a read that
// fails (libtiff 4.5 writes before its buffer on -1). The loader tells the
// two apart by stopped() and readFailed().
qint64 ProgressDevice::readData(char *data, qint64 maxSize)
{
    if (!mStopped && ((mCancelFlag && mCancelFlag->load()) || (mStopFlag && mStopFlag->load())))
        stop();
    if (mStopped || mReadFailed)
        return 0;
    const qint64 got = mSource->read(data, maxSize);
    if (got < 0) {
        mReadFailed = true;
        return 0;
    }
    const qint64 total = mSource->size();
    const qint64 pos = mSource->pos();
    if (got < maxSize && pos >= total) {
        mShortRead = true;
        if (got == 0)
            mReadAtEnd = true;
    }
    if (pos > mConsumed) {
        mConsumed = pos;
        // A stop asked for now takes effect at the next read.
        if (total > 0)
            report(qint32(qMin<qint64>(99, mConsumed * 100 / total)));
    }
    return got;
}

qint64 ProgressDevice::writeData(const char *, qint64)
{
    return -1;
}

} // namespace vornet::imaging
