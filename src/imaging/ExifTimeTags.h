// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace vornet::imaging {

// The tags a capture time is made of, as a TIFF structure holds them: the
// EXIF block of a JPEG or a HEIF file (from its TIFF header on), or a TIFF
// file's own directories. The texts are the tags' bytes up to their first
// NUL, trailing blanks cut; empty where the tag is missing or unusable.
struct ExifTimeTags
{
    QByteArray dateTimeOriginal; // 0x9003, "YYYY:MM:DD HH:MM:SS"
    QByteArray subSecTimeOriginal; // 0x9291, the digits of the fraction of that second
};

// More entries than this make a directory refused: real ones hold well under
// a hundred, and each entry is 12 bytes to read.
inline constexpr int kMaxTiffEntries = 1024;
// Longer texts are refused: a date and time is 20 bytes with its NUL.
inline constexpr int kMaxTimeTagBytes = 64;

// Reads IFD0, follows its EXIF pointer (0x8769) to the EXIF directory and
// takes the two tags from there (or from IFD0, where some writers of TIFF
// files put them). Both byte orders. Every offset and count is checked
// against the bytes given before anything is read, so nothing outside them
// is ever touched; a directory with too many entries, an EXIF pointer back
// to IFD0 and a text longer than kMaxTimeTagBytes are refused. No further
// directory is followed, so no chain of them can loop.
ExifTimeTags readExifTimeTags(QByteArrayView tiff);

// The same for a TIFF structure that starts at the device's current
// position and may lie anywhere after it (a TIFF file often keeps its
// directories at the end): only the directories and the two texts are
// read. A device that cannot seek is read up to kMaxSequentialTiffBytes.
// A random-access device is left where it was.
ExifTimeTags readExifTimeTags(QIODevice &device);
inline constexpr qint64 kMaxSequentialTiffBytes = 1024 * 1024;

} // namespace vornet::imaging
