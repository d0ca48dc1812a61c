// SPDX-License-Identifier: MIT
#include "DeviceStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vornet::imaging {

namespace {

// Gives LibRaw a seekable stream with its own position, mPos, over a QIODevice. Single characters,
// text and small reads come from a window that fillWindow() loads at mPos, while large reads can
// go past it through readAt(). Seeking only moves mPos; the device is repositioned when data is
// fetched. A sequential device is drained into memory at construction and served from there.
constexpr qint64 kWindowSize = 64 * 1024;
// Reads this large go to the device directly rather than through the window.
constexpr qint64 kDirectRead = kWindowSize / 2;
// LibRaw reads numbers from text headers with scanf_one; none is longer.
constexpr int kScanLength = 24;

} // namespace

DeviceStream::DeviceStream(QIODevice *device)
    : mDevice(device)
{
    if (!mDevice || !mDevice->isReadable())
        return;
    if (mDevice->isSequential()) {
        mDrained = mDevice->readAll();
        mSize = mDrained.size();
    } else {
        // Offsets count from where the device stands now, so a picture that begins at byte 1000
        // has its offset 0 there.
        mOrigin = mDevice->pos();
        mSize = qMax<qint64>(0, mDevice->size() - mOrigin);
    }
    mValid = true;
}

int DeviceStream::valid()
{
    return mValid ? 1 : 0;
}

// Returns the number of bytes delivered: fewer than asked at the end or on a device error, and 0
// at or past the end. It leaves mPos alone, so callers advance it themselves.
qint64 DeviceStream::readAt(qint64 pos, char *out, qint64 length)
{
    length = qMin(length, mSize - pos);
    if (length <= 0)
        return 0;
    if (mDevice->isSequential()) {
        std::memcpy(out, mDrained.constData() + pos, size_t(length));
        return length;
    }
    if (!mDevice->seek(mOrigin + pos))
        return 0;
    qint64 done = 0;
    while (done < length) {
        const qint64 got = mDevice->read(out + done, length - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

bool DeviceStream::fillWindow()
{
    if (mPos >= mWindowStart && mPos < mWindowStart + mWindow.size())
        return true;
    if (mPos >= mSize)
        return false;
    mWindow.resize(qMin(kWindowSize, mSize - mPos));
    const qint64 got = readAt(mPos, mWindow.data(), mWindow.size());
    // Shrinking to what arrived keeps stale bytes out of the window; after a failed read it is
    // empty and matches no position.
    mWindow.resize(got);
    mWindowStart = mPos;
    return got > 0;
}

int DeviceStream::read(void *data, size_t size, size_t count)
{
    if (!mValid || size == 0 || count == 0)
        return 0;
    // Bounds an oversized count, yet still asks for more than the file holds so that the short
    // read is noticed: 100 bytes in items of 4 allow 26 items, or 104 bytes.
    if (count > size_t(mSize) / size + 1)
        count = size_t(mSize) / size + 1;
    const qint64 wanted = qint64(size * count);
    auto *out = static_cast<char *>(data);
    qint64 done = 0;
    while (done < wanted) {
        // Bytes already in the window are used up first; the rest goes direct on the next round if
        // it is still large enough.
        if (wanted - done >= kDirectRead && !(mPos >= mWindowStart && mPos < mWindowStart + mWindow.size())) {
            const qint64 got = readAt(mPos, out + done, wanted - done);
            done += got;
            mPos += got;
            break;
        }
        if (!fillWindow())
            break;
        const qint64 offset = mPos - mWindowStart;
        const qint64 n = qMin(wanted - done, qint64(mWindow.size()) - offset);
        std::memcpy(out + done, mWindow.constData() + offset, size_t(n));
        done += n;
        mPos += n;
    }
    if (done < wanted)
        mShortRead = true;
    // Only whole items count, as with fread: 10 bytes in items of 4 return 2, although mPos has
    // moved by 10.
    return int(done / qint64(size));
}

int DeviceStream::seek(INT64 offset, int whence)
{
    qint64 base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = mPos;
        break;
    case SEEK_END:
        base = mSize;
        break;
    default:
        return -1;
    }
    // As LibRaw's own streams do: a position outside the file is held at
    // its nearer end.
    if (offset < 0 && -offset > base)
        mPos = 0;
    else if (offset > mSize - base)
        mPos = mSize;
    else
        mPos = base + offset;
    // A clamped position counts as success; only an unknown whence fails.
    return 0;
}

INT64 DeviceStream::tell()
{
    return mPos;
}

INT64 DeviceStream::size()
{
    return mSize;
}

int DeviceStream::get_char()
{
    if (!mValid || !fillWindow())
        return -1;
    return quint8(mWindow[mPos++ - mWindowStart]);
}

char *DeviceStream::gets(char *text, int size)
{
    // Follows fgets: the newline is kept, at most size - 1 characters are stored, and the end of
    // the file gives null.
    if (!mValid || size <= 0 || mPos >= mSize)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        const int c = get_char();
        if (c < 0)
            break;
        text[n++] = char(c);
        if (c == '\n')
            break;
    }
    text[n] = '\0';
    return text;
}

int DeviceStream::scanf_one(const char *format, void *value)
{
    if (!mValid || mPos >= mSize)
        return 0;
    char text[kScanLength + 1] = {};
    const qint64 start = mPos;
    // Reading ahead past the end is no short read here.
    const bool wasShort = mShortRead;
    const int got = read(text, 1, kScanLength);
    mShortRead = wasShort;
    // Going back first means that a failed conversion consumes nothing.
    mPos = start;
    text[got] = '\0';
    const int result = std::sscanf(text, format, value);
    if (result > 0) {
        // Past the leading blanks and the number, as the file stream's scanf does.
        int at = 0;
        while (at < got && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        while (at < got && text[at] != ' ' && text[at] != '\t' && text[at] != '\n' && text[at] != '\r'
            && text[at] != '\0')
            ++at;
        // For the text " 42 7" at ends at 3, just behind the 42.
        mPos = start + at;
    }
    return result;
}

int DeviceStream::eof()
{
    return mPos >= mSize ? 1 : 0;
}

void *DeviceStream::make_jas_stream()
{
    return nullptr;
}

} // namespace vornet::imaging
