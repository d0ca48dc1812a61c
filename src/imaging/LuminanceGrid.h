// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <optional>
#include <vector>

namespace vornet::imaging {

// The luminance of a part of a picture on a grid of a given size, 0..255 a
// cell: Rec. 601 luma (0.299 R + 0.587 G + 0.114 B) of the picture's own
// (gamma-encoded) values, each cell the mean over the box of picture pixels
// it covers. The boxes have whole-pixel edges, so a cell is the mean of
// floor or ceil(picture / grid) pixels a side: an area average for a grid
// smaller than the picture, the picture's own luma for a grid of its size.
struct LuminanceGrid
{
    QRect cells; // the part of the grid held, in grid cells
    std::vector<float> values; // cells.width() x cells.height(), row by row

    float at(int x, int y) const { return values[size_t(y) * size_t(cells.width()) + size_t(x)]; }
};

// The luma of a picture's rows, as the grid below is made of, for code that
// goes over a picture at its own size a row at a time. Holds a converted
// copy of a picture in a format it does not read as it is.
class LumaRows
{
public:
    explicit LumaRows(const QImage &picture);

    bool isNull() const { return mAdd == nullptr; }
    int width() const { return mSource.width(); }
    int height() const { return mSource.height(); }

    // Adds the 8-bit luma of pixels [from, from + count) of row y to sums;
    // all of them must lie in the picture.
    void add(int y, qint64 from, qsizetype count, quint32 *sums) const
    {
        mAdd(mSource.constScanLine(y) + from * mBytes, count, sums);
    }

private:
    using AddRow = void (*)(const uchar *, qsizetype, quint32 *);

    QImage mSource;
    AddRow mAdd = nullptr;
    int mBytes = 4;
};

// The cells of part (grid cells, clipped to the grid) of the picture on a
// grid of gridSize, which must not be larger than the picture. Reads only
// the picture pixels under part. Nothing for a null picture, an empty part,
// a grid larger than the picture, or once *stop is set (checked every grid
// row; null for none). Any QImage format; the 32-bit RGB formats, RGB888
// and Grayscale8 are read as they are, the others converted first.
std::optional<LuminanceGrid> luminanceGrid(
    const QImage &picture, QSize gridSize, QRect part, const std::atomic<bool> *stop);

} // namespace vornet::imaging
