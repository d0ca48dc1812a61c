// SPDX-License-Identifier: MIT
#include "QtHelpService.h"

#include "HelpWindow.h"
#include "mainwindow/HelpText.h"

namespace vornet {

QtHelpService::QtHelpService(QWidget *parent)
    : mParent(parent)
{ }

QtHelpService::~QtHelpService()
{
    // A parent that went first has deleted the window already; the QPointer
    // is null then.
    delete mWindow.data();
}

void QtHelpService::showHelp(const QString &, int context)
{
    if (!mWindow)
        mWindow = new HelpWindow(mParent.data());
    mWindow->showTopic(helpAnchorForContext(context));
}

} // namespace vornet
