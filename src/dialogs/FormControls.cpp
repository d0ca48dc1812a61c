// SPDX-License-Identifier: MIT
#include "FormControls.h"

#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace vornet {

namespace {

// Draws the button glyphs in code and builds the buttons and group box frames that dialogs use.
// Each glyph is painted on a transparent square from blankGlyph(), and makeBitmapButton() uses the
// same GlyphSize as its icon size, so the coordinates below are icon pixels.
constexpr int GlyphSize = 16;

QPixmap blankGlyph()
{
    QPixmap pixmap(GlyphSize, GlyphSize);
    // A new QPixmap has undefined contents, so it must be filled before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon okGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0x80, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({ QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4) }));
    return QIcon(pixmap);
}

QIcon cancelGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xc0, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

QIcon retryGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green(0, 0x80, 0);
    painter.setPen(QPen(green, 2, Qt::SolidLine, Qt::FlatCap));
    // Angles are in sixteenths of a degree, counterclockwise from three o'clock: the arc starts at
    // the top and runs 270 degrees through left and bottom to the right, leaving the upper right
    // quarter open.
    painter.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
    // The arrow head at the open end of the circle, pointing right.
    QPainterPath head;
    // The head is centred on y = 3, the height of the circle's top, where the arc starts at x = 8.
    head.moveTo(7, 0.5);
    head.lineTo(11.5, 3);
    head.lineTo(7, 5.5);
    head.closeSubpath();
    // With a pen the outline would thicken the head.
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawPath(head);
    return QIcon(pixmap);
}

QPushButton *makeBitmapButton(
    QWidget *parent, const char *name, const QString &caption, const QIcon &glyph, const QRect &geometry)
{
    auto *button = new QPushButton(glyph, caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setIconSize(QSize(GlyphSize, GlyphSize));
    button->setGeometry(geometry);
    return button;
}

void setFrameOnCaption(QGroupBox *group)
{
    // A top margin of half the caption's height puts the border line through the caption's middle:
    // a height of 16 gives 8 pixels. The value is fixed at this call, so a later font change needs
    // another call.
    const int half = group->fontMetrics().height() / 2;
    // This replaces any style sheet the group already had.
    group->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }")
            .arg(half));
}

} // namespace vornet
