// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageInfo.h"
#include "imaging/JpegMarkers.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace vornet::imaging {

// Hears how much of the file a decoding has consumed: percent 0..100;
// returning false asks the decoder to stop. A decoding that reported anything
// always ends with a report of exactly 100, also when it failed or was
// stopped. Called on the thread that decodes.
using ProgressCallback = std::function<bool(qint32 percent)>;

enum class LoadStatus {
    Loaded,
    NoFile, // the name is empty or names nothing that exists, or a folder
    Damaged, // not a picture we read, truncated, or the decoder gave up
    TooLarge, // the header claims more than kMaxPixels
    Stopped, // stopped by its stop flag or its progress callback
    Unreadable, // the file could not be opened or is no regular file; errorText says why
    TooManyScans, // a progressive JPEG with more than kMaxJpegScans scans
    TooLargeToDecode, // decoding it alone would need more than the decode budget
    ReadError, // the system failed a read part-way (an I/O error); errorText says why
};

// Real photographs go up to about 200 megapixels. Above this a header is not
// believed: libjpeg allocates a progressive file's whole coefficient buffer
// (up to 6 bytes a pixel) whatever the output scale, so a forged header would
// cost gigabytes before a single pixel is decoded.
inline constexpr qint64 kMaxPixels = qint64(256) * 1024 * 1024;

struct LoadResult
{
    LoadStatus status = LoadStatus::NoFile;
    // Upright by EXIF orientation and already at the size it is drawn at.
    // Whatever the decoder produced (possibly nothing) when Damaged, Stopped
    // or ReadError.
    QImage picture;
    // Width and height as stored in the header (not turned by EXIF
    // orientation), as far as they could be read, and the file's length.
    ImageInfo info;
    // "jpg", "gif", "bmp", "png", "tif", "pcx", "webp", "heic", "heif" or
    // "avif", judged by the content; for a camera RAW file, and for a file
    // whose content names no format, its suffix.
    QString formatName;
    // The system's text for the errno that made the file Unreadable or a
    // read of it fail (ReadError); empty otherwise.
    QString errorText;
};

// How a decoding claims its room in DecodeBudget::shared() and when it stops.
struct DecodeControl
{
    enum class Claim {
        // A picture a view shows now: read-ahead makes room for it.
        Shown,
        // A picture wanted later: waits for room while stillWanted says yes
        // (Stopped when it gave up) and stops when a shown picture needs the
        // room (Stopped too).
        ReadAhead,
    };
    Claim claim = Claim::Shown;
    // Asked now and then while a read-ahead decoding waits for room.
    std::function<bool()> stillWanted;
    // Once set, the next read fails and the decoding ends Stopped; a claim
    // still waiting for room gives up. Not owned.
    const std::atomic<bool> *stop = nullptr;
    // The share of the file consumed so far, 0..99 (it is never set to 100),
    // for a thread that follows the decoding. Not owned.
    std::atomic<qint32> *progress = nullptr;
    // Called once the decoding has its room and begins on the pixels.
    std::function<void()> pixelsBegin;
    // Where room is short, the lowest rank waiting gets it first.
    qint64 rank = 0;
};

// How a picture is fitted into its view.
enum class Fit {
    // The preview's rule (fitRect() below): the longer side fills the view.
    Stretch,
    // The whole picture inside the view, as large as it fits.
    Inside,
};

// Reads and decodes a picture file at the size it will be drawn: fitRect()
// of the picture (turned upright) in viewSize logical pixels, times
// devicePixelRatio. An empty viewSize decodes at the picture's own size.
// progress, when set, hears how much of the file has been consumed. Uses no
// widgets and blocks until the picture is decoded: the program calls it on
// the workers of the LoaderService only, many at the same time. Without a
// control it decodes as a shown picture that is never stopped. A camera RAW
// file's JPEG preview is decoded as a .jpg file is, read in place through the
// same device (DecodedSize.h).
//
// Every decoding claims its memory from DecodeBudget::shared() before it
// starts, as control says.
LoadResult loadImage(const QString &path, QSize viewSize, qreal devicePixelRatio,
    const ProgressCallback &progress = {}, const DecodeControl *control = nullptr, Fit fit = Fit::Stretch);

// What loadImage() gives for path without reading it, after one stat: for a
// name that leads nowhere (NoFile), to something that is no regular file, or
// that the system will not look up (Unreadable). Nothing for a regular file,
// which only a decoding can tell about.
std::optional<LoadResult> settledWithoutReading(const QString &path);

// What a decoding holds at its peak, counted before it starts: the output
// image at the scale it is decoded at, 4 bytes a pixel (a JPEG is decoded at
// 1/2, 1/4 or 1/8 where that still covers target, every other format whole),
// and for a progressive JPEG its coefficient buffer as its frame header
// sizes it (JpegLayout::coefficientBytes; width x height x components x 2
// bytes where that is not known).
qint64 decodeCost(QSize stored, QSize target, bool jpeg, const JpegLayout &layout);

// The stretch-ratio fit: a picture at least as tall as wide fills the view's
// height and is centred horizontally; a wider one fills its width and is
// centred vertically. The offset is half the spare space, a half rounded up;
// it is negative where the picture overhangs the view. Empty for an empty
// picture or view.
QRect fitRect(QSize picture, QSize view);
// The picture as large as it fits inside the view, centred.
QRect fitInside(QSize picture, QSize view);
QRect fitRect(QSize picture, QSize view, Fit fit);

} // namespace vornet::imaging
