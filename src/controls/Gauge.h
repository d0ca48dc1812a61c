// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

namespace vornet::controls {

// A horizontal progress bar from 0 to 100: a blue bar on white inside a
// one-pixel black frame, with the percentage centred on it. The text is drawn
// in the opposite colour of what lies under it, white over the bar and blue
// over the background, so it stays readable wherever the bar ends.
class Gauge : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int progress READ progress WRITE setProgress)
public:
    static constexpr int MinValue = 0;
    static constexpr int MaxValue = 100;

    explicit Gauge(QWidget *parent = nullptr);

    int progress() const { return mProgress; }
    // A value above 100 counts as 100 and a negative one as 0.
    void setProgress(int percent);

    // The text shown for the current progress ("40%").
    QString text() const;
    // The part of the widget the bar and the background fill (inside the frame).
    QRect barArea() const;
    // How many pixels of barArea() the bar covers for the current progress.
    int barWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int mProgress = MinValue;
    QColor mBarColor = Qt::blue;
    QColor mBackgroundColor = Qt::white;
    QColor mFrameColor = Qt::black;
};

} // namespace vornet::controls
