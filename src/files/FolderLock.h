// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {

// An exclusive flock() on a folder, held while the object lives. Processes
// that lock the same folder take turns. The folder is opened
// O_RDONLY|O_DIRECTORY, so taking the lock makes no file of its own; a missing
// folder is made first.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int mFd = -1;
};

} // namespace vornet::files
