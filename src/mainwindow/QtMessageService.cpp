// SPDX-License-Identifier: MIT
#include "QtMessageService.h"

#include "mainwindow/ProgramTexts.h"

#include <QMessageBox>

namespace vornet {

QtMessageService::QtMessageService(QWidget *parent)
    : mParent(parent)
{ }

void QtMessageService::showError(const QString &message)
{
    QMessageBox::critical(mParent, applicationTitle(), message + QLatin1Char('.'), QMessageBox::Ok);
}

void QtMessageService::showWarning(const QString &text, WarningButtons buttons)
{
    QMessageBox::warning(mParent, QStringLiteral("Warning"), text,
        buttons == WarningButtons::Abort ? QMessageBox::Abort : QMessageBox::Ok);
}

void QtMessageService::showInformation(const QString &text)
{
    QMessageBox::information(mParent, applicationTitle(), text, QMessageBox::Ok);
}

} // namespace vornet
