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
    SourceKept, // moves only: the copy is complete and on disk at the destination, but the source
                // could not be deleted
    SourceChanged, // moves only: the copy is complete and on disk at the destination, but the
                   // source's name no longer led to the file that was copied, in the state it was
                   // copied in (another program replaced it or wrote into it meanwhile): the
                   // name was left alone, and the move is a copy
    ReplaceRefused, // replaceByCopy/replaceByMove only: the target folder refused to take a name or to
                    // give one up (EPERM, EACCES, EROFS: an immutable file, a read-only folder);
                    // nothing changed, the existing file is as it was
};

struct FileOutcome
{
    FileResult result;
    QString errorText; // the system's error text (strerror) when not Done
    // Done, SourceKept or SourceChanged: the copy is complete, but the target's file system
    // could not hold some of the source's extended attributes (tags, ratings,
    // an ACL), so they stayed behind, as with mv.
    bool attributesLost = false;
    bool ok() const { return result == FileResult::Done; }
    // The copy of a move is complete in its target, whether or not its source could go.
    bool arrived() const
    {
        return ok() || result == FileResult::SourceKept || result == FileResult::SourceChanged;
    }
};

// Deleting, copying and moving picture files without ever losing one, and the
// questions asked about files, folders and volumes on the way.
//
// Paths are absolute native paths, turned into the bytes of the file's name
// with toFileName() (FileNames.h) and used whole; a path the system cannot
// use fails with the system's reason, a text that names no file as "No such
// file or directory".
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
    // deleted), and only while its name still leads to the file copied, as it
    // was copied (SourceChanged when not). A symlink is never renamed (a relative one would dangle in
    // its new folder): the picture it stands for is copied and the link
    // removed; the picture itself stays where it is. Never replaces anything.
    // A rename keeps every attribute; the copy keeps what copyFile() keeps.
    FileOutcome moveFile(const QString &source, const QString &destination) const;

    // Overwrite: the source's picture takes the destination name, whatever
    // file holds it now. Written completely under a hidden name in the
    // destination folder (copyFile()'s temporary file, given a hidden name
    // first where it was unnamed), flushed, then renamed over the name in
    // one step, so the name holds the old file whole until it holds the new
    // one whole; a symlink under the name is replaced itself, never what it
    // points to. On a failure the old file is untouched and nothing is left:
    // Failed when writing failed, ReplaceRefused when the folder refused the
    // names. A folder under the name is never replaced (TargetExists).
    FileOutcome replaceByCopy(const QString &source, const QString &destination) const;
    // The same for a move: within one file system a single rename over the
    // name (no copy); otherwise replaceByCopy() and then deleting the
    // source as moveFile() does (SourceKept, SourceChanged). A selected symlink is treated as
    // by moveFile().
    FileOutcome replaceByMove(const QString &source, const QString &destination) const;

    // Every filing (copyFile, moveFile and the replacements) first removes
    // the destination folder's leftovers: hidden temporary files that an
    // instance which ended without cleaning up left there. Only a regular
    // file named exactly temporaryPrefix + hex digits + ".part", unlocked
    // (each copy holds an flock on its own) and unchanged for ten minutes goes;
    // nothing else is ever removed, and a removal that fails is passed over.

    // The name is taken by something that is not a folder (see above; lstat).
    bool fileExists(const QString &path) const;
    // An existing folder, following symlinks (stat).
    bool directoryExists(const QString &path) const;
    // Same folder on disk: same st_dev and st_ino (so symlinks, "..", and letter
    // case on case-sensitive file systems are judged right); only when either
    // does not exist, the two texts compared ignoring case and one trailing "/".
    // Where the device is one but the inodes differ, a hidden probe file is
    // made in target and looked for in source, and removed at once; a target
    // where it cannot be made counts as another folder.
    bool sameDirectory(const QString &target, const QString &source) const;
    // Both names lead to one file (symlinks followed: st_dev and st_ino);
    // false when either cannot be looked at.
    bool isSameFile(const QString &a, const QString &b) const;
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
