// SPDX-License-Identifier: MIT
#include "PcxHeader.h"

namespace vornet::imaging {

namespace {

// Turns the first 128 bytes of a PCX file into checked fields and derives the picture size, pixel
// layout, Qt image format and colour table from them. fromBytes() settles signature and layout,
// while decodable() judges the geometry and has to be asked before scan lines are interpreted.
constexpr int Manufacturer = 0x0a;
constexpr int PaletteOffset = 16;
constexpr int PaletteEntries = 16;

int word(QByteArrayView bytes, int offset)
{
    // The low byte comes first: 0x80 0x02 gives 0x0280, or 640. The casts keep bytes of 128 and
    // above from being sign-extended.
    return quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8);
}

// Only pairs that convertRow() has a case for get a layout; 2 bits in 2 planes, for example, is
// refused.
std::optional<PcxHeader::Layout> layoutFor(int bitsPerPixel, int planes)
{
    using Layout = PcxHeader::Layout;
    switch (bitsPerPixel) {
    case 1:
        if (planes == 1)
            return Layout::Monochrome;
        if (planes >= 2 && planes <= 4)
            return Layout::Planar;
        return std::nullopt;
    case 2:
    case 4:
        return planes == 1 ? std::optional(Layout::Packed) : std::nullopt;
    case 8:
        if (planes == 1)
            return Layout::Indexed256;
        if (planes == 3)
            return Layout::Rgb;
        if (planes == 4)
            return Layout::Rgba;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The colours EGA cards showed for a file written without a palette.
constexpr QRgb StandardColours[PaletteEntries] = {
    0xff000000,
    0xff0000aa,
    0xff00aa00,
    0xff00aaaa,
    0xffaa0000,
    0xffaa00aa,
    0xffaa5500,
    0xffaaaaaa,
    0xff555555,
    0xff5555ff,
    0xff55ff55,
    0xff55ffff,
    0xffff5555,
    0xffff55ff,
    0xffffff55,
    0xffffffff,
};

} // namespace

std::optional<PcxHeader> PcxHeader::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    if (quint8(bytes[0]) != Manufacturer)
        return std::nullopt;
    PcxHeader header;
    header.mVersion = quint8(bytes[1]);
    // Versions 0, 2, 3, 4 and 5 pass; 1 does not.
    if (header.mVersion != 0 && (header.mVersion < 2 || header.mVersion > 5))
        return std::nullopt;
    header.mEncoding = quint8(bytes[2]);
    if (header.mEncoding > 1)
        return std::nullopt;
    header.mBitsPerPixel = quint8(bytes[3]);
    header.mPlanes = quint8(bytes[65]);
    const auto layout = layoutFor(header.mBitsPerPixel, header.mPlanes);
    if (!layout)
        return std::nullopt;
    header.mLayout = *layout;
    header.mXMin = word(bytes, 4);
    header.mYMin = word(bytes, 6);
    header.mXMax = word(bytes, 8);
    header.mYMax = word(bytes, 10);
    header.mBytesPerLine = word(bytes, 66);
    header.mHeaderPalette.reserve(PaletteEntries);
    for (int i = 0; i < PaletteEntries; ++i) {
        const int at = PaletteOffset + 3 * i;
        header.mHeaderPalette.append(qRgb(quint8(bytes[at]), quint8(bytes[at + 1]), quint8(bytes[at + 2])));
    }
    return header;
}

QSize PcxHeader::size() const
{
    if (mXMax < mXMin || mYMax < mYMin)
        return {};
    // Both bounds belong to the picture, so 0 to 639 is 640 wide and equal bounds make one pixel.
    return QSize(mXMax - mXMin + 1, mYMax - mYMin + 1);
}

bool PcxHeader::decodable() const
{
    const QSize window = size();
    if (!window.isValid())
        return false;
    // Rounded up to whole bytes: 10 pixels at 1 bit need (10 + 7) / 8 = 2. The planes are left out
    // because BytesPerLine counts a single plane.
    const qint64 rowBytes = (qint64(window.width()) * mBitsPerPixel + 7) / 8;
    return mBytesPerLine >= rowBytes;
}

QImage::Format PcxHeader::imageFormat() const
{
    switch (mLayout) {
    case Layout::Monochrome:
        return QImage::Format_Mono;
    // QImage has no indexed format of 2 or 4 bits, so these layouts are widened to one byte a
    // pixel.
    case Layout::Planar:
    case Layout::Packed:
    case Layout::Indexed256:
        return QImage::Format_Indexed8;
    case Layout::Rgb:
        return QImage::Format_RGB32;
    case Layout::Rgba:
        return QImage::Format_ARGB32;
    }
    return QImage::Format_Invalid;
}

QVector<QRgb> PcxHeader::headerColourTable() const
{
    // The product is the number of index bits: 1 bit in 3 planes gives 8 colours, 4 bits in 1
    // plane gives 16.
    const int colours = 1 << (mBitsPerPixel * mPlanes);
    if (colours > PaletteEntries)
        return {};
    QVector<QRgb> table;
    table.reserve(colours);
    for (int i = 0; i < colours; ++i)
        table.append(mVersion == 3 ? StandardColours[i] : mHeaderPalette[i]);
    return table;
}

} // namespace vornet::imaging
