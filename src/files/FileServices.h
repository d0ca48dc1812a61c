// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vornet::files {

class FaultInjector;

enum class FileResult {
    Done, // the operation happened
    TargetExists, // refused: the destination name is taken (file, directory, symlink, dangling symlink)
    Failed, // nothing happened (target folder as it was, source intact); errorText says why
    SourceKept, // moveFile only: the copy is complete and on disk at the destination, but the source
                // could not be deleted
};

struct FileOutcome
{
    FileResult result;
    QString errorText; // the system's error text (strerror) when not Done
    // Done or SourceKept: the copy is complete, but the target's file system
    // could not hold some of the source's extended attributes (tags, ratings,
    // an ACL), so they stayed behind, as with mv.
    bool attributesLost = false;
    bool ok() const { return result == FileResult::Done; }
};

// Deleting, copying and moving picture files without ever losing one, and the
// questions asked about files, folders and volumes on the way.
//
// Paths are absolute native paths, encoded with QFile::encodeName and used
// whole; a path the system cannot use fails with the system's reason.
//
// "A name is taken" means that the last path component exists in any form
// other than a folder: a regular file, a symlink (even a dangling one, and even
// one that points at a folder), a fifo, a device node. That is what fileExists()
// answers, and what deleteFile() can remove. A folder bearing the name is never
// written into or replaced: copyFile() and moveFile() refuse it as TargetExists.
class FileServices
{
public:
    // Where a copy cannot be unnamed until it is complete, it is written
    // under a hidden name: temporaryPrefix (the program's own; a "." first
    // keeps it out of the folder lists), random hex digits, ".part".
    explicit FileServices(const QString &temporaryPrefix);

    // unlink(); a symlink is deleted itself, never what it points to.
    FileOutcome deleteFile(const QString &path) const;

    // Copies the bytes, the extended attributes (user.*, the POSIX ACL in
    // system.posix_acl_access, and security.* and trusted.* where this
    // process may read and write them), the modification and access times
    // (with nanoseconds) and the permission bits into a temporary file in the
    // destination folder, fsyncs it and only then gives it the destination
    // name, in one step that refuses to replace anything that has appeared
    // there meanwhile; then fsyncs the folder. A source that is a symlink
    // copies what it points to. On any failure nothing is left in the
    // destination folder and the source is never touched. A file system that
    // cannot hold extended attributes at all (ENOTSUP: FAT, exFAT) takes the
    // copy without them (attributesLost); any other error in writing one
    // fails the copy as a failed write does.
    FileOutcome copyFile(const QString &source, const QString &destination) const;

    // A rename that refuses to replace when both are on one file system;
    // otherwise copyFile() and then deleting the source, which happens only
    // once the copy is complete and on disk (SourceKept when it cannot be
    // deleted). A symlink is never renamed (a relative one would dangle in
    // its new folder): the picture it stands for is copied and the link
    // removed; the picture itself stays where it is. Never replaces anything.
    // A rename keeps every attribute; the copy keeps what copyFile() keeps.
    FileOutcome moveFile(const QString &source, const QString &destination) const;

    // The name is taken by something that is not a folder (see above; lstat).
    bool fileExists(const QString &path) const;
    // An existing folder, following symlinks (stat).
    bool directoryExists(const QString &path) const;
    // Same folder on disk: same st_dev and st_ino (so symlinks, "..", and letter
    // case on case-sensitive file systems are judged right); only when either
    // does not exist, the two texts compared ignoring case and one trailing "/".
    bool sameDirectory(const QString &a, const QString &b) const;
    // FileStamp::of(): which file the name leads to now, and in which state.
    std::optional<FileStamp> stampOf(const QString &path) const { return FileStamp::of(path); }
    // Bytes available to the user (statvfs f_bavail * f_frsize); -1 when the query fails.
    qint64 freeSpace(const QString &path) const;

    // nullptr: no faults (the default). The injector is not owned.
    void setFaultInjector(FaultInjector *injector) { mInjector = injector; }

private:
    QByteArray mTemporaryPrefix;
    FaultInjector *mInjector = nullptr;
};

} // namespace vornet::files
