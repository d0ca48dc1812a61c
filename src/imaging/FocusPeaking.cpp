// SPDX-License-Identifier: MIT
#include "FocusPeaking.h"

#include "imaging/LuminanceGrid.h"

#include <cmath>
#include <cstring>

namespace vornet::imaging {

QImage focusPeaking(const QImage &picture, const PeakingOptions &options, const std::atomic<bool> *stop)
{
    if (picture.isNull())
        return {};
    const std::optional<LuminanceGrid> grid
        = luminanceGrid(picture, picture.size(), QRect(QPoint(0, 0), picture.size()), stop);
    if (!grid)
        return {};
    QImage overlay(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (overlay.isNull())
        return {};
    overlay.fill(Qt::transparent);
    const quint32 mark
        = qPremultiply(qRgba(qRed(options.colour), qGreen(options.colour), qBlue(options.colour), 255));
    const float threshold = float(options.threshold);
    const int width = picture.width();
    for (int y = 1; y + 1 < picture.height(); ++y) {
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        const float *above = grid->values.data() + size_t(y - 1) * size_t(width);
        const float *row = above + width;
        const float *below = row + width;
        auto *out = reinterpret_cast<quint32 *>(overlay.scanLine(y));
        for (int x = 1; x + 1 < width; ++x) {
            const float laplacian = above[x] + below[x] + row[x - 1] + row[x + 1] - 4 * row[x];
            if (std::fabs(laplacian) >= threshold)
                out[x] = mark;
        }
    }
    return overlay;
}

} // namespace vornet::imaging
