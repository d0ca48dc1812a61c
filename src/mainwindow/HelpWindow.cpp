// SPDX-License-Identifier: MIT
#include "HelpWindow.h"

#include "mainwindow/HelpText.h"
#include "mainwindow/ProgramTexts.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace vornet {

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , mBrowser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(helpWindowTitle());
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
    show();
    raise();
    activateWindow();
    // QTextBrowser keeps an anchor asked for while hidden until it is shown;
    // the window is visible by now, so this scrolls at once.
    mBrowser->scrollToAnchor(anchor);
}

} // namespace vornet
