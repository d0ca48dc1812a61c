// SPDX-License-Identifier: MIT
#include "Sharpness.h"

#include "imaging/LuminanceGrid.h"

#include <cmath>

namespace vornet::imaging {

QSize sharpnessScale(QSize picture)
{
    const qint64 longSide = qMax(picture.width(), picture.height());
    if (picture.isEmpty() || longSide <= kSharpnessLongSide)
        return picture;
    const auto scaled = [longSide](qint64 side) {
        return int(qBound(
            qint64(1), (side * kSharpnessLongSide + longSide / 2) / longSide, qint64(kSharpnessLongSide)));
    };
    return QSize(scaled(picture.width()), scaled(picture.height()));
}

std::optional<Sharpness> sharpnessOf(const QImage &picture, const QRectF &part, const std::atomic<bool> *stop)
{
    if (picture.isNull())
        return std::nullopt;
    const QSize scale = sharpnessScale(picture.size());
    QRect cells(QPoint(0, 0), scale);
    if (!part.isEmpty()) {
        const QRectF clipped = part.intersected(QRectF(0, 0, 1, 1));
        if (clipped.isEmpty())
            return std::nullopt;
        const int left = int(std::floor(clipped.left() * scale.width()));
        const int top = int(std::floor(clipped.top() * scale.height()));
        const int right = int(std::ceil(clipped.right() * scale.width()));
        const int bottom = int(std::ceil(clipped.bottom() * scale.height()));
        cells = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(cells);
    }
    if (cells.width() < 3 || cells.height() < 3)
        return std::nullopt;

    const std::optional<LuminanceGrid> grid = luminanceGrid(picture, scale, cells, stop);
    if (!grid)
        return std::nullopt;
    const int width = cells.width();
    double sum = 0;
    double squares = 0;
    for (int y = 1; y + 1 < cells.height(); ++y) {
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const float *above = grid->values.data() + size_t(y - 1) * size_t(width);
        const float *row = above + width;
        const float *below = row + width;
        // One row in single precision, which vectorises; the rows add up in
        // double.
        float rowSum = 0;
        float rowSquares = 0;
        for (int x = 1; x + 1 < width; ++x) {
            const float laplacian = above[x] + below[x] + row[x - 1] + row[x + 1] - 4 * row[x];
            rowSum += laplacian;
            rowSquares += laplacian * laplacian;
        }
        sum += rowSum;
        squares += rowSquares;
    }
    const double count = double(width - 2) * double(cells.height() - 2);
    const double mean = sum / count;
    return Sharpness { qMax(0.0, squares / count - mean * mean), scale };
}

} // namespace vornet::imaging
