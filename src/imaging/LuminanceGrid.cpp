// SPDX-License-Identifier: MIT
#include "LuminanceGrid.h"

#include <cstring>

namespace vornet::imaging {

namespace {

// Adds the 8-bit luma of count pixels at line to sums, for pixels of bytes
// bytes whose red, green and blue lie at those byte offsets. The weights are
// Rec. 601's in 1/256; 16-bit products, so that the loop vectorises.
template <int Bytes, int Red, int Green, int Blue>
void addLuma(const uchar *__restrict line, qsizetype count, quint32 *__restrict sums)
{
    for (qsizetype i = 0; i < count; ++i) {
        const uchar *pixel = line + i * Bytes;
        sums[i] += quint32(quint16(77 * pixel[Red] + 150 * pixel[Green] + 29 * pixel[Blue] + 128) >> 8);
    }
}

void addGray(const uchar *__restrict line, qsizetype count, quint32 *__restrict sums)
{
    for (qsizetype i = 0; i < count; ++i)
        sums[i] += line[i];
}

using AddRow = void (*)(const uchar *, qsizetype, quint32 *);

// How the rows of a picture in this format are added up, and how many bytes
// a pixel takes; null for a format that is converted first.
AddRow rowAdder(QImage::Format format, int *bytes)
{
    *bytes = 4;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB in memory order: blue first on a little-endian machine.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            return &addLuma<4, 2, 1, 0>;
        else
            return &addLuma<4, 1, 2, 3>;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return &addLuma<4, 0, 1, 2>;
    case QImage::Format_RGB888:
        *bytes = 3;
        return &addLuma<3, 0, 1, 2>;
    case QImage::Format_BGR888:
        *bytes = 3;
        return &addLuma<3, 2, 1, 0>;
    case QImage::Format_Grayscale8:
        *bytes = 1;
        return &addGray;
    default:
        return nullptr;
    }
}

// The first picture pixel of grid cell `cell` along a side of `side`
// pixels and `cells` cells.
qint64 boxStart(qint64 cell, qint64 side, qint64 cells)
{
    return cell * side / cells;
}

} // namespace

LumaRows::LumaRows(const QImage &picture)
{
    if (picture.isNull())
        return;
    mAdd = rowAdder(picture.format(), &mBytes);
    if (mAdd) {
        mSource = picture;
        return;
    }
    mSource = picture.convertToFormat(QImage::Format_RGB32);
    if (!mSource.isNull())
        mAdd = rowAdder(mSource.format(), &mBytes);
}

std::optional<LuminanceGrid> luminanceGrid(
    const QImage &picture, QSize gridSize, QRect part, const std::atomic<bool> *stop)
{
    if (picture.isNull() || gridSize.isEmpty() || gridSize.width() > picture.width()
        || gridSize.height() > picture.height())
        return std::nullopt;
    part = part.intersected(QRect(QPoint(0, 0), gridSize));
    if (part.isEmpty())
        return std::nullopt;
    // A box's column sums of 8-bit values must fit 32 bits: only a picture
    // millions of times taller than its grid could make them overflow.
    if (picture.height() / gridSize.height() + 1 > qint64(0xffffffffu / 255))
        return std::nullopt;

    const LumaRows source(picture);
    if (source.isNull())
        return std::nullopt;
    const qint64 width = source.width();
    const qint64 height = source.height();
    const qint64 firstColumn = boxStart(part.left(), width, gridSize.width());
    const qint64 endColumn = boxStart(qint64(part.right()) + 1, width, gridSize.width());
    std::vector<qint32> columnEdges(size_t(part.width()) + 1);
    for (int x = 0; x <= part.width(); ++x)
        columnEdges[size_t(x)]
            = qint32(boxStart(qint64(part.left()) + x, width, gridSize.width()) - firstColumn);
    std::vector<quint32> sums(size_t(endColumn - firstColumn));

    LuminanceGrid grid;
    grid.cells = part;
    grid.values.resize(size_t(part.width()) * size_t(part.height()));
    for (int y = 0; y < part.height(); ++y) {
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const qint64 top = boxStart(qint64(part.top()) + y, height, gridSize.height());
        const qint64 bottom = boxStart(qint64(part.top()) + y + 1, height, gridSize.height());
        std::memset(sums.data(), 0, sums.size() * sizeof(quint32));
        for (qint64 row = top; row < bottom; ++row)
            source.add(int(row), firstColumn, qsizetype(sums.size()), sums.data());
        float *out = grid.values.data() + size_t(y) * size_t(part.width());
        const double rows = double(bottom - top);
        for (int x = 0; x < part.width(); ++x) {
            const qint32 from = columnEdges[size_t(x)];
            const qint32 to = columnEdges[size_t(x) + 1];
            quint64 total = 0;
            for (qint32 column = from; column < to; ++column)
                total += sums[size_t(column)];
            out[x] = float(double(total) / (rows * double(to - from)));
        }
    }
    return grid;
}

} // namespace vornet::imaging
