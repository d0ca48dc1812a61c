// SPDX-License-Identifier: MIT
#include "QtMessageService.h"

#include "controls/WindowActivation.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/TLargeView.h"
#include "mainwindow/TMainForm.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

namespace vornet {

QtMessageService::QtMessageService(QWidget *parent)
    : mParent(parent)
{ }

namespace {

// The window a box comes up over, and the window that gets the keyboard
// back when the box closes: without a window manager no window would.
class BoxOwner
{
public:
    explicit BoxOwner(QWidget *mainWindow)
        : mWindow(mainWindow)
    {
        // A box stays above the window it belongs to: while the large view
        // is open that is the view, or the box would open behind it.
        if (auto *form = qobject_cast<TMainForm *>(mainWindow)) {
            if (form->largeView()->isOpen())
                mWindow = form->largeView();
        }
        mReturnTo = controls::windowToReturnTo(mWindow);
    }
    ~BoxOwner() { controls::returnActivation(mReturnTo); }
    QWidget *window() const { return mWindow; }

private:
    QWidget *mWindow;
    QPointer<QWidget> mReturnTo;
};

} // namespace

void QtMessageService::showError(const QString &message)
{
    const BoxOwner owner(mParent);
    QMessageBox::critical(owner.window(), applicationTitle(), message + QLatin1Char('.'), QMessageBox::Ok);
}

void QtMessageService::showWarning(const QString &text, WarningButtons buttons)
{
    const BoxOwner owner(mParent);
    QMessageBox::warning(owner.window(), QCoreApplication::translate("vornet::QtMessageService", "Warning"),
        text, buttons == WarningButtons::Abort ? QMessageBox::Abort : QMessageBox::Ok);
}

void QtMessageService::showInformation(const QString &text)
{
    const BoxOwner owner(mParent);
    QMessageBox::information(owner.window(), applicationTitle(), text, QMessageBox::Ok);
}

} // namespace vornet
