// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/ModalForm.h"

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vornet::actions {
class MessageService;
}
namespace vornet::files {
class FileServices;
}

namespace vornet {

class TBrowser;

// "Relocation Setup": the four target names and directories, copy or move.
// There is no Cancel: however the dialog closes, the caller takes its
// contents back as the new targets.
class TRelocSetup : public ModalForm
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 369;
    static constexpr int ClientHeight = 143;

    TRelocSetup(const files::FileServices &files, QWidget *parent = nullptr);
    // The browser is created after this dialog; the Browse buttons use it.
    void setBrowser(TBrowser *browser) { mBrowser = browser; }
    // Not owned; where a folder refused as a target is reported. Null shows
    // nothing.
    void setMessageService(actions::MessageService *messages) { mMessages = messages; }

    // Slots 1 to 4.
    void setCategory(int slot, const QString &name);
    QString category(int slot) const;
    void setCatDir(int slot, const QString &directory);
    QString catDir(int slot) const;
    // Item 0 "Copy", item 1 "Move".
    void setCopyOrMove(int item);
    int copyOrMove() const;

    void done(int result) override;

public Q_SLOTS:
    void CatDir1Exit() { catDirExit(1); }
    void CatDir2Exit() { catDirExit(2); }
    void CatDir3Exit() { catDirExit(3); }
    void CatDir4Exit() { catDirExit(4); }
    void Browse1Click() { browseClick(1); }
    void Browse2Click() { browseClick(2); }
    void Browse3Click() { browseClick(3); }
    void Browse4Click() { browseClick(4); }
    void BitBtn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void catDirExit(int slot);
    void browseClick(int slot);
    void refuseFolder();
    void FormClose();
    int slotOfField(const QObject *field) const;

    const files::FileServices &mFiles;
    TBrowser *mBrowser = nullptr;
    actions::MessageService *mMessages = nullptr;
    // The directory field that has the focus and whose exit check has not
    // run yet (0: none).
    int mFieldWithFocus = 0;

    // The controls, by their names (also their objectNames; the rows are
    // Category1 to Category4, and so on).
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    std::array<QLineEdit *, 4> Category {};
    std::array<QLineEdit *, 4> CatDir {};
    std::array<QPushButton *, 4> Browse {};
    QGroupBox *CopyOrMove = nullptr;
    QPushButton *BitBtn1 = nullptr;

    QButtonGroup *mCopyOrMoveItems = nullptr;
};

} // namespace vornet
