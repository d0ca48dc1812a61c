// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace vornet::files {

// Folder and name joined by one "/": "/" and "a.jpg" give "/a.jpg", "/pics"
// and "/pics/" both give "/pics/a.jpg".
QString joinPath(const QString &folder, const QString &name);

// The folder part of a path: the text before its last "/", "/" for a name
// in the root, "." for a bare name.
QString folderOf(const QString &path);

// An environment variable that names a folder, as the system gives its bytes
// (see FileNames.h); empty when unset.
QString environmentPath(const char *name);

// Makes a folder and every missing folder above it (mkdir -p), each with
// mode (less the umask). 0, or the errno of the first that could not be
// made; a name that exists but is no folder is found out when it is used.
int makeFolders(const QByteArray &path, mode_t mode);

// The process's working folder as the system names it (see FileNames.h);
// empty when it cannot be told (it was removed, or its path is too long).
QString currentFolder();

// What a path leads to, symlinks followed: a folder, a regular file,
// something else (a device, a pipe, a socket), or nothing, with the system's
// reason ("No such file or directory", "Permission denied").
enum class PathKind { Nothing, Folder, RegularFile, Other };
struct PathLookup
{
    PathKind kind;
    QString errorText; // for Nothing
};
PathLookup lookUpPath(const QString &path);

} // namespace vornet::files
