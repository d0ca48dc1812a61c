// SPDX-License-Identifier: MIT
#include "Paths.h"

#include "FileNames.h"
#include "SystemCalls.h"
#include "SystemError.h"

#include <cstdlib>

#include <unistd.h>

namespace vornet::files {

QString joinPath(const QString &folder, const QString &name)
{
    // An empty folder does not end in "/", so "a.jpg" becomes "/a.jpg", a path in the root.
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A trailing slash counts as the last one: "/pics/" gives "/pics", not "/".
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString environmentPath(const char *name)
{
    return fromFileName(qgetenv(name));
}

int makeFolders(const QByteArray &path, mode_t mode)
{
    // Without an injector each call goes straight to the system.
    detail::Sys sys(nullptr);
    return detail::makeFolders(sys, path, mode);
}

QString currentFolder()
{
    // QDir::currentPath() decodes the bytes with loss.
    char *path = ::getcwd(nullptr, 0);
    if (!path)
        return {};
    // The bytes are copied before the buffer that getcwd() allocated is freed.
    const QString folder = fromFileName(QByteArray(path));
    std::free(path);
    return folder;
}

PathLookup lookUpPath(const QString &path)
{
    const std::optional<QByteArray> bytes = toFileName(path);
    if (!bytes || bytes->isEmpty())
        return { PathKind::Nothing, systemErrorText(ENOENT) };
    struct stat info;
    detail::Sys sys(nullptr);
    if (sys.statAt(AT_FDCWD, bytes->constData(), &info, 0) != 0)
        return { PathKind::Nothing, systemErrorText(errno) };
    if (S_ISDIR(info.st_mode))
        return { PathKind::Folder, {} };
    return { S_ISREG(info.st_mode) ? PathKind::RegularFile : PathKind::Other, {} };
}

} // namespace vornet::files
