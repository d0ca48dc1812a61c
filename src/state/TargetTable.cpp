// SPDX-License-Identifier: MIT
#include "TargetTable.h"

#include "state/SettingsStore.h"

namespace vornet::state {

namespace {
// Holds the names and directories of the target slots and copies them, with the move switch, from
// and to Settings. Slots count from 1, and indexOf turns them into array positions, clamping where
// assertions are off: slot 0 then reaches the first entry.
int indexOf(int slot)
{
    Q_ASSERT(slot >= 1 && slot <= TargetTable::SlotCount);
    return qBound(1, slot, TargetTable::SlotCount) - 1;
}
} // namespace

TargetTable::TargetTable()
{
    loadFrom(Settings());
}

QString TargetTable::name(int slot) const
{
    return mNames[indexOf(slot)];
}

void TargetTable::setName(int slot, const QString &name)
{
    mNames[indexOf(slot)] = name;
}

QString TargetTable::TargetDir(int slot) const
{
    return mDirs[indexOf(slot)];
}

void TargetTable::setTargetDir(int slot, const QString &directory)
{
    mDirs[indexOf(slot)] = directory;
}

void TargetTable::loadFrom(const Settings &settings)
{
    mMoveFiles = settings.MoveFiles;
    mNames = settings.TargetNames;
    mDirs = settings.TargetDirectories;
}

void TargetTable::saveTo(Settings &settings) const
{
    settings.MoveFiles = mMoveFiles;
    settings.TargetNames = mNames;
    settings.TargetDirectories = mDirs;
}

int SlotOfCell(int column, int row)
{
    // Any nonzero column or row counts as 1: both set give 1 + 1 + 2 = 4.
    return 1 + (column != 0 ? 1 : 0) + (row != 0 ? 2 : 0);
}

GridCell TargetNameCell(int slot)
{
    // Reverses SlotOfCell: slot 3 has index 2 and gives { 0, 1 }.
    const int index = indexOf(slot);
    return { index % 2, index / 2 };
}

} // namespace vornet::state
