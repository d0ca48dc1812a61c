// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

namespace vornet::imaging {

// Reads still WebP pictures through libwebp, decoding straight at the scaled
// size asked for (libwebp scales while it decodes), where Qt 6.4's reader
// decodes the whole picture and scales it afterwards. Alpha is kept
// (premultiplied), and so is the colour space of an ICCP chunk. The picture
// is allocated under Qt's allocation limit; sizes beyond kMaxPixels are
// refused.
//
// Only the headers are read before read(). There the file is read in steps
// and decoded as it comes (libwebp's incremental decoder, which holds the
// bytes once), so that a device that stops giving bytes (a decoding asked
// to stop) ends the decoding early. What it holds, a lossless picture's
// whole canvas and the file's bytes, is in the DecodeCost image text.
class WebpHandler : public QImageIOHandler
{
public:
    WebpHandler() = default;

    bool canRead() const override;
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // The device starts with a WebP file that is no animation. Consumes nothing.
    static bool isStillWebp(QIODevice *device);

private:
    // The headers, read once without consuming them; false when they could
    // not be read or libwebp finds no still picture in them.
    bool load() const;

    mutable bool mLoaded = false;
    mutable bool mLoadedOk = false;
    mutable QSize mSize;
    mutable qint64 mFileSize = 0;
    mutable bool mAlpha = false;
    mutable QByteArray mIccProfile;
    QSize mScaledSize;
};

} // namespace vornet::imaging
