// SPDX-License-Identifier: MIT
#include "Gauge.h"

#include <QPainter>

#include <algorithm>

namespace vornet::controls {

// Shows a percentage as a bar with its text. setProgress() clamps and stores the value and asks
// for a repaint; paintEvent() then takes its geometry from barArea() and barWidth(), so what those
// two report is what is drawn.
Gauge::Gauge(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gauge::setProgress(int percent)
{
    const int clamped = std::clamp(percent, MinValue, MaxValue);
    if (clamped == mProgress)
        return;
    mProgress = clamped;
    update();
}

QString Gauge::text() const
{
    return QString::number(mProgress) + QLatin1Char('%');
}

QRect Gauge::barArea() const
{
    return rect().adjusted(1, 1, -1, -1);
}

int Gauge::barWidth() const
{
    // A widget narrower than the two frame pixels would give a negative width.
    const int width = std::max(0, barArea().width());
    // Multiplying first keeps the integer division exact to the pixel: 98 pixels at 40 percent
    // give 3920 / 100 = 39. Dividing first would give 0 for every value below 100.
    return width * (mProgress - MinValue) / (MaxValue - MinValue);
}

QSize Gauge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { std::max(100, metrics.horizontalAdvance(QStringLiteral("100%")) + 8), metrics.height() + 4 };
}

QSize Gauge::minimumSizeHint() const
{
    return { 3, 3 };
}

void Gauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = barArea();
    const QRect bar(area.left(), area.top(), barWidth(), area.height());
    // An empty bar has its right edge one pixel left of its start, so at 0 percent the rest begins
    // exactly at area.left().
    const QRect rest(bar.right() + 1, area.top(), area.width() - bar.width(), area.height());

    painter.fillRect(bar, mBarColor);
    painter.fillRect(rest, mBackgroundColor);
    painter.setPen(mFrameColor);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The text is drawn twice, each copy clipped to one side of the bar's end.
    const QString label = text();
    painter.setFont(font());
    if (!bar.isEmpty()) {
        painter.setClipRect(bar);
        painter.setPen(mBackgroundColor);
        painter.drawText(area, Qt::AlignCenter, label);
    }
    if (!rest.isEmpty()) {
        painter.setClipRect(rest);
        painter.setPen(mBarColor);
        painter.drawText(area, Qt::AlignCenter, label);
    }
}

} // namespace vornet::controls
