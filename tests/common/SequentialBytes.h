// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace vornet::test {

// A device over fixed bytes that cannot seek, as a pipe, and remembers the
// largest read asked of it.
class SequentialBytes : public QIODevice
{
public:
    explicit SequentialBytes(QByteArray bytes)
        : mBytes(std::move(bytes))
    { }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return mBytes.size() - mPos + QIODevice::bytesAvailable(); }
    qint64 largestRequest() const { return mLargestRequest; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        mLargestRequest = std::max(mLargestRequest, maxSize);
        const qint64 n = std::min<qint64>(maxSize, mBytes.size() - mPos);
        // QIODevice asks for nothing into no buffer at times.
        if (n <= 0)
            return 0;
        std::memcpy(data, mBytes.constData() + mPos, size_t(n));
        mPos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray mBytes;
    qint64 mPos = 0;
    qint64 mLargestRequest = 0;
};

} // namespace vornet::test
