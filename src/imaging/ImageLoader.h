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

namespace vornet::imaging {

// The one progress callback that every image view hands to its decoders:
// percent 0..100; returning false asks the decoder to stop. A decoding that
// reported anything always ends with a report of exactly 100, also when it
// failed or was stopped.
using ProgressCallback = bool (*)(qint32 percent);

// Safe to call from any thread; decoding picks the callback up when it starts.
void setProgressCallback(ProgressCallback callback);
ProgressCallback progressCallback();

enum class LoadStatus {
    Loaded,
    NoFile, // the name is empty or names nothing that exists, or a folder
    Damaged, // not a picture we read, truncated, or the decoder gave up
    TooLarge, // the header claims more than kMaxPixels
    Stopped, // the progress callback asked to stop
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

// Reads and decodes a picture file at the size it will be drawn: fitRect()
// of the picture (turned upright) in viewSize logical pixels, times
// devicePixelRatio. An empty viewSize decodes at the picture's own size.
// With reportProgress the global callback hears how much of the file has been
// consumed. Uses no widgets, so worker threads may call it at the same time
// (with reportProgress false). A camera RAW file's JPEG preview is decoded as
// a .jpg file is, read in place through the same device (DecodedSize.h).
//
// Every decoding claims its memory from DecodeBudget::shared() before it
// starts. Without a worker it is the selected picture's, which read-ahead
// makes room for. Read-ahead passes a WorkerDecoding: its decoding waits for
// room while stillWanted says yes (Stopped when it gave up) and stops when
// the selected picture needs the room (Stopped too).
struct WorkerDecoding
{
    // Asked now and then while the decoding waits for room in the budget.
    std::function<bool()> stillWanted;
    // Once set, the next read fails and the decoding ends Stopped. Not owned.
    const std::atomic<bool> *stop = nullptr;
    // The share of the file consumed so far, 0..99 (it is never set to 100),
    // for a thread that follows the decoding. Not owned.
    std::atomic<qint32> *progress = nullptr;
    // Set once the decoding has its room and begins on the pixels. Not owned.
    std::atomic<bool> *decoding = nullptr;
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

LoadResult loadImage(const QString &path, QSize viewSize, qreal devicePixelRatio, bool reportProgress,
    const WorkerDecoding *worker = nullptr, Fit fit = Fit::Stretch);

// The loader's seam for tests: told of every decoding of pixels as it begins,
// on the thread that decodes. None is set in the program.
class DecodeWatcher
{
public:
    virtual ~DecodeWatcher();
    virtual void decodeStarting(const QString &path) = 0;
};
// Not owned; null for none. The watcher must outlive every decoding that
// may see it.
void setDecodeWatcher(DecodeWatcher *watcher);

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
