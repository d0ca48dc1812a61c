// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

// Pictures made in code for judging sharpness: a scene with edges of many
// sizes and contrasts all over it, drawable at any size, and the same scene
// blurred by a Gaussian of a known radius, all over or more to one side (a
// tilted plane of focus).
namespace vornet::test {

// Shapes of grey tones (rectangles, discs, thin lines) spread evenly over the
// picture, drawn as vectors so that the scene is the same at every size;
// seed chooses them. Format_RGB32, grey.
inline QImage makeDetailScene(QSize size, quint32 seed = 7)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Drawn on a 1000 x 1000 square stretched over the picture.
    painter.scale(size.width() / 1000.0, size.height() / 1000.0);
    QRandomGenerator random(seed);
    const auto tone = [&random] { return QColor::fromHsv(0, 0, int(random.bounded(256))); };
    for (int i = 0; i < 2500; ++i) {
        const double x = random.bounded(1000.0);
        const double y = random.bounded(1000.0);
        const double w = 2 + random.bounded(30.0);
        const double h = 2 + random.bounded(30.0);
        painter.setBrush(tone());
        switch (random.bounded(3)) {
        case 0:
            painter.drawRect(QRectF(x, y, w, h));
            break;
        case 1:
            painter.drawEllipse(QRectF(x, y, w, h));
            break;
        default:
            painter.setPen(QPen(tone(), 0.6 + random.bounded(1.5)));
            painter.drawLine(QPointF(x, y), QPointF(x + w * 2, y + h * 2));
            painter.setPen(Qt::NoPen);
            break;
        }
    }
    painter.end();
    return picture;
}

namespace detail {

inline std::vector<float> gaussianKernel(double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double weight = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[size_t(i + radius)] = float(weight);
        total += weight;
    }
    for (float &weight : kernel)
        weight = float(weight / total);
    return kernel;
}

} // namespace detail

// The picture's grey (its blue channel, the scene being grey) blurred by a
// Gaussian of that standard deviation in pixels, edges extended; the
// picture itself for sigma 0. Format_RGB32.
inline QImage gaussianBlurred(const QImage &picture, double sigma)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    if (sigma <= 0)
        return source;
    const int width = source.width();
    const int height = source.height();
    const std::vector<float> kernel = detail::gaussianKernel(sigma);
    const int radius = int(kernel.size() / 2);
    std::vector<float> grey(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            grey[size_t(y) * size_t(width) + size_t(x)] = float(qBlue(line[x]));
    }
    // Across each row, from a copy of it with its ends extended.
    std::vector<float> across(grey.size());
    std::vector<float> padded(size_t(width + 2 * radius));
    for (int y = 0; y < height; ++y) {
        const float *in = grey.data() + size_t(y) * size_t(width);
        for (int x = -radius; x < width + radius; ++x)
            padded[size_t(x + radius)] = in[std::clamp(x, 0, width - 1)];
        float *out = across.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (size_t k = 0; k < kernel.size(); ++k)
                sum += kernel[k] * padded[size_t(x) + k];
            out[x] = sum;
        }
    }
    // Down each column, a row at a time.
    QImage blurred(source.size(), QImage::Format_RGB32);
    std::vector<float> sums(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int k = -radius; k <= radius; ++k) {
            const float weight = kernel[size_t(k + radius)];
            const float *in = across.data() + size_t(std::clamp(y + k, 0, height - 1)) * size_t(width);
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] += weight * in[x];
        }
        auto *line = reinterpret_cast<QRgb *>(blurred.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int value = std::clamp(int(std::lround(sums[size_t(x)])), 0, 255);
            line[x] = qRgb(value, value, value);
        }
    }
    return blurred;
}

// A tilted plane of focus: the picture sharp at its left edge and blurred
// more and more towards its right, in `strips` vertical strips of equal
// width, strip i blurred by a Gaussian of sigma i * step.
inline QImage tiltedFocus(const QImage &picture, int strips, double step)
{
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&out);
    for (int i = 1; i < strips; ++i) {
        const QImage blurred = gaussianBlurred(picture, i * step);
        const int left = out.width() * i / strips;
        const int right = out.width() * (i + 1) / strips;
        painter.drawImage(QPoint(left, 0), blurred, QRect(left, 0, right - left, out.height()));
    }
    return out;
}

} // namespace vornet::test
