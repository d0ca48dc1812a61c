// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/ModalForm.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace vornet::controls {
class BevelPanel;
class DecoratedLabel;
} // namespace vornet::controls

namespace vornet::state {
class Counters;
}

namespace vornet {

// "About Box": the banner, the lifetime totals and the free space of the
// current folder's volume. OK ends it with 1, the close box with 2.
class TAboutBox : public ModalForm
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 350;
    static constexpr int ClientHeight = 182;
    // Below this many megabytes the free space is shown in red.
    static constexpr qint64 LowSpaceMB = 11;

    explicit TAboutBox(QWidget *parent = nullptr);

    // Fills the four total lines and the free-space line of the volume whose
    // mount point is drive; freeBytes is -1 when the query failed, shown as
    // 0 MB. The one figure decides both the text and its colour.
    void fill(const state::Counters &counters, const QString &drive, qint64 freeBytes);
    // Whether the free-space line is shown in red.
    bool freeSpaceIsLow() const { return mLow; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool mLow = false;

    // The controls, by their names (also their objectNames).
    controls::BevelPanel *Panel1 = nullptr;
    controls::DecoratedLabel *LabelEffect1 = nullptr;
    QLabel *Label2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QPushButton *BitBtn1 = nullptr;
};

} // namespace vornet
