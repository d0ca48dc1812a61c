// SPDX-License-Identifier: MIT
#pragma once

#include "files/FolderWatcher.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vornet::controls {
class FileListBox;
} // namespace vornet::controls

namespace vornet {

// Keeps the file list in step with its folder when other programs add,
// remove or rename pictures there (a camera import, a sync tool, a restore
// from the trash), the selection kept (FileListBox::rereadKeepingSelection).
//
// The changes of a burst come together: the list is read once the first
// change has waited Delay, whatever came meanwhile. The read waits while the
// window may not change under the user: while mayFollow() says no (a picture
// decodes, a dialog is open) or a hold() is alive (a file action runs); it is
// done after. A list read afresh by the window itself takes in what came
// before it; and when every name told since agrees with the list (the ones
// that came are listed, the ones that went are not: the program's own
// actions, which read the list themselves) the folder is not read again.
class FileListFollower : public QObject
{
    Q_OBJECT

public:
    static constexpr int Delay = 250; // ms

    FileListFollower(controls::FileListBox &list, std::function<bool()> mayFollow, QObject *parent = nullptr);

    // While one lives the list is not read; a change seen meanwhile is
    // followed once the last has gone.
    class Hold
    {
    public:
        explicit Hold(FileListFollower &follower);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        FileListFollower &mFollower;
    };

    // A change has been seen and waits to be followed.
    bool hasWaitingChange() const { return mTimer.isActive(); }
    // ...and its time has come, but the window may not change now.
    bool holdsChangeBack() const { return mTimer.isActive() && mHeldBack; }
    // The folder watched; empty when none can be.
    QString watchedFolder() const { return mWatcher.folder(); }

Q_SIGNALS:
    // The list was read again and differs: the count, the read-ahead and the
    // large view's bar are out of date. A change of selection has come
    // through selectedFileChanged() before.
    void followed();
    // The folder can no longer be read (removed, renamed away, no longer
    // allowed): the list is now empty. Once, until the folder is read again.
    void folderLost(const QString &folder, const QString &errorText);

private:
    void watchList();
    void changeSeen();
    void follow();
    bool listAgrees(const files::FolderWatcher::Changes &changes) const;

    controls::FileListBox &mList;
    std::function<bool()> mMayFollow;
    files::FolderWatcher mWatcher { this };
    QTimer mTimer;
    int mHolds = 0;
    bool mHeldBack = false;
    // The watch has just begun: what came between the list's read and its
    // start was not told.
    bool mUntold = false;
    bool mLostReported = false;
};

} // namespace vornet
