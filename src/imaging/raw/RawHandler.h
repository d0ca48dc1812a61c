// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/DecodedSize.h"

#include <QImageIOHandler>
#include <QSize>

#include <memory>

class LibRaw;

namespace vornet::imaging {

class DeviceStream;

// Shows a camera RAW file by the thumbnail LibRaw finds in it; the raw
// sensor data is never demosaiced. Size is sizes.width x sizes.height, not
// turned.
//
// A JPEG thumbnail, the usual kind, is not decoded here: the handler tells
// where it lies in the file and how far to turn it (the EmbeddedJpeg image
// text, DecodedSize.h), and the loader decodes it as it decodes a .jpg file;
// read() refuses it. An 8-bit bitmap thumbnail is read from the file in
// read(), after the loader has claimed what it costs (the DecodeCost text),
// held once (in LibRaw) while it becomes the picture, and turned upright by
// the file's orientation (sizes.flip): read() gives it upright and the
// handler reports no transformation; the size it produces is in the image
// text (DecodedSize).
//
// A file without a thumbnail of those kinds cannot be read, though its size
// is told when its headers could be. Headers that claim more than kMaxPixels,
// for the raw image or the thumbnail, are refused before the thumbnail is
// read.
//
// Most RAW formats are TIFF files, so this handler never claims a device by
// its content: it is asked for by the format name "raw", chosen by the
// file's suffix.
class RawHandler : public QImageIOHandler
{
public:
    RawHandler();
    ~RawHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

private:
    enum class Thumbnail { None, Jpeg, Bitmap };

    // Reads the headers once; false when they, or what they say of the
    // thumbnail, cannot be used (mHeaderRead tells whether the headers could
    // be read).
    bool parse() const;
    QSize shownThumbnailSize() const;
    void release() const;

    mutable bool mParsed = false;
    mutable bool mParsedOk = false;
    mutable bool mHeaderRead = false;
    mutable QSize mStored;
    mutable int mFlip = 0;
    mutable Thumbnail mThumbnailKind = Thumbnail::None;
    mutable EmbeddedJpeg mJpeg;
    mutable QSize mThumbnailSize; // a bitmap's, as stored, before turning
    // Kept from parse() to read() for a bitmap thumbnail. The stream is
    // declared first, so that LibRaw, which reads it, is destroyed before it.
    mutable std::unique_ptr<DeviceStream> mStream;
    mutable std::unique_ptr<LibRaw> mRaw;
    QSize mScaledSize;
};

} // namespace vornet::imaging
