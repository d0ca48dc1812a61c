// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

class QIODevice;

namespace vornet::imaging {

struct ExifTimeTags;

// When a picture was taken, as its camera's clock said.
//
// EXIF times are the camera's wall-clock time without a time zone. They are
// kept as such, as milliseconds from 1970-01-01 00:00 of that clock (the
// wall-clock time read as if it were UTC), and a modification time is turned
// into this computer's wall-clock time the same way, so that a picture
// without EXIF among ones with it is compared on the same clock. The offset
// tags (OffsetTimeOriginal) are not used: pictures of one series come from one
// camera on one clock, and an offset known for some pictures and not for
// others would only tell them apart.
struct CaptureTime
{
    enum class Source {
        Exif, // DateTimeOriginal of an EXIF block or a TIFF file, with SubSecTimeOriginal
        CameraRaw, // LibRaw's time of a camera RAW file, whole seconds
        Modified, // the file's modification time: the file told no other
    };

    qint64 wallClockMs = 0;
    Source source = Source::Modified;
    // The time had a fraction of its second (SubSecTimeOriginal, or a
    // modification time); without one it is a whole second.
    bool subSeconds = false;

    // The same wall-clock time as a QDateTime in this computer's zone, for
    // showing it.
    QDateTime dateTime() const;

    // A modification time in nanoseconds since the epoch (FileStamp's).
    static CaptureTime fromModified(qint64 modifiedNs);

    friend bool operator==(const CaptureTime &, const CaptureTime &) = default;
};

// The time the two tags give: "YYYY:MM:DD HH:MM:SS" (dashes in the date and
// a "T" before the time are taken too), and the fraction's digits to the
// millisecond. Nothing for a blank, zero or impossible date.
std::optional<CaptureTime> captureTimeFromTags(const ExifTimeTags &tags);

// From the TIFF structure of an EXIF block: JpegLayout::exif as the marker
// walk keeps it, or an EXIF block of any other file from its TIFF header on.
std::optional<CaptureTime> captureTimeFromExif(QByteArrayView tiff);

// The camera's own time of a picture whose file the device holds from its
// current position (a random-access device is left where it was):
//   "jpg"                  the EXIF block, found by the marker walk
//   "tif"                  the TIFF file's own directories
//   "heic", "heif", "avif" the EXIF block of the primary image, through libheif
//   a camera RAW suffix    LibRaw's time, whole seconds
// formatName is the loader's (LoadResult::formatName); other formats carry
// no time we read. Nothing where the file tells none: the caller falls back
// to the modification time it has (CaptureTime::fromModified). The loader
// may call it on the file it has open, so that the time is read with the
// header and the file is not opened a second time.
std::optional<CaptureTime> readCaptureTime(QIODevice &device, QStringView formatName);

// The same from the first bytes of a file, as many as the caller has read:
// a JPEG's EXIF block lies within its first 64 KB and a few segments, a
// HEIF file's anywhere, a TIFF file's directories often at its end.
std::optional<CaptureTime> readCaptureTime(QByteArrayView firstBytes, QStringView formatName);

// The format readCaptureTime() needs for the file at path, as the loader
// names it: a camera RAW file by its suffix, the others by their content
// (the device's next bytes, which are not consumed).
QString captureTimeFormat(QIODevice &device, const QString &path);

// Whether the suffix (lower case, without its dot) names a camera RAW file.
bool isCameraRawSuffix(QStringView suffix);

// The capture time of the picture file at path: its camera's time, or its
// modification time where the file tells none. Nothing when path names no
// regular file or it cannot be opened. The file is opened as the program's
// own files are (files/RegularFile.h: without blocking, so that a FIFO put
// there does not hang the caller) and only read.
//
// Pure and re-entrant: any number of threads may call these functions at
// once.
std::optional<CaptureTime> captureTimeOf(const QString &path);

} // namespace vornet::imaging
