// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

namespace vornet::imaging {

// Reads still WebP pictures through libwebp, decoding straight at the scaled
// size asked for (libwebp scales while it decodes), where Qt 6.4's reader
// decodes the whole picture and scales it afterwards. Alpha is kept
// (premultiplied), and so is the colour space of an ICCP chunk. The picture is allocated under Qt's allocation limit;
// sizes beyond kMaxPixels are refused.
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
    // The whole file, read once; false when it could not be read or libwebp
    // finds no picture in it.
    bool load() const;

    mutable bool mLoaded = false;
    mutable bool mLoadedOk = false;
    mutable QByteArray mData;
    mutable QSize mSize;
    mutable bool mAlpha = false;
    mutable QByteArray mIccProfile;
    QSize mScaledSize;
};

} // namespace vornet::imaging
