// SPDX-License-Identifier: MIT
#pragma once

#include "files/MountTable.h"

#include <QComboBox>
#include <QString>

class QStyleOptionComboBox;

namespace vornet::controls {

// The volume selector: the mounted volumes that hold real files, by mount
// point, plus the volume of the current folder whatever it is. The mount
// list is read again each time the list drops down, so volumes that came or
// went since show as they are. A mount point too long for the selector has
// the middle of its path replaced by "…", in the closed selector and in its
// list, so that its start and end stay readable; its tooltip holds it whole.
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

    // The text the closed selector shows: the selected mount point, elided in
    // the middle when it does not fit.
    QString shownText() const;

Q_SIGNALS:
    // The user chose a different volume.
    void driveChanged(const QString &mountPoint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The volume path of an entry, as the system names it.
    static constexpr int VolumeRole = Qt::UserRole;
    void fill();
    QString elidedToFit(const QStyleOptionComboBox &option) const;

    files::MountTable mTable;
    QString mDrive;
};

} // namespace vornet::controls
