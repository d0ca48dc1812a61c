// SPDX-License-Identifier: MIT
#pragma once

#include <QColorSpace>
#include <QImage>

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

} // namespace vornet::imaging
