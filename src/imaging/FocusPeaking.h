// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRgb>

#include <atomic>

namespace vornet::imaging {

struct PeakingOptions
{
    // The least size of the Laplacian of the luminance (0..255, the same
    // 4-neighbour Laplacian as the sharpness figure's) at a marked pixel.
    // A crisp edge between tones 40 apart reaches it; an edge of full
    // contrast blurred by a Gaussian of 2 pixels reaches about 15. Noise of
    // 3 tones (what is left of a high-ISO photograph scaled down to the
    // screen) gives a Laplacian whose standard deviation is about 13, so
    // that three pixels in a thousand of a flat, noisy area are marked.
    int threshold = 40;
    // Drawn opaque where the picture is in focus.
    QRgb colour = qRgb(255, 32, 32);
};

// The focus-peaking overlay of a picture as it is shown (at display size,
// where the plane of focus shows at fitted size): an image of its size,
// Format_ARGB32_Premultiplied, options.colour at every pixel whose Laplacian
// reaches the threshold and transparent elsewhere (the outermost pixels,
// which lack neighbours, too). Drawn over the picture at the same size.
//
// A null image for a null picture or once *stop is set (checked every row;
// null for none). Pure and re-entrant, like sharpnessOf().
QImage focusPeaking(
    const QImage &picture, const PeakingOptions &options = {}, const std::atomic<bool> *stop = nullptr);

} // namespace vornet::imaging
