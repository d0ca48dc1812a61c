// SPDX-License-Identifier: MIT
#include "FileListFollower.h"

#include "controls/FileListBox.h"

#include <utility>

namespace vornet {

FileListFollower::FileListFollower(
    controls::FileListBox &list, std::function<bool()> mayFollow, QObject *parent)
    : QObject(parent)
    , mList(list)
    , mMayFollow(std::move(mayFollow))
{
    setObjectName(QStringLiteral("FileListFollower"));
    mTimer.setSingleShot(true);
    mTimer.setInterval(Delay);
    connect(&mTimer, &QTimer::timeout, this, &FileListFollower::follow);
    connect(&mWatcher, &files::FolderWatcher::changed, this, &FileListFollower::changeSeen);
    connect(&mList, &controls::FileListBox::listRead, this, &FileListFollower::watchList);
    if (!mList.directory().isEmpty())
        watchList();
}

FileListFollower::Hold::Hold(FileListFollower &follower)
    : mFollower(follower)
{
    ++mFollower.mHolds;
}

FileListFollower::Hold::~Hold()
{
    --mFollower.mHolds;
}

void FileListFollower::watchList()
{
    // What changed before this read is in the list now.
    mTimer.stop();
    mLostReported = false;
    const QString folder = mList.directory();
    const bool already = mWatcher.isWatching() && mWatcher.folder() == folder;
    // A folder that cannot be watched (the system's limit of watches is
    // reached) is still listed, and F5 still reads it.
    if (already || !mWatcher.watch(folder))
        return;
    // A change between the read and the start of the watch would be missed:
    // the list is looked at once more.
    changeSeen();
}

void FileListFollower::changeSeen()
{
    if (!mTimer.isActive())
        mTimer.start();
}

void FileListFollower::follow()
{
    // Not now: looked at again after a while, until it may be.
    mHeldBack = mHolds > 0 || !mMayFollow();
    if (mHeldBack) {
        mTimer.start();
        return;
    }
    // Showing a picture the selection moved to may run events; a change seen
    // meanwhile waits for this one.
    const Hold held(*this);
    const QString folder = mList.directory();
    const controls::FileListBox::ReadOutcome read = mList.rereadKeepingSelection();
    if (read.result == controls::FileListBox::ReadResult::Unchanged)
        return;
    Q_EMIT followed();
    if (read.result == controls::FileListBox::ReadResult::Failed && !mLostReported) {
        mLostReported = true;
        Q_EMIT folderLost(folder, read.errorText);
    }
}

} // namespace vornet
