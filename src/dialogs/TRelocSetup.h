// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <array>

namespace vornet::platform {
class FileServices;
}

namespace vornet {

class TBrowser;

// "Relocation Setup": the four target names and directories, copy or move.
class TRelocSetup : public QDialog
{
    Q_OBJECT
public:
    TRelocSetup(const platform::FileServices &files, QWidget *parent = nullptr);
    // The browser is created after this dialog; the Browse buttons use it.
    void setBrowser(TBrowser *browser) { mBrowser = browser; }

    // Slots 1 to 4.
    void setCategory(int slot, const QString &name);
    QString category(int slot) const;
    void setCatDir(int slot, const QString &directory);
    QString catDir(int slot) const;
    // Item 0 "Copy", item 1 "Move".
    void setCopyOrMove(int item);
    int copyOrMove() const;

private:
    TBrowser *mBrowser = nullptr;
    const platform::FileServices &mFiles;
    std::array<QString, 4> mNames;
    std::array<QString, 4> mDirs;
    int mCopyOrMove = 0;
};

} // namespace vornet
