// SPDX-License-Identifier: MIT
#include "TRelocSetup.h"

namespace vornet {

TRelocSetup::TRelocSetup(const platform::FileServices &files, QWidget *parent)
    : QDialog(parent)
    , mFiles(files)
{
    setObjectName(QStringLiteral("RelocSetup"));
    setWindowTitle(QStringLiteral("Relocation Setup"));
}

void TRelocSetup::setCategory(int slot, const QString &name)
{
    mNames[slot - 1] = name;
}

QString TRelocSetup::category(int slot) const
{
    return mNames[slot - 1];
}

void TRelocSetup::setCatDir(int slot, const QString &directory)
{
    mDirs[slot - 1] = directory;
}

QString TRelocSetup::catDir(int slot) const
{
    return mDirs[slot - 1];
}

void TRelocSetup::setCopyOrMove(int item)
{
    mCopyOrMove = item;
}

int TRelocSetup::copyOrMove() const
{
    return mCopyOrMove;
}

} // namespace vornet
