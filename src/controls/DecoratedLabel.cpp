// SPDX-License-Identifier: MIT
#include "DecoratedLabel.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace vornet::controls {

// Keeps the text's measured size, the widget's geometry and the painted copies in step. Changes of
// text, depth or font go through contentChanged(), which may resize the label, while colours and
// alignment only repaint. sizeHint() adds the depth on every side and paintEvent() takes the same
// margin off again, which leaves the shifted copies their room. Both use textFlags(), so measuring
// and drawing expand tabs alike.
DecoratedLabel::DecoratedLabel(QWidget *parent)
    : QWidget(parent)
{
    init();
}

DecoratedLabel::DecoratedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , mText(text)
{
    init();
}

void DecoratedLabel::init()
{
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    contentChanged();
}

void DecoratedLabel::setText(const QString &text)
{
    if (text == mText)
        return;
    mText = text;
    contentChanged();
}

void DecoratedLabel::setFaceColor(const QColor &color)
{
    mFaceColor = color;
    update();
}

void DecoratedLabel::setHighlightColor(const QColor &color)
{
    mHighlightColor = color;
    update();
}

void DecoratedLabel::setShadowColor(const QColor &color)
{
    mShadowColor = color;
    update();
}

void DecoratedLabel::setDepth(int depth)
{
    // Clamped before the comparison: a depth of 40 becomes 32, and asking for 40 again then
    // changes nothing.
    const int clamped = std::clamp(depth, 0, MaxDepth);
    if (clamped == mDepth)
        return;
    mDepth = clamped;
    contentChanged();
}

void DecoratedLabel::setAlignment(Qt::Alignment alignment)
{
    mAlignment = alignment;
    update();
}

void DecoratedLabel::setAutoSize(bool on)
{
    mAutoSize = on;
    // Switching it off leaves the label at its present size.
    if (on)
        contentChanged();
}

int DecoratedLabel::textFlags() const
{
    return int(mAlignment) | Qt::TextExpandTabs;
}

QSize DecoratedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // An empty text still takes one line, so the label keeps its height.
    const QString measured = mText.isEmpty() ? QStringLiteral(" ") : mText;
    QSize size = metrics.boundingRect(QRect(), textFlags(), measured).size();
    // The space was measured for its height only. At depth 1 an empty label is thus 2 pixels wide
    // and one line plus 2 pixels high.
    if (mText.isEmpty())
        size.setWidth(0);
    return size + QSize(2 * mDepth, 2 * mDepth);
}

QSize DecoratedLabel::minimumSizeHint() const
{
    return sizeHint();
}

void DecoratedLabel::contentChanged()
{
    updateGeometry();
    if (mAutoSize)
        resize(sizeHint());
    update();
}

void DecoratedLabel::changeEvent(QEvent *event)
{
    // A font can also change through the parent, so the size is renewed here rather than in a
    // setter.
    if (event->type() == QEvent::FontChange)
        contentChanged();
    QWidget::changeEvent(event);
}

void DecoratedLabel::paintEvent(QPaintEvent *)
{
    if (mText.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    const QRect face = rect().adjusted(mDepth, mDepth, -mDepth, -mDepth);
    const int flags = textFlags();
    // The farthest copies go first so that nearer ones overlap them.
    painter.setPen(mHighlightColor);
    // At depth 2 the highlight is drawn at -2 and then -1, the shadow at +2 and then +1; at depth
    // 0 both loops are skipped and only the face remains.
    for (int offset = mDepth; offset >= 1; --offset)
        painter.drawText(face.translated(-offset, -offset), flags, mText);
    painter.setPen(mShadowColor);
    for (int offset = mDepth; offset >= 1; --offset)
        painter.drawText(face.translated(offset, offset), flags, mText);
    painter.setPen(mFaceColor);
    painter.drawText(face, flags, mText);
}

} // namespace vornet::controls
