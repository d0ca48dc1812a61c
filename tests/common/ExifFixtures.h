// SPDX-License-Identifier: MIT
#pragma once

#include "common/FormatFixtures.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <libheif/heif.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

// Capture times written into pictures made in code: TIFF structures laid out
// byte by byte (both byte orders, and the broken ones a writer never makes),
// put into a JPEG's APP1 segment, a HEIC's EXIF block, a TIFF file or a DNG.
namespace vornet::test {

// One directory entry; value holds the value's bytes in the structure's byte
// order (put in place when it has up to 4 of them, after the directory
// otherwise).
struct TiffEntry
{
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    QByteArray value;
};

inline TiffEntry asciiEntry(quint16 tag, const QByteArray &text)
{
    const QByteArray withNul = text + '\0';
    return { tag, 2, quint32(withNul.size()), withNul };
}

inline TiffEntry shortEntry(quint16 tag, quint16 value, bool bigEndian)
{
    QByteArray bytes(2, '\0');
    bigEndian ? qToBigEndian(value, bytes.data()) : qToLittleEndian(value, bytes.data());
    return { tag, 3, 1, bytes };
}

// A TIFF structure: the header, IFD0 at offset 8 with the entries given
// (then, when exif is not empty, the EXIF pointer 0x8769 as its last entry),
// IFD0's longer values, the EXIF directory and its longer values; every
// offset counts from the header. padding bytes of zero come between IFD0's
// values and the EXIF directory (a TIFF file's image data, say).
inline QByteArray tiffStructure(bool bigEndian, std::vector<TiffEntry> ifd0,
    const std::vector<TiffEntry> &exif = {}, qsizetype padding = 0)
{
    const auto put16 = [bigEndian](QByteArray &out, quint16 value) {
        char b[2];
        bigEndian ? qToBigEndian(value, b) : qToLittleEndian(value, b);
        out.append(b, 2);
    };
    const auto put32 = [bigEndian](QByteArray &out, quint32 value) {
        char b[4];
        bigEndian ? qToBigEndian(value, b) : qToLittleEndian(value, b);
        out.append(b, 4);
    };
    const auto directoryBytes = [](const std::vector<TiffEntry> &entries) {
        qsizetype size = 2 + 12 * qsizetype(entries.size()) + 4;
        for (const TiffEntry &entry : entries) {
            if (entry.value.size() > 4)
                size += entry.value.size() + entry.value.size() % 2;
        }
        return size;
    };
    const auto writeDirectory = [&](QByteArray &out, const std::vector<TiffEntry> &entries) {
        qsizetype extra = out.size() + 2 + 12 * qsizetype(entries.size()) + 4;
        QByteArray tail;
        put16(out, quint16(entries.size()));
        for (const TiffEntry &entry : entries) {
            put16(out, entry.tag);
            put16(out, entry.type);
            put32(out, entry.count);
            if (entry.value.size() <= 4) {
                out.append(entry.value.leftJustified(4, '\0'));
            } else {
                put32(out, quint32(extra + tail.size()));
                tail.append(entry.value);
                if (entry.value.size() % 2)
                    tail.append('\0');
            }
        }
        put32(out, 0);
        out.append(tail);
    };

    if (!exif.empty()) {
        ifd0.push_back({ 0x8769, 4, 1, QByteArray(4, '\0') });
        const quint32 exifAt = quint32(8 + directoryBytes(ifd0) + padding);
        QByteArray pointer;
        put32(pointer, exifAt);
        ifd0.back().value = pointer;
    }
    QByteArray out(bigEndian ? "MM" : "II");
    put16(out, 42);
    put32(out, 8);
    writeDirectory(out, ifd0);
    out.append(QByteArray(padding, '\0'));
    if (!exif.empty())
        writeDirectory(out, exif);
    return out;
}

// Where tiffStructure() put the EXIF pointer's value: in the entry after
// the ifd0Entries given.
inline qsizetype exifPointerAt(qsizetype ifd0Entries)
{
    return 8 + 2 + 12 * ifd0Entries + 8;
}

// The TIFF structure of an EXIF block with those two tags (the fraction left
// out when empty) in its EXIF directory, behind an Orientation in IFD0.
inline QByteArray exifTimes(
    const QByteArray &dateTimeOriginal, const QByteArray &subSec = {}, bool bigEndian = false)
{
    std::vector<TiffEntry> exif { asciiEntry(0x9003, dateTimeOriginal) };
    if (!subSec.isEmpty())
        exif.push_back(asciiEntry(0x9291, subSec));
    return tiffStructure(bigEndian, { shortEntry(0x0112, 1, bigEndian) }, exif);
}

// An APP1 segment of the payload given.
inline QByteArray app1Segment(const QByteArray &payload)
{
    const quint16 length = quint16(payload.size() + 2);
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    return segment + payload;
}

// The JPEG with an EXIF block of that TIFF structure right after its
// start-of-image marker (and the segments given before it). Empty when jpeg
// is no JPEG.
inline QByteArray withExif(const QByteArray &jpeg, const QByteArray &tiff, const QByteArray &before = {})
{
    if (jpeg.size() < 4 || quint8(jpeg[0]) != 0xff || quint8(jpeg[1]) != 0xd8)
        return {};
    return jpeg.left(2) + before + app1Segment(QByteArray("Exif\0\0", 6) + tiff) + jpeg.mid(2);
}

// A HEIC through libheif's encoder with the TIFF structure as the primary
// image's EXIF block (libheif writes the word of its offset). Empty when it
// was written.
inline QString encodeHeicWithExif(const QString &path, const QImage &picture, const QByteArray &tiff)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return QStringLiteral("libheif has no HEVC encoder");
    }
    heif_encoder_set_lossy_quality(encoder, 80);
    QString failed;
    heif_image *image = detail::heifImageOf(picture);
    heif_image_handle *handle = nullptr;
    if (!image || heif_context_encode_image(context, image, encoder, nullptr, &handle).code != heif_error_Ok)
        failed = QStringLiteral("encoding failed");
    if (failed.isEmpty() && !tiff.isEmpty()
        && heif_context_add_exif_metadata(context, handle, tiff.constData(), int(tiff.size())).code
            != heif_error_Ok)
        failed = QStringLiteral("adding the EXIF block failed");
    if (failed.isEmpty()
        && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code != heif_error_Ok)
        failed = QStringLiteral("writing failed");
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return failed;
}

// Sets the file's modification time to that wall-clock time of this
// computer's zone; false when it could not.
inline bool setModifiedTo(const QString &path, const QDateTime &local)
{
    const qint64 ms = local.toMSecsSinceEpoch();
    const timespec times[2] = { { 0, UTIME_OMIT }, { time_t(ms / 1000), long(ms % 1000) * 1000000 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace vornet::test
