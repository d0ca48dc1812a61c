// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

namespace vornet::imaging {

// Shows a camera RAW file by the thumbnail LibRaw's unpack_thumb() finds in
// it: an embedded JPEG, decoded at the scaled size with libjpeg's DCT scaling
// (its own EXIF orientation ignored), or an 8-bit bitmap. The raw sensor data
// is never demosaiced. The picture is turned upright by the file's
// orientation (sizes.flip), so read() gives it upright and the handler
// reports no transformation; the size it produces is in the image text
// (DecodedSize.h). An embedded JPEG's ICC profile stays with the picture. Size is sizes.width x sizes.height, not turned.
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
    RawHandler() = default;

    bool canRead() const override;
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

private:
    enum class Thumbnail { None, Jpeg, Bitmap };

    // Reads the headers and the thumbnail once; false when either fails
    // (mHeaderRead tells whether the headers did).
    bool parse() const;
    QSize shownThumbnailSize() const;

    mutable bool mParsed = false;
    mutable bool mParsedOk = false;
    mutable bool mHeaderRead = false;
    mutable QSize mStored;
    mutable int mFlip = 0;
    mutable Thumbnail mThumbnailKind = Thumbnail::None;
    mutable QByteArray mThumbnail; // the JPEG file, or the bitmap's rows
    mutable QSize mThumbnailSize; // as stored, before turning
    mutable int mThumbnailChannels = 0;
    QSize mScaledSize;
};

} // namespace vornet::imaging
