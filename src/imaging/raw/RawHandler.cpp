// SPDX-License-Identifier: MIT
#include "RawHandler.h"

#include "DeviceStream.h"

#include "imaging/DecodedSize.h"
#include "imaging/ImageLoader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QTransform>
#include <QVariant>

#include <libraw/libraw.h>

#include <cstring>
#include <memory>

namespace vornet::imaging {

namespace {

bool withinPixelLimit(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height <= kMaxPixels;
}

// LibRaw's default reports every damaged file on standard error.
void ignoreDataError(void *, const char *, const int) { }

struct MemImageRelease
{
    void operator()(libraw_processed_image_t *image) const { LibRaw::dcraw_clear_mem(image); }
};

// LibRaw's sizes.flip: 3 is upside down, 5 and 6 are a quarter turn anti-
// and clockwise; anything else is shown as stored.
int quarterTurns(int flip)
{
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

bool RawHandler::parse() const
{
    if (mParsed)
        return mParsedOk;
    mParsed = true;
    QIODevice *dev = device();
    if (!dev || !dev->isReadable())
        return false;

    DeviceStream stream(dev);
    if (!stream.valid())
        return false;
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(&ignoreDataError, nullptr);
    if (raw->open_datastream(&stream) != LIBRAW_SUCCESS)
        return false;
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    mStored = QSize(sizes.width, sizes.height);
    mFlip = sizes.flip;
    mHeaderRead = true;
    if (!withinPixelLimit(sizes.width, sizes.height) || !withinPixelLimit(sizes.raw_width, sizes.raw_height))
        return false;

    const libraw_thumbnail_t &thumbnail = raw->imgdata.thumbnail;
    if (thumbnail.tlength == 0 || qint64(thumbnail.tlength) > stream.size())
        return false;
    if ((thumbnail.twidth || thumbnail.theight) && !withinPixelLimit(thumbnail.twidth, thumbnail.theight))
        return false;
    stream.clearShortRead();
    if (raw->unpack_thumb() != LIBRAW_SUCCESS || stream.shortRead())
        return false;

    if (thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG) {
        if (!thumbnail.thumb)
            return false;
        mThumbnail = QByteArray(thumbnail.thumb, qsizetype(thumbnail.tlength));
        QBuffer buffer;
        buffer.setData(mThumbnail);
        if (!buffer.open(QIODevice::ReadOnly))
            return false;
        QImageReader reader(&buffer, "jpeg");
        const QSize size = reader.size();
        if (!withinPixelLimit(size.width(), size.height()))
            return false;
        mThumbnailKind = Thumbnail::Jpeg;
        mThumbnailSize = size;
    } else if (thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        int error = 0;
        const std::unique_ptr<libraw_processed_image_t, MemImageRelease> bitmap(
            raw->dcraw_make_mem_thumb(&error));
        if (!bitmap || bitmap->type != LIBRAW_IMAGE_BITMAP || bitmap->bits != 8
            || (bitmap->colors != 1 && bitmap->colors != 3)
            || !withinPixelLimit(bitmap->width, bitmap->height)
            || qint64(bitmap->data_size) != qint64(bitmap->width) * bitmap->height * bitmap->colors)
            return false;
        mThumbnail = QByteArray(reinterpret_cast<const char *>(bitmap->data), qsizetype(bitmap->data_size));
        mThumbnailKind = Thumbnail::Bitmap;
        mThumbnailSize = QSize(bitmap->width, bitmap->height);
        mThumbnailChannels = bitmap->colors;
    } else {
        return false;
    }
    mParsedOk = true;
    return true;
}

QSize RawHandler::shownThumbnailSize() const
{
    return quarterTurns(mFlip) % 2 ? mThumbnailSize.transposed() : mThumbnailSize;
}

bool RawHandler::canRead() const
{
    parse();
    if (!mHeaderRead)
        return false;
    setFormat("raw");
    return true;
}

bool RawHandler::read(QImage *image)
{
    if (!image || !parse())
        return false;
    const QSize target = mScaledSize.isValid() ? mScaledSize : shownThumbnailSize();
    const int turns = quarterTurns(mFlip);
    // The thumbnail is scaled as stored, then turned.
    const QSize storedTarget = turns % 2 ? target.transposed() : target;

    QImage picture;
    if (mThumbnailKind == Thumbnail::Jpeg) {
        QBuffer buffer;
        buffer.setData(mThumbnail);
        if (!buffer.open(QIODevice::ReadOnly))
            return false;
        QImageReader reader(&buffer, "jpeg");
        // The file's orientation is sizes.flip; an EXIF tag inside the
        // thumbnail would turn it a second time.
        reader.setAutoTransform(false);
        reader.setScaledSize(storedTarget);
        if (!reader.read(&picture))
            return false;
    } else {
        const QImage::Format format
            = mThumbnailChannels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
        if (!QImageIOHandler::allocateImage(mThumbnailSize, format, &picture))
            return false;
        const qsizetype row = qsizetype(mThumbnailSize.width()) * mThumbnailChannels;
        for (int y = 0; y < mThumbnailSize.height(); ++y)
            std::memcpy(picture.scanLine(y), mThumbnail.constData() + y * row, size_t(row));
    }
    if (picture.isNull())
        return false;
    if (picture.size() != storedTarget)
        picture = picture.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (turns != 0) {
        // QImage::transformed() drops the colour space in Qt 6.4.
        const QColorSpace space = picture.colorSpace();
        picture = picture.transformed(QTransform().rotate(90 * turns));
        picture.setColorSpace(space);
    }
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
    return decodedSizeText(mScaledSize.isValid() ? mScaledSize : shownThumbnailSize());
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
