// SPDX-License-Identifier: MIT
#include "EndOnRequest.h"

#include <QApplication>
#include <QWidget>

namespace vornet {

namespace {

// Open popups and modal windows, innermost first. A window that refuses to
// close is not asked again, so this always ends.
void closeModalWindows()
{
    QList<QWidget *> asked;
    for (;;) {
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open || asked.contains(open))
            return;
        asked << open;
        open->close();
    }
}

} // namespace

EndOnRequest::EndOnRequest(QWidget *mainWindow, QObject *parent)
    : QObject(parent)
    , mMainWindow(mainWindow)
{ }

void EndOnRequest::request()
{
    mRequested = true;
    closeModalWindows();
    // Every loop returns once the handler it runs returns, the innermost
    // first; the close itself waits for finish().
    QCoreApplication::exit(0);
}

void EndOnRequest::finish()
{
    if (mRequested && mMainWindow && mMainWindow->isVisible())
        mMainWindow->close();
}

} // namespace vornet
