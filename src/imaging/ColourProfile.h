// SPDX-License-Identifier: MIT
#pragma once

#include <QColorSpace>
#include <QImage>
#include <QPointF>

class QIODevice;

namespace vornet::imaging {

// Pictures are shown as sRGB, the colours a screen is taken to have. A file
// that carries a colour profile (an ICC profile, or the colour description of
// a HEIF file) says what its numbers mean; shown unconverted, a wide-gamut
// picture looks dull and off in hue.

// The picture's numbers converted from the colour space it is tagged with to
// sRGB, on the thread that calls it. Left as it is when it carries none, one
// Qt cannot convert from (a profile Qt could not read is never attached), or
// sRGB itself, so that an untagged or sRGB picture keeps every pixel.
void convertToSrgb(QImage &picture);

// Whether the PNG file the device holds from its start carries an iCCP chunk
// before its image data. Qt's reader also makes a colour space of a lone gAMA
// chunk, which many writers put in as a habit and no viewer of this kind
// honours; only a profile counts. Reads chunk headers only, skipping their
// data, and leaves the device where it was. False where the file cannot be
// read as a PNG.
bool pngHasIccProfile(QIODevice &device);

// An ICC profile longer than this is no profile a camera or a phone writes;
// it is not read.
inline constexpr qint64 kMaxIccProfileBytes = 4 * 1024 * 1024;

// The colours a CICP description names (ITU-T H.273 codes, as HEIF's nclx box
// and AVIF's sequence header give them), with the primaries' chromaticities
// the decoder tells for that code; none for sRGB itself (BT.709's primaries),
// an unspecified description, or a transfer Qt 6.4 has no curve for (PQ, HLG,
// the logarithmic ones). The BT.709 family's curves are a camera's, not a
// screen's: decoders show such 8-bit pictures as sRGB, and so does this one,
// converting only the gamut. Inline, since the readers of imaging/'s folders
// see its headers but do not link it.
inline QColorSpace cicpColourSpace(
    int primaries, int transfer, QPointF white, QPointF red, QPointF green, QPointF blue)
{
    QColorSpace::TransferFunction curve = QColorSpace::TransferFunction::SRgb;
    float gamma = 0.0f;
    switch (transfer) {
    case 1: // BT.709
    case 2: // unspecified
    case 6: // BT.601
    case 13: // IEC 61966-2-1, sRGB
    case 14: // BT.2020, 10 bits
    case 15: // BT.2020, 12 bits
        break;
    case 8:
        curve = QColorSpace::TransferFunction::Linear;
        break;
    case 4: // BT.470 System M
        curve = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case 5: // BT.470 System B, G
        curve = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    default:
        return {};
    }
    switch (primaries) {
    case 1: // BT.709
    case 2: // unspecified
        if (curve == QColorSpace::TransferFunction::SRgb)
            return {};
        return QColorSpace(QColorSpace::Primaries::SRgb, curve, gamma);
    case 4: // BT.470 System M
    case 5: // BT.470 System B, G
    case 6: // BT.601
    case 7: // SMPTE 240M
    case 8: // generic film
    case 9: // BT.2020 and BT.2100
    case 11: // SMPTE RP 431-2 (DCI-P3)
    case 12: // SMPTE EG 432-1 (Display P3)
    case 22: // EBU Tech 3213-E
        return QColorSpace(white, red, green, blue, curve, gamma);
    default:
        return {};
    }
}

} // namespace vornet::imaging
