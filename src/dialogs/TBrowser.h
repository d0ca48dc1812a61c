// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/ModalForm.h"

class QPushButton;

namespace vornet::actions {
class MessageService;
}
namespace vornet::controls {
class DirectoryListBox;
class DriveComboBox;
} // namespace vornet::controls

namespace vornet {

// "Browser": picks a folder for a target. It keeps its volume and folder
// from one showing to the next; the first time it shows the folder the
// program was started in. OK ends with 1, Cancel, Escape and the close box
// with 2.
class TBrowser : public ModalForm
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 146;
    static constexpr int ClientHeight = 207;
    static constexpr QPoint DesignPosition { 451, 226 };

    explicit TBrowser(QWidget *parent = nullptr);

    // The folder of its directory list.
    QString directory() const;

    // Not owned; where a folder that cannot be entered is reported. Null
    // shows nothing.
    void setMessageService(actions::MessageService *messages) { mMessages = messages; }

public Q_SLOTS:
    void DriveComboBox1Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openFolder(const QString &path);
    void reportOpenFailure(const QString &errorText);

    actions::MessageService *mMessages = nullptr;

    // The controls, by their names (also their objectNames).
    controls::DriveComboBox *DriveComboBox1 = nullptr;
    controls::DirectoryListBox *DirectoryListBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
};

} // namespace vornet
