// SPDX-License-Identifier: MIT
#include "FileReadDevice.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace vornet::imaging {

FileReadDevice::FileReadDevice(int fd, bool ownsDescriptor, qint64 offset, qint64 length, QByteArray head)
    : mFd(fd)
    , mOwnsDescriptor(ownsDescriptor)
    , mOffset(qMax<qint64>(0, offset))
    , mLength(qMax<qint64>(0, length))
    , mHead(std::move(head))
{ }

FileReadDevice::~FileReadDevice()
{
    if (mOwnsDescriptor && mFd >= 0)
        ::close(mFd);
}

bool FileReadDevice::open(OpenMode mode)
{
    if ((mode & (WriteOnly | Append | Truncate)) || !(mode & ReadOnly) || mFd < 0)
        return false;
    mPos = 0;
    return QIODevice::open(ReadOnly | Unbuffered);
}

bool FileReadDevice::seek(qint64 pos)
{
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    mPos = pos;
    return true;
}

qint64 FileReadDevice::readData(char *data, qint64 maxSize)
{
    if (mReadError != 0)
        return -1;
    const qint64 wanted = qMin(maxSize, mLength - mPos);
    if (wanted <= 0)
        return 0;
    qint64 done = 0;
    while (done < wanted && mPos < qint64(mHead.size()))
        data[done++] = mHead.at(mPos++);
    while (done < wanted) {
        const ssize_t got = ::pread(mFd, data + done, size_t(wanted - done), off_t(mOffset + mPos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            mReadError = errno;
            // What came before the failure still counts; the next read fails.
            return done > 0 ? done : -1;
        }
        if (got == 0)
            break;
        done += got;
        mPos += got;
    }
    return done;
}

qint64 FileReadDevice::writeData(const char *, qint64)
{
    return -1;
}

} // namespace vornet::imaging
