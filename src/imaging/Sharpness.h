// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <atomic>
#include <optional>

namespace vornet::imaging {

// The long side, in pixels, of the scale the sharpness figure is measured
// at. Fixed, so that the figure of a picture does not depend on the screen
// or the pane it is shown in, nor on the size it was decoded at as long as
// that is at least this large. 1024 is no larger than a fitted picture on a
// 1920 x 1080 screen (so the single view's own picture serves), it averages
// 2 x 2 pixels or more of a photograph of 8 megapixels and up (sensor noise
// and JPEG blocks, which a Laplacian takes for detail, are smoothed away), and
// its Laplacian costs about a millisecond; the time goes into the one pass
// over the picture that brings it to this scale.
inline constexpr int kSharpnessLongSide = 1024;

struct Sharpness
{
    // The variance of the Laplacian of the luminance (0..255) at the scale
    // measured at; 0 for a uniform picture or a smooth gradient, higher the
    // more fine, crisp detail there is. Only figures measured at one scale
    // compare.
    double figure = 0;
    // The size of the whole picture at the scale measured at.
    QSize measuredAt;

    // Measured at kSharpnessLongSide, not at a smaller picture's own size.
    bool atFixedScale() const { return qMax(measuredAt.width(), measuredAt.height()) == kSharpnessLongSide; }
};

// The picture's size at the scale the figure is measured at: its long side
// kSharpnessLongSide, or its own size when it is no larger.
QSize sharpnessScale(QSize picture);

// The sharpness figure of the picture, or of part of it: part is in the
// picture's own relative coordinates (0..1 across and down; the part in view
// when zoomed), null or empty for the whole picture, and clipped to it. The
// picture is brought to the fixed scale by an area average of its
// luminance (LuminanceGrid.h; only the pixels under part are read), the
// Laplacian is the 4-neighbour one, [0 1 0; 1 -4 1; 0 1 0], taken at every
// cell of the part whose neighbours lie in it too.
//
// Nothing for a null picture, a part less than 3 x 3 cells at that scale,
// or once *stop is set (null for none). Pure and re-entrant: any thread may
// call it on a picture another thread holds (it only reads it).
std::optional<Sharpness> sharpnessOf(
    const QImage &picture, const QRectF &part = QRectF(), const std::atomic<bool> *stop = nullptr);

} // namespace vornet::imaging
