// SPDX-License-Identifier: MIT
#include "FileListFollower.h"

#include "controls/FileListBox.h"
#include "files/FileMask.h"
#include "files/FolderReader.h"

#include <algorithm>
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
    mWatcher.takeChanges();
    mUntold = false;
    mLostReported = false;
    const QString folder = mList.directory();
    const bool already = mWatcher.isWatching() && mWatcher.folder() == folder;
    // A folder that cannot be watched (the system's limit of watches is
    // reached) is still listed, and F5 still reads it.
    if (already || !mWatcher.watch(folder))
        return;
    // A change between the read and the start of the watch would be missed:
    // the folder is read once more.
    mUntold = true;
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
    files::FolderWatcher::Changes changes = mWatcher.takeChanges();
    changes.unknown = changes.unknown || std::exchange(mUntold, false);
    if (!changes.unknown && listAgrees(changes))
        return;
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

bool FileListFollower::listAgrees(const files::FolderWatcher::Changes &changes) const
{
    // Names the mask leaves out (sidecars, notes) are never listed.
    const files::FileMask mask(mList.mask());
    const QStringList names = mList.names();
    auto listed = [&names](const QString &name) {
        return std::binary_search(names.cbegin(), names.cend(), name, files::FolderReader::nameLess);
    };
    for (const QString &name : changes.came) {
        if (mask.matches(name) && !listed(name))
            return false;
    }
    for (const QString &name : changes.went) {
        if (listed(name))
            return false;
    }
    return true;
}

} // namespace vornet
