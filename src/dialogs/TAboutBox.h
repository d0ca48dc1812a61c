// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

namespace vornet::state {
class Counters;
}

namespace vornet {

// "About Box": the banner, the lifetime totals and the free space of the
// current folder's volume.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Fills the four total lines and the free-space line of the volume whose
    // mount point is drive; freeBytes is -1 when the query failed.
    void fill(const state::Counters &counters, const QString &drive, qint64 freeBytes);
};

} // namespace vornet
