// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

#include <memory>

namespace vornet::imaging {

// Reads the primary image of a HEIC or HEIF file through libheif, with its
// alpha channel (AVIF files are AvifHandler's). libheif reads the device
// through callbacks, never a path, and decodes only the part of the file it
// needs. 8-bit pictures come from libheif as RGB planes, converted by libyuv
// on every core (HevcDecoder.h), and are interleaved and scaled by libyuv.
//
// libheif turns and mirrors the picture (irot, imir) and crops it (clap) while
// decoding, so the picture read() gives is upright; the handler reports no
// transformation of its own, and the file's EXIF orientation is ignored (it
// repeats the same turn). Size is the stored size ('ispe', not turned); the
// size read() produces is in the image text (DecodedSize.h). A scaled size is
// met from the file's own thumbnail when one is at least that large, and
// otherwise by decoding the primary image and scaling it down. The picture
// carries the colour space of the primary image's ICC profile or nclx
// description (as ColourProfile.h converts from).
//
// Files whose stored or decoded size exceeds kMaxPixels are refused before
// anything is decoded, and no picture may pass Qt's allocation limit. libheif
// is told to refuse sides longer than those of a square picture within that
// limit (16384 pixels for 1 GB) while it reads the file, and, while it decodes
// a picture, sides longer than the picture's own: it cannot be told a pixel
// count, and a grid whose header claims a larger canvas than the picture
// would otherwise make it allocate gigabytes. What the decoding holds at its
// peak (libheif's planes and its picture, which becomes ours without a copy)
// is in the DecodeCost image text, for each thumbnail it may decode instead.
class HeifHandler : public QImageIOHandler
{
public:
    HeifHandler();
    ~HeifHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // "heic", "heif" or "avif" by the file's main brand when the device starts
    // with a HEIF file-type box libheif reads; empty otherwise. Consumes
    // nothing. This reader takes "heic" and "heif".
    static QByteArray formatOf(QIODevice *device);

    // The TIFF structure of the first EXIF block of the primary image of the
    // HEIF file the device holds from its current position; empty when there
    // is none or the file cannot be read. A random-access device is left where
    // it was. Blocks longer than kMaxExifBytes are not read.
    static QByteArray exifOf(QIODevice *device);
    static constexpr qint64 kMaxExifBytes = 4 * 1024 * 1024;

private:
    struct Context;
    static std::unique_ptr<Context> openContext(QIODevice *device);
    // Parses the file's boxes once; null when they cannot be read.
    Context *context() const;

    mutable std::unique_ptr<Context> mContext;
    mutable bool mContextTried = false;
    QSize mScaledSize;
};

} // namespace vornet::imaging
