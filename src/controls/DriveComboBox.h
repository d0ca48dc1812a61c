// SPDX-License-Identifier: MIT
#pragma once

#include "files/MountTable.h"

#include <QComboBox>
#include <QString>

namespace vornet::controls {

// The volume selector: the mounted volumes that hold real files, by mount
// point, plus the volume of the current folder whatever it is. The mount
// list is read again each time the list drops down, so volumes that came or
// went since show as they are.
class DriveComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveComboBox(QWidget *parent = nullptr);

    // Selects the volume that holds path (adding it to the list when it is
    // not offered otherwise); emits no driveChanged(). The mount list is read
    // afresh; when that fails (the result says why) the list read last is
    // used, and the root is always offered.
    files::MountTable::ReadOutcome setDirectory(const QString &path);
    // The mount point of the selected volume.
    QString drive() const { return mDrive; }

    // Reads the mount list again, keeping the selected volume.
    files::MountTable::ReadOutcome refresh();

    void showPopup() override;

Q_SIGNALS:
    // The user chose a different volume.
    void driveChanged(const QString &mountPoint);

private:
    void fill();

    files::MountTable mTable;
    QString mDrive;
};

} // namespace vornet::controls
