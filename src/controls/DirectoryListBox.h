// SPDX-License-Identifier: MIT
#pragma once

#include <QListWidget>
#include <QString>

namespace vornet::controls {

// The folder list: the root "/", each folder down to the current one (open
// folder icons, indented by depth), then the current folder's subfolders
// (closed icons), hidden ones left out. The current folder is highlighted.
//
// A click only moves the highlight. A double-click or Enter opens the
// highlighted folder. The list never changes the process's current directory.
class DirectoryListBox : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 16;

    enum class OpenResult { Opened, Unchanged, Failed };
    struct OpenOutcome
    {
        OpenResult result;
        QString errorText; // the system's reason when the folder cannot be entered
    };

    explicit DirectoryListBox(QWidget *parent = nullptr);

    // Opens an absolute folder path ("." and ".." parts and a trailing "/"
    // are cleaned away). The current folder is not read again. When the
    // folder cannot be entered, the list keeps what it showed.
    OpenOutcome setDirectory(const QString &path);
    // Empty until a folder has been opened.
    QString directory() const { return mDirectory; }

    // The full path of a row's folder.
    QString pathAt(int row) const;

Q_SIGNALS:
    // After every successful open, however it was asked for.
    void directoryChanged(const QString &path);
    // A double-click, just before the folder it names is opened; the owner
    // may move the focus here.
    void aboutToOpenByDoubleClick();
    // A folder opened by double-click or Enter could not be entered.
    void openFailed(const QString &errorText);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openByUser(const QString &target);
    void fill(const QString &directory, const QStringList &subfolders);

    QString mDirectory;
};

} // namespace vornet::controls
