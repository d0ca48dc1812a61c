// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include "common/Fixtures.h"
#include "imaging/ImageLoader.h"

// Byte-level changes to encoded pictures, for the cases an encoder will not
// produce: an EXIF orientation, a header that lies about the size.
namespace vornet::test {

// Inserts an EXIF block holding only an Orientation tag (1..8) right after
// the start-of-image marker. Empty when jpeg is no JPEG.
inline QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    if (jpeg.size() < 4 || quint8(jpeg[0]) != 0xff || quint8(jpeg[1]) != 0xd8)
        return {};
    QByteArray tiff;
    auto put16 = [&tiff](quint16 value) {
        tiff.append(char(value >> 8));
        tiff.append(char(value & 0xff));
    };
    auto put32 = [&put16](quint32 value) {
        put16(quint16(value >> 16));
        put16(quint16(value & 0xffff));
    };
    tiff.append("MM", 2); // big-endian
    put16(42);
    put32(8); // first directory right after this header
    put16(1); // one entry
    put16(0x0112); // Orientation
    put16(3); // SHORT
    put32(1);
    put16(orientation);
    put16(0);
    put32(0); // no further directory

    QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment;
    segment.append(char(0xff));
    segment.append(char(0xe1));
    const quint16 length = quint16(payload.size() + 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Rewrites the width and height in a JPEG's frame header (any SOF marker).
// False when no frame header was found.
inline bool setJpegFrameSize(QByteArray &jpeg, quint16 width, quint16 height)
{
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (quint8(jpeg[pos]) != 0xff)
            return false;
        const quint8 marker = quint8(jpeg[pos + 1]);
        const int length = (quint8(jpeg[pos + 2]) << 8) | quint8(jpeg[pos + 3]);
        const bool frame
            = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (pos + 9 > jpeg.size())
                return false;
            jpeg[pos + 5] = char(height >> 8);
            jpeg[pos + 6] = char(height & 0xff);
            jpeg[pos + 7] = char(width >> 8);
            jpeg[pos + 8] = char(width & 0xff);
            return true;
        }
        if (marker == 0xda || marker == 0xd9)
            return false;
        pos += 2 + length;
    }
    return false;
}

// The number of start-of-scan markers in a JPEG written by Qt's writer, whose
// entropy-coded data never holds the bytes FF DA (an FF there is stuffed).
inline qsizetype jpegScanCount(const QByteArray &jpeg)
{
    return jpeg.count(QByteArrayLiteral("\xff\xda"));
}

// The JPEG with its last scan repeated until it has `scans` of them. Empty
// when jpeg does not end with a scan and an end-of-image marker, or already
// has more scans.
inline QByteArray withScansRepeated(const QByteArray &jpeg, qsizetype scans)
{
    const qsizetype last = jpeg.lastIndexOf(QByteArrayLiteral("\xff\xda"));
    const qsizetype have = jpegScanCount(jpeg);
    if (last < 0 || !jpeg.endsWith(QByteArrayLiteral("\xff\xd9")) || have > scans)
        return {};
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    return jpeg.left(jpeg.size() - 2) + scan.repeated(scans - have) + QByteArrayLiteral("\xff\xd9");
}

// A smooth picture that compresses well, for files that must stay small.
inline QImage makeSmoothImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(230, 200, 40));
    painter.fillRect(image.rect(), gradient);
    return image;
}

inline QImage makeSolidImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A GIF of the picture in a 6 x 6 x 6 colour cube, without dithering. Qt
// has no GIF writer. The data is stored as literal LZW codes of 9 bits,
// with a clear code often enough that the code size never grows.
inline QByteArray encodeGif(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    auto put16 = [](QByteArray &out, int value) {
        out.append(char(value & 0xff));
        out.append(char((value >> 8) & 0xff));
    };
    QByteArray out("GIF89a");
    put16(out, image.width());
    put16(out, image.height());
    out.append(char(0xf7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const int index = qMin(i, 215);
        out.append(char(index / 36 * 51));
        out.append(char(index / 6 % 6 * 51));
        out.append(char(index % 6 * 51));
    }
    out.append(char(0x2c));
    put16(out, 0);
    put16(out, 0);
    put16(out, image.width());
    put16(out, image.height());
    out.append(char(0));
    out.append(char(8)); // minimum code size

    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    auto putCode = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes.append(char(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    const int clearCode = 256;
    const int endCode = 257;
    int sinceClear = 0;
    putCode(clearCode);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            auto level = [](int channel) { return (channel + 25) / 51; };
            putCode(level(qRed(pixel)) * 36 + level(qGreen(pixel)) * 6 + level(qBlue(pixel)));
            if (++sinceClear == 200) {
                putCode(clearCode);
                sinceClear = 0;
            }
        }
    }
    putCode(endCode);
    if (bitCount > 0)
        codes.append(char(bits & 0xff));
    for (qsizetype pos = 0; pos < codes.size(); pos += 255) {
        const QByteArray block = codes.mid(pos, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3b));
    return out;
}

// A small progressive JPEG (64 x 48, a few kilobytes; scratch is where it is
// written first) whose last scan is repeated until it has `scans` of them.
inline QByteArray progressiveScanBomb(const QString &scratch, qsizetype scans)
{
    if (!writeImage(scratch, makeSmoothImage(64, 48), "jpg", true))
        return {};
    return withScansRepeated(readFile(scratch), scans);
}

// A small progressive JPEG whose frame header claims 16384 x 16384: just
// within the pixel limit, but its coefficient buffer alone would take 1.5 GB.
inline QByteArray progressiveCoefficientBomb(const QString &scratch)
{
    if (!writeImage(scratch, makeSmoothImage(64, 48), "jpg", true))
        return {};
    QByteArray bytes = readFile(scratch);
    if (!setJpegFrameSize(bytes, 16384, 16384))
        return {};
    return bytes;
}

// writeImage() for every format we read, GIF included.
inline bool writePicture(
    const QString &path, const QImage &image, const char *format, bool progressive = false)
{
    QFile file(path);
    if (qstrcmp(format, "gif") == 0) {
        const QByteArray bytes = encodeGif(image);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
            && file.flush();
    }
    return writeImage(path, image, format, progressive);
}

} // namespace vornet::test

// Readable failure messages for QCOMPARE.
namespace vornet::imaging {

inline char *toString(const ImageInfo &info)
{
    return QTest::toString(
        QStringLiteral("%1 x %2, %3 bytes").arg(info.width).arg(info.height).arg(info.fileSize));
}

inline char *toString(LoadStatus status)
{
    static const char *const names[] = { "Loaded", "NoFile", "Damaged", "TooLarge", "Stopped", "Unreadable",
        "TooManyScans", "TooLargeToDecode", "ReadError" };
    return qstrdup(names[int(status)]);
}

} // namespace vornet::imaging

Q_DECLARE_METATYPE(vornet::imaging::LoadStatus)
