// SPDX-License-Identifier: MIT
#include "FileServices.h"

#include "Copier.h"
#include "FaultInjector.h"
#include "FileNames.h"
#include "SystemCalls.h"
#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vornet::files {

namespace {

using Call = FaultInjector::Call;
using detail::Copier;
using detail::createLockedHidden;
using detail::done;
using detail::failed;
using detail::Fd;
using detail::folderOf;
using detail::nameLeadsTo;
using detail::Publish;
using detail::sameFile;
using detail::Sys;
using detail::targetExists;

// A destination path split into its folder and its last component.
struct Destination
{
    QByteArray folder;
    QByteArray name;
};

// The bytes of a path, as the system names the file (see FileNames.h): a
// text holding a surrogate that stands for no byte names no file at all.
constexpr int NoFileName = ENOENT;

// 0, or EINVAL when the path names no file inside a folder (an empty last
// component, ".", ".."), NoFileName for a text that names no file.
int splitDestination(const QString &path, Destination *out)
{
    const std::optional<QByteArray> bytes = toFileName(path);
    if (!bytes)
        return NoFileName;
    const QByteArray &encoded = *bytes;
    out->folder = folderOf(encoded);
    out->name = encoded.mid(encoded.lastIndexOf('/') + 1);
    if (out->name.isEmpty() || out->name == "." || out->name == "..")
        return EINVAL;
    return 0;
}

// Opens the source of a copy into *in, its state in *st. Following a symlink
// here is deliberate: a selected link stands for the picture it points to.
// O_NONBLOCK keeps a fifo from blocking the open; it means nothing for a
// regular file. 0 or errno.
int openSource(Sys &sys, const QByteArray &path, Fd *in, struct stat *st)
{
    in->reset(sys.openAt(AT_FDCWD, path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0, Call::Open));
    if (!in->isOpen())
        return errno;
    if (sys.statFd(in->get(), st) != 0)
        return errno;
    if (S_ISDIR(st->st_mode))
        return EISDIR;
    if (!S_ISREG(st->st_mode))
        return EINVAL;
    return 0;
}

// The destination name as a copy or a move finds it: a fresh one takes only
// a free name, a replacement takes the name whether or not it is taken, and
// neither ever takes a folder's. Nothing when it may go on.
std::optional<FileOutcome> refusedName(Sys &sys, int folder, const QByteArray &name, Publish mode)
{
    struct stat existing;
    if (sys.statAt(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return targetExists(EISDIR);
        if (mode == Publish::Fresh)
            return targetExists();
    } else if (errno != ENOENT) {
        return failed(errno);
    }
    return std::nullopt;
}

// Copies the open source file in, whose state when opened is sourceStat.
FileOutcome copyOpened(Sys &sys, const QByteArray &temporaryPrefix, int in, const struct stat &sourceStat,
    const Destination &dest, Publish mode)
{
    Fd folder(sys,
        sys.openAt(AT_FDCWD, dest.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Call::Open));
    if (!folder.isOpen())
        return failed(errno);
    // Refused early so that no bytes are copied in vain; the publishing step
    // refuses a name that appears later all the same.
    if (const std::optional<FileOutcome> refused = refusedName(sys, folder.get(), dest.name, mode))
        return *refused;

    Copier copier(sys, in, sourceStat, folder.get(), dest.name, temporaryPrefix, mode);
    return copier.run();
}

FileOutcome copyWith(Sys &sys, const QByteArray &temporaryPrefix, const QString &source,
    const QString &destination, Publish mode = Publish::Fresh)
{
    Destination dest;
    if (const int error = splitDestination(destination, &dest))
        return failed(error);
    const std::optional<QByteArray> sourcePath = toFileName(source);
    if (!sourcePath)
        return failed(NoFileName);
    Fd in(sys, -1);
    struct stat sourceStat;
    if (const int error = openSource(sys, *sourcePath, &in, &sourceStat))
        return failed(error);
    return copyOpened(sys, temporaryPrefix, in.get(), sourceStat, dest, mode);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly a hidden temporary name of ours: the prefix, hex digits, ".part".
bool isTemporaryName(const QByteArray &name, const QByteArray &prefix)
{
    static const QByteArray suffix = ".part";
    // Only hidden names of our own: never a user's "1234.part".
    if (!prefix.startsWith('.') || name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix))
        return false;
    const QByteArray digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(), isHexDigit);
}

// A temporary file left unlocked this long was left by a writer that ended
// without removing it (a crash, a power cut): every write of a live one
// moves its change time, and a live one holds its lock besides.
constexpr time_t LeftoverAge = 10 * 60;

// Removes the temporary files that copies of any instance left in folder when
// they ended without cleaning up. Only a regular file under exactly such a
// name, unlocked, still under that name while we hold its lock, and
// unchanged for LeftoverAge goes; anything else stays, whatever it is. This
// is no action of the user's: whatever fails here is passed over.
void removeLeftovers(Sys &sys, const QByteArray &folderPath, const QByteArray &prefix)
{
    Fd folder(
        sys, sys.openAt(AT_FDCWD, folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Call::Open));
    if (!folder.isOpen())
        return;
    QByteArrayList names;
    if (sys.readFolder(folder.get(), &names) != 0)
        return;
    for (const QByteArray &name : std::as_const(names)) {
        if (!isTemporaryName(name, prefix))
            continue;
        // O_NOFOLLOW: a symlink under such a name is never followed;
        // O_NONBLOCK: a fifo does not block the open.
        Fd file(sys,
            sys.openAt(folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0,
                Call::Open));
        if (!file.isOpen())
            continue;
        struct stat st;
        if (sys.statFd(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (sys.lock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (nameLeadsTo(sys, folder.get(), name, file.get(), &st) != 0)
            continue;
        const timespec now = sys.now();
        if (now.tv_sec - st.st_ctim.tv_sec <= LeftoverAge)
            continue;
        sys.unlinkAt(folder.get(), name.constData());
    }
}

void removeLeftoversBeside(Sys &sys, const QString &destination, const QByteArray &prefix)
{
    if (const std::optional<QByteArray> path = toFileName(destination))
        removeLeftovers(sys, folderOf(*path), prefix);
}

// Flushes a folder after a rename or a delete in it. Nothing depends on it:
// a rename is atomic, so after a crash the file is under one of its two names.
void syncFolderOf(Sys &sys, const QByteArray &path)
{
    detail::syncFolder(sys, folderOf(path));
}

// The same file in the same state: device, inode, size, modification time.
bool sameState(const struct stat &a, const struct stat &b)
{
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The one removal after a copy (the source of a move across file systems,
// whichever path the move was asked for on: a filing, an Overwrite, an Undo, a
// sidecar): the name goes only while it still leads to the file that was
// copied, in the state it was copied in, as the descriptor held open since
// before the copy shows it (copied: its state then). Another program may have
// put another file under the name meanwhile (cp other.jpg .t && mv .t
// big.jpg) or written into the file while it was copied: then nothing is
// removed, the complete copy keeps its name, and the move is a copy
// (SourceChanged). A symlink source (named: its lstat before the copy) is the
// link itself: it goes only while the name holds that link and it still leads
// to the file copied. Linux cannot remove a name only while it leads to a
// given file, so a window of one system call remains between this look and
// the unlink.
FileOutcome removeCopiedSource(Sys &sys, const QByteArray &path, int source, const struct stat &copied,
    const struct stat &named, const FileOutcome &copy)
{
    const auto kept = [&copy](int error) {
        return FileOutcome { FileResult::SourceKept, systemErrorText(error), copy.attributesLost };
    };
    const FileOutcome changed { FileResult::SourceChanged, {}, copy.attributesLost };
    sys.reach(FaultInjector::Moment::SourceRemoval);
    struct stat now;
    if (sys.statFd(source, &now) != 0)
        return kept(errno);
    if (!sameState(now, copied))
        return changed;
    struct stat atName;
    if (sys.statAt(AT_FDCWD, path.constData(), &atName, AT_SYMLINK_NOFOLLOW) != 0)
        return kept(errno);
    if (S_ISLNK(named.st_mode)) {
        if (!sameState(atName, named))
            return changed;
        struct stat followed;
        if (sys.statAt(AT_FDCWD, path.constData(), &followed, 0) != 0)
            return errno == ENOENT ? changed : kept(errno);
        if (!sameState(followed, now))
            return changed;
    } else if (!sameState(atName, now)) {
        return changed;
    }
    if (sys.unlinkAt(AT_FDCWD, path.constData()) != 0)
        return kept(errno);
    syncFolderOf(sys, path);
    return copy;
}

// A move: within one file system one rename (refusing to replace, or for
// a replacement over the name, which replaces a symlink there itself),
// otherwise the copy and then the deletion of the source.
FileOutcome moveWith(Sys &sys, const QByteArray &temporaryPrefix, const QString &source,
    const QString &destination, Publish mode)
{
    Destination dest;
    if (const int error = splitDestination(destination, &dest))
        return failed(error);
    const std::optional<QByteArray> sourcePath = toFileName(source);
    if (!sourcePath)
        return failed(NoFileName);
    const QByteArray from = *sourcePath;
    const QByteArray to = toFileName(destination).value_or(QByteArray());
    removeLeftoversBeside(sys, destination, temporaryPrefix);

    struct stat sourceStat;
    if (sys.statAt(AT_FDCWD, from.constData(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errno);
    if (S_ISDIR(sourceStat.st_mode))
        return failed(EISDIR);
    if (const std::optional<FileOutcome> refused = refusedName(sys, AT_FDCWD, to, mode))
        return *refused;

    // A symlink is never renamed into the target: a relative one would lead
    // nowhere from there. The picture it stands for is copied and the link
    // removed, as across two file systems.
    if (!S_ISLNK(sourceStat.st_mode)) {
        // Where RENAME_NOREPLACE is refused (FUSE), the no-replace rename
        // claims the name first, within one file system as well.
        int error = 0;
        if (mode == Publish::Fresh)
            error = detail::renameNoReplace(sys, AT_FDCWD, from, AT_FDCWD, to);
        else if (sys.renameAt(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) != 0)
            error = errno;
        if (error == 0) {
            syncFolderOf(sys, to);
            syncFolderOf(sys, from);
            return done();
        }
        if (mode == Publish::Fresh && error == EEXIST)
            return targetExists();
    }

    // Another file system (EXDEV), a folder that refused the rename (EROFS,
    // EACCES, EPERM): the copy says itself whether the move can be done that
    // way. The source stays open from before the copy until its removal,
    // which looks through it.
    Fd in(sys, -1);
    struct stat copiedStat;
    if (const int error = openSource(sys, from, &in, &copiedStat))
        return failed(error);
    const FileOutcome copied = copyOpened(sys, temporaryPrefix, in.get(), copiedStat, dest, mode);
    if (!copied.ok())
        return copied;
    return removeCopiedSource(sys, from, in.get(), copiedStat, sourceStat, copied);
}

QString withoutTrailingSlash(const QString &text)
{
    return text.endsWith(QLatin1Char('/')) ? text.chopped(1) : text;
}

} // namespace

FileServices::FileServices(const QString &temporaryPrefix)
    : mTemporaryPrefix(toFileName(temporaryPrefix).value_or(QByteArray()))
{ }

FileOutcome FileServices::deleteFile(const QString &path) const
{
    Sys sys(mInjector);
    const std::optional<QByteArray> name = toFileName(path);
    if (!name)
        return failed(NoFileName);
    if (sys.unlinkAt(AT_FDCWD, name->constData()) != 0)
        return failed(errno);
    return done();
}

FileOutcome FileServices::copyFile(const QString &source, const QString &destination) const
{
    Sys sys(mInjector);
    removeLeftoversBeside(sys, destination, mTemporaryPrefix);
    return copyWith(sys, mTemporaryPrefix, source, destination);
}

FileOutcome FileServices::replaceByCopy(const QString &source, const QString &destination) const
{
    Sys sys(mInjector);
    removeLeftoversBeside(sys, destination, mTemporaryPrefix);
    return copyWith(sys, mTemporaryPrefix, source, destination, Publish::Replace);
}

FileOutcome FileServices::replaceByMove(const QString &source, const QString &destination) const
{
    Sys sys(mInjector);
    return moveWith(sys, mTemporaryPrefix, source, destination, Publish::Replace);
}

FileOutcome FileServices::moveFile(const QString &source, const QString &destination) const
{
    Sys sys(mInjector);
    return moveWith(sys, mTemporaryPrefix, source, destination, Publish::Fresh);
}

bool FileServices::fileExists(const QString &path) const
{
    Sys sys(mInjector);
    struct stat st;
    const std::optional<QByteArray> name = toFileName(path);
    return name && sys.statAt(AT_FDCWD, name->constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISDIR(st.st_mode);
}

bool FileServices::directoryExists(const QString &path) const
{
    Sys sys(mInjector);
    struct stat st;
    const std::optional<QByteArray> name = toFileName(path);
    return name && sys.statAt(AT_FDCWD, name->constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool FileServices::sameDirectory(const QString &target, const QString &source) const
{
    Sys sys(mInjector);
    struct stat first;
    struct stat second;
    const QByteArray targetPath = toFileName(target).value_or(QByteArray());
    const QByteArray sourcePath = toFileName(source).value_or(QByteArray());
    if (targetPath.isEmpty() || sourcePath.isEmpty()
        || sys.statAt(AT_FDCWD, targetPath.constData(), &first, 0) != 0
        || sys.statAt(AT_FDCWD, sourcePath.constData(), &second, 0) != 0)
        return withoutTrailingSlash(target).compare(withoutTrailingSlash(source), Qt::CaseInsensitive) == 0;
    if (first.st_dev != second.st_dev)
        return false;
    if (first.st_ino == second.st_ino)
        return true;

    // One volume, two inode numbers: still one folder where the file system
    // gives one folder other numbers under other spellings (exFAT through
    // FUSE does for letter case). What is made in one shows in the other.
    Fd folder(
        sys, sys.openAt(AT_FDCWD, targetPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Call::Open));
    if (!folder.isOpen())
        return false;
    QByteArray name;
    int fd = -1;
    // A target where nothing can be made counts as another folder: a copy
    // into it fails by itself.
    if (createLockedHidden(sys, folder.get(), mTemporaryPrefix, &name, &fd) != 0)
        return false;
    Fd probe(sys, fd);
    // The name alone tells: it is random and was free a moment ago. Its
    // inode number is no help, as such a file system numbers the probe
    // anew under the other spelling of its folder as well.
    struct stat seen;
    const bool same
        = sys.statAt(AT_FDCWD, (sourcePath + '/' + name).constData(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
    probe.reset();
    detail::removeWithRetries(sys, folder.get(), name);
    return same;
}

bool FileServices::isSameFile(const QString &a, const QString &b) const
{
    Sys sys(mInjector);
    struct stat first;
    struct stat second;
    const std::optional<QByteArray> firstName = toFileName(a);
    const std::optional<QByteArray> secondName = toFileName(b);
    return firstName && secondName && !firstName->isEmpty() && !secondName->isEmpty()
        && sys.statAt(AT_FDCWD, firstName->constData(), &first, 0) == 0
        && sys.statAt(AT_FDCWD, secondName->constData(), &second, 0) == 0 && sameFile(first, second);
}

qint64 FileServices::freeSpace(const QString &path) const
{
    Sys sys(mInjector);
    struct statvfs st;
    const std::optional<QByteArray> name = toFileName(path);
    if (!name || sys.statFs(name->constData(), &st) != 0)
        return -1;
    const unsigned long long bytes = (unsigned long long)st.f_bavail * (unsigned long long)st.f_frsize;
    return bytes > (unsigned long long)std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::max()
                                                                          : qint64(bytes);
}

} // namespace vornet::files
