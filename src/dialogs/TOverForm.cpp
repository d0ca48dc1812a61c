// SPDX-License-Identifier: MIT
#include "TOverForm.h"

namespace vornet {

TOverForm::TOverForm(const platform::FileServices &files, QWidget *parent)
    : QDialog(parent)
    , mFiles(files)
{
    setObjectName(QStringLiteral("OverForm"));
    setWindowTitle(QStringLiteral("Duplicate Filename Encountered"));
}

void TOverForm::takeIncoming(const platform::ImageView &, const QString &)
{
}

void TOverForm::loadExisting(const QString &)
{
}

void TOverForm::centreOn(const QRect &mainFrame)
{
    const QRect frame = frameGeometry();
    move(mainFrame.left() + mainFrame.width() / 2 - frame.width() / 2,
         mainFrame.top() + mainFrame.height() / 2 - frame.height() / 2);
}

void TOverForm::setTargetDirectory(const QString &directory)
{
    mTargetDirectory = directory;
}

QString TOverForm::newName() const
{
    return {};
}

} // namespace vornet
