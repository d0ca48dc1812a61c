// SPDX-License-Identifier: MIT
#include "TBrowser.h"

#include <QDir>

namespace vornet {

TBrowser::TBrowser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Browser"));
    setWindowTitle(QStringLiteral("Browser"));
}

QString TBrowser::directory() const
{
    return QDir::currentPath();
}

} // namespace vornet
