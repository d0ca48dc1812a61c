// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;

namespace vornet {

// A plain, non-modal window that shows the program's built-in help. Escape
// closes it.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // The size of its text, in pixels.
    static constexpr int ReadingPixelSize = 13;

    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the window, brings it to the front and scrolls to the topic.
    void showTopic(const QString &anchor);
    // The anchor last asked for by showTopic().
    QString currentTopic() const { return mCurrentTopic; }
    QTextBrowser *browser() const { return mBrowser; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Gives the window the help was opened from its keyboard back.
    void hideEvent(QHideEvent *event) override;

private:
    QTextBrowser *mBrowser;
    QString mCurrentTopic;
    QPointer<QWidget> mReturnTo;
};

} // namespace vornet
