// SPDX-License-Identifier: MIT
#include "BevelPanel.h"

#include <QPainter>

namespace vornet::controls {

namespace {

// Draws each bevel as four one-pixel lines in two colours, while paintEvent() takes the bevel
// kinds and the palette afresh at each repaint; the second colour comes last and so owns the
// shared top-right and bottom-left corner pixels.
void drawBevel(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

BevelPanel::BevelPanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void BevelPanel::setOuterBevel(Bevel bevel)
{
    mOuter = bevel;
    update();
}

void BevelPanel::setInnerBevel(Bevel bevel)
{
    mInner = bevel;
    update();
}

void BevelPanel::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    // A palette change repaints the widget by itself, so no update() follows.
    setPalette(p);
}

void BevelPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    QRect edge = rect();
    for (Bevel bevel : { mOuter, mInner }) {
        if (bevel == Bevel::None)
            continue;
        if (bevel == Bevel::Raised)
            drawBevel(painter, edge, light, dark);
        else
            drawBevel(painter, edge, dark, light);
        // Only a drawn bevel moves the edge inwards, so an inner bevel without an outer one lies
        // on the rim. In a 100 by 50 panel with both, the frames run from 0,0 to 99,49 and from
        // 1,1 to 98,48.
        edge.adjust(1, 1, -1, -1);
    }
}

} // namespace vornet::controls
