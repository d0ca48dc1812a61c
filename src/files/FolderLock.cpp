// SPDX-License-Identifier: MIT
#include "FolderLock.h"

#include "FileNames.h"
#include "Paths.h"

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vornet::files {

FolderLock::FolderLock(const QString &folder)
{
    const std::optional<QByteArray> path = toFileName(folder);
    if (!path || makeFolders(*path, 0777) != 0)
        return;
    // Without O_CLOEXEC, a program started meanwhile would inherit the descriptor and could keep
    // the lock after the destructor's close.
    const int fd = ::open(path->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int result;
    // LOCK_EX waits for other holders; a signal can interrupt that wait, so EINTR tries again.
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
    }
    // Stored only once the lock is held.
    mFd = fd;
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor releases the lock.
    if (mFd >= 0)
        ::close(mFd);
}

} // namespace vornet::files
