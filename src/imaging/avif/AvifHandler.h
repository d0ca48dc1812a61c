// SPDX-License-Identifier: MIT
#pragma once

#include <QImageIOHandler>
#include <QSize>

#include <memory>

namespace vornet::imaging {

// Reads the primary image of an AVIF file through libavif (dav1d, on every
// core), with its alpha channel, in the colours its own matrix and range say
// (libavif's conversion, by libyuv where libyuv has it). libavif reads the
// device through callbacks, never a path, and only the parts it needs, in
// steps, so that a stop asked for while the picture comes in takes effect.
//
// The picture read() gives is upright: it is cropped ('clap'), turned
// ('irot') and mirrored ('imir') as the file says, as the HEIF reader's
// pictures are; the handler reports no transformation of its own. Size is
// the stored size ('ispe', not cropped or turned); the size read() produces
// is in the image text (DecodedSize.h). A scaled size is met by scaling the
// decoded planes before their conversion, so that only what is shown is
// converted.
//
// libavif parses no file whose stored size (a grid's canvas included) has
// more pixels than a picture of 4 bytes a pixel under Qt's allocation limit,
// or more than 32768 pixels on a side, so that it allocates no such picture;
// the stored size of such a file is read by libheif, so that the loader can
// tell that it is too large. While decoding, libavif and dav1d are held to
// the stored size, and every picture is allocated under the limit.
class AvifHandler : public QImageIOHandler
{
public:
    AvifHandler();
    ~AvifHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // The device starts with a HEIF file-type box of the AVIF brands (the
    // same test the HEIF reader leaves these files by). Consumes nothing.
    static bool isAvif(QIODevice *device);

private:
    struct Parsed;
    // Parses the file's boxes once; null when libavif cannot read them.
    Parsed *parsed() const;

    mutable std::unique_ptr<Parsed> mParsed;
    mutable bool mParseTried = false;
    // The stored size of a file libavif refused for its size; empty otherwise.
    mutable QSize mRefusedSize;
    QSize mScaledSize;
};

} // namespace vornet::imaging
