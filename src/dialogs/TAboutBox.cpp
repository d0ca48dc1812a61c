// SPDX-License-Identifier: MIT
#include "TAboutBox.h"

#include "state/Counters.h"

namespace vornet {

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Box"));
}

void TAboutBox::fill(const state::Counters &, const QString &, qint64)
{
}

} // namespace vornet
