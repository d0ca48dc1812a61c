// SPDX-License-Identifier: MIT
#include "HelpWindow.h"

#include "controls/Fonts.h"
#include "controls/WindowActivation.h"
#include "mainwindow/HelpText.h"
#include "mainwindow/ProgramTexts.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vornet {

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , mBrowser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(helpWindowTitle());
    // The forms' family, a little larger than their 11 pixels for pages of
    // text. Set here: the window may have no parent to take a font from.
    setFont(controls::formFont(ReadingPixelSize));
    mBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    // The help has no links that leave the document.
    mBrowser->setOpenExternalLinks(false);
    mBrowser->setHtml(helpHtml());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mBrowser);
    resize(560, 460);
}

void HelpWindow::showTopic(const QString &anchor)
{
    mCurrentTopic = anchor;
    if (QWidget *from = controls::windowToReturnTo(nullptr); from && from != this)
        mReturnTo = from;
    show();
    raise();
    activateWindow();
    // QTextBrowser keeps an anchor asked for while hidden until it is shown;
    // the window is visible by now, so this scrolls at once.
    mBrowser->scrollToAnchor(anchor);
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    // The text browser leaves Escape alone, so it comes here from it too.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only when the user was reading here: the help may stay open while the
    // user works in the main window, and its closing then takes nothing.
    if (!event->spontaneous() && (isActiveWindow() || !QApplication::activeWindow()))
        controls::returnActivation(mReturnTo);
}

} // namespace vornet
