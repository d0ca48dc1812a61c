// SPDX-License-Identifier: MIT
#include "JpegMarkers.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

namespace vornet::imaging {

namespace {

// As libjpeg sizes the whole-image coefficient buffer of a progressive
// decoding: per component, its width and height in 8 x 8 blocks at its
// sampling, rounded up to whole MCUs. Factors outside 1..4 (which libjpeg
// refuses) count as 1.
qint64 coefficientBytes(qint64 width, qint64 height, int components, const int *across, const int *down)
{
    int maxAcross = 1;
    int maxDown = 1;
    for (int c = 0; c < components; ++c) {
        maxAcross = std::max(maxAcross, across[c] >= 1 && across[c] <= 4 ? across[c] : 1);
        maxDown = std::max(maxDown, down[c] >= 1 && down[c] <= 4 ? down[c] : 1);
    }
    const auto roundUp = [](qint64 value, qint64 step) { return (value + step - 1) / step * step; };
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        const qint64 h = across[c] >= 1 && across[c] <= 4 ? across[c] : 1;
        const qint64 v = down[c] >= 1 && down[c] <= 4 ? down[c] : 1;
        const qint64 blocksAcross = (width * h + maxAcross * 8 - 1) / (maxAcross * 8);
        const qint64 blocksDown = (height * v + maxDown * 8 - 1) / (maxDown * 8);
        bytes += roundUp(blocksAcross, h) * roundUp(blocksDown, v) * 64 * 2;
    }
    return bytes;
}

class ByteReader
{
public:
    explicit ByteReader(QIODevice &device)
        : mDevice(device)
    { }

    // The next byte, or -1 at the end of the data or on a read error.
    int next()
    {
        if (mPos == mLength && !refill())
            return -1;
        return quint8(mBuffer[size_t(mPos++)]);
    }

    // Moves to the next FF byte and consumes it; false at the end of the data.
    // Entropy-coded data is most of a file, so it is searched, not walked.
    bool skipPastFf()
    {
        for (;;) {
            const char *from = mBuffer.data() + mPos;
            const void *found = std::memchr(from, 0xff, size_t(mLength - mPos));
            if (found) {
                mPos += static_cast<const char *>(found) - from + 1;
                return true;
            }
            if (!refill())
                return false;
        }
    }

    // Copies the next count bytes; false when the data ends first.
    bool read(char *out, qint64 count)
    {
        while (count > 0) {
            if (mPos == mLength && !refill())
                return false;
            const qint64 step = qMin(count, mLength - mPos);
            std::memcpy(out, mBuffer.data() + mPos, size_t(step));
            out += step;
            mPos += step;
            count -= step;
        }
        return true;
    }

    bool skip(qint64 count)
    {
        while (count > 0) {
            if (mPos == mLength && !refill())
                return false;
            const qint64 step = qMin(count, mLength - mPos);
            mPos += step;
            count -= step;
        }
        return true;
    }

private:
    bool refill()
    {
        mPos = 0;
        mLength = qMax<qint64>(0, mDevice.read(mBuffer.data(), qint64(mBuffer.size())));
        return mLength > 0;
    }

    QIODevice &mDevice;
    std::array<char, 64 * 1024> mBuffer {};
    qint64 mPos = 0;
    qint64 mLength = 0;
};

constexpr int kSoi = 0xd8;
constexpr int kEoi = 0xd9;
constexpr int kSos = 0xda;
constexpr int kTem = 0x01;
constexpr int kApp1 = 0xe1;

// "Exif" and two bytes (zeros by the standard, though not every writer keeps
// to that) come before the TIFF header of an EXIF block.
constexpr qint64 kExifIdentifier = 6;

bool isRestart(int marker)
{
    return marker >= 0xd0 && marker <= 0xd7;
}

bool isFrameHeader(int marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The next marker: bytes up to an FF are skipped (entropy-coded data, or
// garbage between segments, which libjpeg skips too), FF fill bytes before
// a marker are allowed, and FF00 (a stuffed data byte) and the restart
// markers belong to the data. -1 at the end of the data.
int nextMarker(ByteReader &reader)
{
    for (;;) {
        if (!reader.skipPastFf())
            return -1;
        int byte;
        do
            byte = reader.next();
        while (byte == 0xff);
        if (byte < 0)
            return -1;
        if (byte != 0x00 && !isRestart(byte))
            return byte;
    }
}

} // namespace

JpegLayout walkJpegMarkers(QIODevice &device, JpegWalk walk)
{
    JpegLayout layout;
    ByteReader reader(device);
    if (reader.next() != 0xff || reader.next() != kSoi)
        return layout;
    layout.isJpeg = true;

    bool sawFrame = false;
    for (;;) {
        const int marker = nextMarker(reader);
        if (marker < 0 || marker == kEoi || marker == kSoi)
            return layout;
        if (marker == kTem)
            continue;
        const int high = reader.next();
        const int low = reader.next();
        if (high < 0 || low < 0)
            return layout;
        qint64 payload = ((high << 8) | low) - 2;
        if (payload < 0)
            return layout;

        if (isFrameHeader(marker)) {
            // A second frame header is an error to libjpeg.
            if (sawFrame || payload < 6)
                return layout;
            std::array<int, 6> header {};
            for (int &byte : header) {
                byte = reader.next();
                if (byte < 0)
                    return layout;
            }
            payload -= 6;
            sawFrame = true;
            layout.height = (header[1] << 8) | header[2];
            layout.width = (header[3] << 8) | header[4];
            layout.components = header[5];
            layout.progressive = marker == 0xc2 || marker == 0xca;
            // Only a progressive decoding goes over the coefficients once a scan.
            if (!layout.progressive)
                return layout;
            if (layout.components >= 1 && layout.components <= 4 && payload >= 3 * layout.components) {
                std::array<int, 4> across {};
                std::array<int, 4> down {};
                for (int c = 0; c < layout.components; ++c) {
                    reader.next();
                    const int sampling = reader.next();
                    if (reader.next() < 0 || sampling < 0)
                        return layout;
                    across[size_t(c)] = sampling >> 4;
                    down[size_t(c)] = sampling & 0x0f;
                }
                payload -= 3 * layout.components;
                layout.coefficientBytes = coefficientBytes(
                    layout.width, layout.height, layout.components, across.data(), down.data());
            }
            if (walk == JpegWalk::HeaderOnly)
                return layout;
        } else if (marker == kApp1 && !sawFrame && layout.exif.isEmpty() && payload > kExifIdentifier) {
            // Only the header's: a walk that stops at the frame header finds
            // the same block as one that goes on through the scans.
            QByteArray bytes(qsizetype(payload), Qt::Uninitialized);
            if (!reader.read(bytes.data(), payload))
                return layout;
            payload = 0;
            if (bytes.startsWith(QByteArrayView("Exif\0", 5)))
                layout.exif = bytes.mid(kExifIdentifier);
        } else if (marker == kSos) {
            // libjpeg refuses a scan before the frame header.
            if (!sawFrame)
                return layout;
            if (++layout.scans > kMaxJpegScans)
                return layout;
        }
        if (!reader.skip(payload))
            return layout;
    }
}

} // namespace vornet::imaging
