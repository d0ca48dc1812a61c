// SPDX-License-Identifier: MIT
#include "FocusPeaking.h"

#include "imaging/LuminanceGrid.h"

#include <array>
#include <cstring>
#include <vector>

namespace vornet::imaging {

QImage focusPeaking(const QImage &picture, const PeakingOptions &options, const std::atomic<bool> *stop)
{
    const LumaRows luma(picture);
    if (luma.isNull())
        return {};
    const int width = luma.width();
    const int height = luma.height();
    QImage overlay(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (overlay.isNull())
        return {};
    const quint32 mark
        = qPremultiply(qRgba(qRed(options.colour), qGreen(options.colour), qBlue(options.colour), 255));
    const qint32 threshold = options.threshold;

    // Three rows of luma at a time, the one above, this one and the one below.
    std::array<std::vector<quint32>, 3> rows;
    const auto read = [&](int y, std::vector<quint32> &into) {
        into.assign(size_t(width), 0);
        luma.add(y, 0, width, into.data());
    };
    for (int y = 0; y < qMin(2, height); ++y)
        read(y, rows[size_t(y)]);
    std::memset(overlay.scanLine(0), 0, size_t(width) * 4);
    for (int y = 1; y < height; ++y) {
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        auto *out = reinterpret_cast<quint32 *>(overlay.scanLine(y));
        if (y == height - 1) {
            std::memset(out, 0, size_t(width) * 4);
            break;
        }
        const auto *above = reinterpret_cast<const qint32 *>(rows[size_t(y - 1) % 3].data());
        const auto *row = reinterpret_cast<const qint32 *>(rows[size_t(y) % 3].data());
        read(y + 1, rows[size_t(y + 1) % 3]);
        const auto *below = reinterpret_cast<const qint32 *>(rows[size_t(y + 1) % 3].data());
        out[0] = 0;
        // Branch-free, so that the loop vectorises.
        for (int x = 1; x + 1 < width; ++x) {
            const qint32 laplacian = above[x] + below[x] + row[x - 1] + row[x + 1] - 4 * row[x];
            const qint32 size = laplacian < 0 ? -laplacian : laplacian;
            out[x] = size >= threshold ? mark : 0u;
        }
        if (width > 1)
            out[width - 1] = 0;
    }
    return overlay;
}

} // namespace vornet::imaging
