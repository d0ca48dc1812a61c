// SPDX-License-Identifier: MIT
#include "RawHandler.h"

#include "DeviceStream.h"

#include "imaging/ImageLoader.h"

#include <QImage>
#include <QTransform>
#include <QVariant>

#include <libraw/libraw.h>

#include <cstring>
#include <memory>

namespace vornet::imaging {

namespace {

// The smallest JPEG file there is: its markers alone take more.
constexpr qint64 kMinJpegLength = 4;
// A bitmap thumbnail as LibRaw reads it (16 bits a channel at most, then
// brought to 8 bits beside it) and as our picture.
constexpr qint64 kBitmapBytesPerPixel = 6 + 3 + 4;

// Shows a camera raw file by its embedded thumbnail instead of developing the sensor data. parse()
// opens the device with LibRaw once, records stored size and flip, and keeps a copy of the
// thumbnail as JPEG bytes or plain pixels. canRead(), read() and option() share those cached
// results, and read() scales and turns the copy into the final image. A file whose header opens
// but whose thumbnail is unusable is still recognised, though read() fails on it.
bool withinPixelLimit(qint64 width, qint64 height)
{
    // The 64-bit parameters keep the product of two int sides from overflowing. An invalid QSize,
    // with sides of -1, fails as well.
    return width > 0 && height > 0 && width * height <= kMaxPixels;
}

// What LibRaw will read for a thumbnail that is no JPEG.
class RawFile : public LibRaw
{
public:
    RawFile()
        : LibRaw(LIBRAW_OPTIONS_NONE)
    { }
    // LibRaw 0.20's layered thumbnail reads colours x tlength bytes into a
    // buffer of colours x twidth x theight: a file that claims a longer
    // thumbnail than its sides make it write past its buffer.
    bool overreadsThumbnail() const
    {
        return write_thumb == &RawFile::layer_thumb
            && qint64(imgdata.thumbnail.tlength)
            > qint64(imgdata.thumbnail.twidth) * imgdata.thumbnail.theight;
    }
};

// LibRaw's default reports every damaged file on standard error.
void ignoreDataError(void *, const char *, const int) { }

// LibRaw's sizes.flip: 3 is upside down, 5 and 6 are a quarter turn anti-
// and clockwise; anything else is shown as stored.
int quarterTurns(int flip)
{
    // The result counts clockwise quarter turns, so the anticlockwise turn of flip 5 becomes 3, or
    // 270 degrees.
    switch (flip) {
    case 3:
        return 2;
    case 5:
        return 3;
    case 6:
        return 1;
    default:
        return 0;
    }
}

} // namespace

RawHandler::RawHandler() = default;

RawHandler::~RawHandler() = default;

void RawHandler::release() const
{
    mRaw.reset();
    mStream.reset();
}

bool RawHandler::parse() const
{
    if (mParsed)
        return mParsedOk;
    mParsed = true;
    QIODevice *dev = device();
    if (!dev || !dev->isReadable())
        return false;

    mStream = std::make_unique<DeviceStream>(dev);
    if (!mStream->valid()) {
        release();
        return false;
    }
    auto raw = std::make_unique<RawFile>();
    const RawFile &inspected = *raw;
    mRaw = std::move(raw);
    mRaw->set_dataerror_handler(&ignoreDataError, nullptr);
    if (mRaw->open_datastream(mStream.get()) != LIBRAW_SUCCESS) {
        release();
        return false;
    }
    const libraw_image_sizes_t &sizes = mRaw->imgdata.sizes;
    mStored = QSize(sizes.width, sizes.height);
    mFlip = sizes.flip;
    mHeaderRead = true;
    const libraw_thumbnail_t &thumbnail = mRaw->imgdata.thumbnail;
    const bool usable = withinPixelLimit(sizes.width, sizes.height)
        && withinPixelLimit(sizes.raw_width, sizes.raw_height) && thumbnail.tlength > 0
        && qint64(thumbnail.tlength) <= mStream->size()
        && (!(thumbnail.twidth || thumbnail.theight)
            || withinPixelLimit(thumbnail.twidth, thumbnail.theight));
    if (!usable) {
        release();
        return false;
    }

    if (mRaw->is_jpeg_thumb()) {
        // Where unpack_thumb() would read it from: tlength bytes at toffset.
        const qint64 offset = mRaw->get_internal_data_pointer()->internal_data.toffset;
        const qint64 length = thumbnail.tlength;
        const qint64 size = mStream->size();
        const qint64 origin = mStream->origin();
        // Nothing more is read through LibRaw.
        release();
        if (offset <= 0 || length < kMinJpegLength || offset > size - length)
            return false;
        mJpeg = EmbeddedJpeg { origin + offset, length, quarterTurns(mFlip) };
        mThumbnailKind = Thumbnail::Jpeg;
    } else {
        if (!withinPixelLimit(thumbnail.twidth, thumbnail.theight) || inspected.overreadsThumbnail()) {
            release();
            return false;
        }
        mThumbnailKind = Thumbnail::Bitmap;
        mThumbnailSize = QSize(thumbnail.twidth, thumbnail.theight);
    }
    mParsedOk = true;
    return true;
}

QSize RawHandler::shownThumbnailSize() const
{
    // An odd number of quarter turns swaps the sides: 160 by 120 with flip 6 is shown as 120 by
    // 160.
    return quarterTurns(mFlip) % 2 ? mThumbnailSize.transposed() : mThumbnailSize;
}

bool RawHandler::canRead() const
{
    // The result is ignored on purpose, since recognition needs the header and not the thumbnail.
    parse();
    if (!mHeaderRead)
        return false;
    setFormat("raw");
    return true;
}

bool RawHandler::read(QImage *image)
{
    // A JPEG thumbnail is the loader's to decode (EmbeddedJpeg).
    if (!image || !parse() || mThumbnailKind != Thumbnail::Bitmap || !mRaw)
        return false;
    const QSize target = mScaledSize.isValid() ? mScaledSize : shownThumbnailSize();
    const int turns = quarterTurns(mFlip);
    // The thumbnail is scaled as stored, then turned.
    const QSize storedTarget = turns % 2 ? target.transposed() : target;

    mStream->clearShortRead();
    const bool unpacked = mRaw->unpack_thumb() == LIBRAW_SUCCESS && !mStream->shortRead();
    const libraw_thumbnail_t &thumbnail = mRaw->imgdata.thumbnail;
    const qint64 pixels = qint64(mThumbnailSize.width()) * mThumbnailSize.height();
    const qint64 channels
        = unpacked && pixels > 0 && thumbnail.tlength % pixels == 0 ? thumbnail.tlength / pixels : 0;
    QImage picture;
    if (unpacked && thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP && thumbnail.thumb
        && QSize(thumbnail.twidth, thumbnail.theight) == mThumbnailSize && (channels == 1 || channels == 3)
        && QImageIOHandler::allocateImage(
            mThumbnailSize, channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8, &picture)) {
        const qsizetype row = qsizetype(mThumbnailSize.width()) * channels;
        for (int y = 0; y < mThumbnailSize.height(); ++y)
            std::memcpy(picture.scanLine(y), thumbnail.thumb + y * row, size_t(row));
    }
    // LibRaw's copy of the thumbnail goes before the picture is scaled.
    release();
    if (picture.isNull())
        return false;
    if (picture.size() != storedTarget)
        picture = picture.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (turns != 0)
        picture = picture.transformed(QTransform().rotate(90 * turns));
    *image = picture;
    return !image->isNull();
}

QVariant RawHandler::option(ImageOption option) const
{
    if (option == ScaledSize)
        return mScaledSize;
    if (option != Size && option != Description)
        return {};
    const bool readable = parse();
    if (option == Size)
        return mHeaderRead && !mStored.isEmpty() ? QVariant(mStored) : QVariant();
    if (!readable)
        return {};
    if (mThumbnailKind == Thumbnail::Jpeg)
        return embeddedJpegText(mJpeg);
    const QSize shown = shownThumbnailSize();
    const qint64 bytes = qint64(shown.width()) * shown.height() * kBitmapBytesPerPixel;
    return decodedSizeText(mScaledSize.isValid() ? mScaledSize : shown) + QStringLiteral("\n\n")
        + decodeCostText({ { shown, bytes } });
}

void RawHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        mScaledSize = value.toSize();
}

bool RawHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == Description;
}

} // namespace vornet::imaging
