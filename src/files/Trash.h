// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace vornet::files {

class FaultInjector;

// Where the trash lives for a user: the environment variables and the user id
// as the process has them, or as a test sets them.
struct TrashEnvironment
{
    QString home; // $HOME
    QString dataHome; // $XDG_DATA_HOME; empty when unset
    uint uid = 0; // the effective user id, for "$topdir/.Trash/$uid" and "$topdir/.Trash-$uid"

    static TrashEnvironment ofProcess();
};

// A file in a trash, and what is needed to put it back.
struct TrashedFile
{
    QString originalPath; // where it was
    QString trashedPath; // where it is now: in the trash's files/
    QString infoPath; // its .trashinfo in the trash's info/
    // Which file it was when it went (lstat: a symlink is the link itself),
    // so that a file put in its place in the trash is never taken for it.
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};

enum class TrashResult {
    Trashed, // the file is in files/ and its .trashinfo in info/
    Failed, // nothing changed: the file is where it was; errorText says why
    NoLinks, // linkIntoTrash() only: this file system has no hard links; nothing changed
};

struct TrashOutcome
{
    TrashResult result;
    QString errorText; // the system's reason when Failed
    TrashedFile file; // when Trashed
    bool ok() const { return result == TrashResult::Trashed; }
};

enum class RestoreResult {
    Restored, // the file is back under its original name
    NameTaken, // refused: something has that name now; nothing changed
    Changed, // refused: the trashed file is gone or is another file now; nothing changed
    Failed, // nothing changed; errorText says why
};

struct RestoreOutcome
{
    RestoreResult result;
    // The system's reason when NameTaken, Failed, or Changed because the file
    // is gone (empty when it is another file); when Restored, why the
    // .trashinfo was kept.
    QString errorText;
    // Restored, but its .trashinfo could not be removed: the trash lists an
    // entry whose file is gone.
    bool infoKept = false;
    bool ok() const { return result == RestoreResult::Restored; }
};

// Moving a file to the trash by the freedesktop.org trash rules,
// and putting it back.
//
// A file on the file system that holds $XDG_DATA_HOME (default
// ~/.local/share) goes to the home trash $XDG_DATA_HOME/Trash; any other to
// the trash of its volume's top folder: $topdir/.Trash/$uid where
// $topdir/.Trash is a real folder (not a symlink) with the sticky bit, else
// $topdir/.Trash-$uid. A file is only ever renamed into a trash, never copied:
// where the rename cannot be done, nothing is trashed.
//
// Paths are absolute, in the lossless form of FileNames.h.
class Trash
{
public:
    using Clock = std::function<QDateTime()>;

    // No clock: the local time now.
    explicit Trash(TrashEnvironment environment = TrashEnvironment::ofProcess(), Clock clock = {});

    // Writes the .trashinfo first (created with O_EXCL, so that two programs
    // trashing at once never share an entry), then renames the file into
    // files/ under its own name, or "beach.2.jpg", "beach.3.jpg", … where that
    // is taken, as GLib numbers them. When the rename fails the .trashinfo is
    // removed again. A symlink is trashed itself; a folder is refused.
    TrashOutcome moveToTrash(const QString &path) const;

    // As moveToTrash(), but the file is linked into files/ and keeps its own
    // name as well: the trash holds it before its name is given to another
    // file, so the name is never empty. NoLinks where the file system has no
    // hard links (FAT, exFAT).
    TrashOutcome linkIntoTrash(const QString &path) const;
    // Takes an entry made by linkIntoTrash() out of the trash again (its
    // name in files/ and its .trashinfo), but only while its original name
    // still leads to the same file: otherwise the trash may hold the only
    // copy, and it stays. False when the entry was kept.
    bool takeBackLink(const TrashedFile &file) const;

    // Renames the trashed file back to its original name, then removes its
    // .trashinfo. Refused when the original name is taken, or when the file
    // in the trash is no longer the one that was trashed (device, inode,
    // size, modification time).
    RestoreOutcome restore(const TrashedFile &file) const;
    // The trashed file is still in the trash as it was put there (device,
    // inode, size, modification time).
    bool isStillTrashed(const TrashedFile &file) const;

    // nullptr: no faults (the default). The injector is not owned.
    void setFaultInjector(FaultInjector *injector) { mInjector = injector; }

private:
    enum class Placing { Rename, Link };
    TrashOutcome place(const QString &path, Placing placing) const;

    TrashEnvironment mEnvironment;
    Clock mClock;
    FaultInjector *mInjector = nullptr;
};

} // namespace vornet::files
