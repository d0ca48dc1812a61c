// SPDX-License-Identifier: MIT
#include "FileStamp.h"

#include "FileNames.h"

#include <cerrno>

#include <sys/stat.h>

namespace vornet::files {

namespace {

qint64 nanoseconds(const timespec &time)
{
    // Widened before multiplying, so the product is worked out in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString &path)
{
    const std::optional<QByteArray> name = toFileName(path);
    if (!name || name->isEmpty())
        return std::nullopt;
    struct stat st
    {
    };
    // The mode is tested only after stat() succeeds, since a failed call leaves nothing usable in
    // st.
    if (::stat(name->constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    return stamp;
}

bool FileStamp::surelyNone(const QString &path)
{
    const std::optional<QByteArray> name = toFileName(path);
    if (!name || name->isEmpty())
        return false;
    struct stat st
    {
    };
    if (::stat(name->constData(), &st) == 0)
        return !S_ISREG(st.st_mode);
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
}

} // namespace vornet::files
