// SPDX-License-Identifier: MIT
#include "ColourProfile.h"

#include <QIODevice>
#include <QtEndian>

namespace vornet::imaging {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qint64 kPngSignatureBytes = 8;
// The length and the type of a chunk; its data and a CRC of 4 bytes follow.
constexpr qint64 kChunkHeaderBytes = 8;
constexpr qint64 kChunkCrcBytes = 4;
// iCCP comes before PLTE and IDAT; real files have a handful of chunks there.
constexpr int kMaxChunksBeforeData = 1000;

bool pngHasIccProfileFromHere(QIODevice &device)
{
    if (device.read(kPngSignatureBytes) != QByteArray(kPngSignature, kPngSignatureBytes))
        return false;
    for (int chunk = 0; chunk < kMaxChunksBeforeData; ++chunk) {
        const QByteArray header = device.read(kChunkHeaderBytes);
        if (header.size() != kChunkHeaderBytes)
            return false;
        const QByteArray type = header.mid(4, 4);
        if (type == "iCCP")
            return true;
        if (type == "IDAT" || type == "PLTE" || type == "IEND")
            return false;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        if (!device.seek(device.pos() + qint64(length) + kChunkCrcBytes))
            return false;
    }
    return false;
}

} // namespace

void convertToSrgb(QImage &picture)
{
    const QColorSpace space = picture.colorSpace();
    if (picture.isNull() || !space.isValid())
        return;
    static const QColorSpace srgb(QColorSpace::SRgb);
    if (space == srgb)
        return;
    picture.convertToColorSpace(srgb);
}

bool pngHasIccProfile(QIODevice &device)
{
    const qint64 resumeAt = device.pos();
    if (!device.seek(0))
        return false;
    const bool found = pngHasIccProfileFromHere(device);
    return device.seek(resumeAt) && found;
}

} // namespace vornet::imaging
