// SPDX-License-Identifier: MIT
#include "FolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vornet::files {

FolderLock::FolderLock(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
    }
    mFd = fd;
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor releases the lock.
    if (mFd >= 0)
        ::close(mFd);
}

} // namespace vornet::files
