// SPDX-License-Identifier: MIT
#include "DriveComboBox.h"

#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace vornet::controls {

DriveComboBox::DriveComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    // Without a mount list the root alone is offered until the next read.
    refresh();
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString chosen = itemText(index);
        if (chosen.isEmpty() || chosen == mDrive)
            return;
        mDrive = chosen;
        Q_EMIT driveChanged(mDrive);
    });
}

files::MountTable::ReadOutcome DriveComboBox::refresh()
{
    const files::MountTable::ReadOutcome outcome = mTable.readFrom();
    fill();
    return outcome;
}

void DriveComboBox::fill()
{
    QStringList points = mTable.volumes();
    if (!mDrive.isEmpty() && !points.contains(mDrive)) {
        points.append(mDrive);
        std::sort(points.begin(), points.end());
    }
    const QSignalBlocker blocker(this);
    clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon, nullptr, this);
    for (const QString &point : points)
        addItem(icon, point);
    setCurrentIndex(findText(mDrive, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

files::MountTable::ReadOutcome DriveComboBox::setDirectory(const QString &path)
{
    // Volumes come and go, and the list is small: read it each time.
    const files::MountTable::ReadOutcome outcome = mTable.readFrom();
    mDrive = mTable.volumeHolding(path);
    fill();
    return outcome;
}

void DriveComboBox::showPopup()
{
    // A mount list that cannot be read drops down as it was last.
    refresh();
    QComboBox::showPopup();
}

} // namespace vornet::controls
