// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QVector>

#include <optional>

namespace vornet::imaging {

// The fixed 128-byte header at the start of a ZSoft PCX file.
class PcxHeader
{
public:
    static constexpr int Size = 128;

    // How the scan-line bytes map onto pixels.
    enum class Layout {
        Monochrome, // 1 bit, 1 plane: black and white
        Planar, // 1 bit in 2, 3 or 4 planes, colours from the header palette
        Packed, // 2 or 4 bits a pixel in 1 plane, colours from the header palette
        Indexed256, // 8 bits, 1 plane, palette after the picture data
        Rgb, // 8 bits in 3 planes
        Rgba, // 8 bits in 4 planes
    };

    // Accepts the bytes when they carry the PCX signature (manufacturer 10, a
    // known version and encoding) and a pixel layout this reader handles. The
    // picture window and BytesPerLine are not judged here, so that the size
    // of a damaged file can still be reported; see decodable().
    static std::optional<PcxHeader> fromBytes(QByteArrayView bytes);

    // The picture window, Xmax - Xmin + 1 by Ymax - Ymin + 1; an invalid size
    // when a maximum lies below its minimum.
    QSize size() const;
    Layout layout() const { return mLayout; }
    bool isRunLengthEncoded() const { return mEncoding == 1; }
    int bitsPerPixel() const { return mBitsPerPixel; }
    int planes() const { return mPlanes; }
    int bytesPerLine() const { return mBytesPerLine; }
    int bytesPerScanLine() const { return mBytesPerLine * mPlanes; }

    // The window is valid and every plane's line holds at least one full row
    // of pixels (longer lines are padding and are skipped).
    bool decodable() const;

    QImage::Format imageFormat() const;
    // The colours of the palette kept in the header, for the planar and packed
    // layouts (2, 4, 8 or 16 entries); version 3 files carry none and get the
    // standard 16-colour set.
    QVector<QRgb> headerColourTable() const;

private:
    PcxHeader() = default;

    Layout mLayout = Layout::Monochrome;
    int mVersion = 0;
    int mEncoding = 0;
    int mBitsPerPixel = 0;
    int mPlanes = 0;
    int mXMin = 0;
    int mYMin = 0;
    int mXMax = 0;
    int mYMax = 0;
    int mBytesPerLine = 0;
    QVector<QRgb> mHeaderPalette;
};

} // namespace vornet::imaging
