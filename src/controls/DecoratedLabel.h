// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

namespace vornet::controls {

// A banner label with a raised look: the text is drawn depth times in the
// highlight colour, each copy one more pixel up and to the left, then depth
// times in the shadow colour down and to the right, and last in the face
// colour on top. The label paints no background of its own, so whatever lies
// behind it shows through.
//
// With auto-size on (the default) the label resizes itself to its size hint
// whenever its text, font or depth changes; a layout that manages the label
// still decides its geometry. The text keeps the label's alignment inside any
// extra room (centred horizontally at the top by default).
class DecoratedLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int depth READ depth WRITE setDepth)
public:
    static constexpr int MaxDepth = 32;

    explicit DecoratedLabel(QWidget *parent = nullptr);
    explicit DecoratedLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return mText; }
    void setText(const QString &text);

    QColor faceColor() const { return mFaceColor; }
    void setFaceColor(const QColor &color);
    QColor highlightColor() const { return mHighlightColor; }
    void setHighlightColor(const QColor &color);
    QColor shadowColor() const { return mShadowColor; }
    void setShadowColor(const QColor &color);

    int depth() const { return mDepth; }
    // Negative depths count as 0 and depths above MaxDepth as MaxDepth.
    void setDepth(int depth);

    void setAlignment(Qt::Alignment alignment);

    void setAutoSize(bool on);

    // The text's bounds in the label's font, grown by the depth on every side.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void init();
    int textFlags() const;
    void contentChanged();

    QString mText;
    QColor mFaceColor = Qt::black;
    QColor mHighlightColor = Qt::white;
    QColor mShadowColor = Qt::darkGray;
    int mDepth = 1;
    Qt::Alignment mAlignment = Qt::AlignHCenter | Qt::AlignTop;
    bool mAutoSize = true;
};

} // namespace vornet::controls
