// SPDX-License-Identifier: MIT
#include "Trash.h"

#include "FaultInjector.h"
#include "FileNames.h"
#include "SystemCalls.h"
#include "SystemError.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::files {

namespace {

using Call = FaultInjector::Call;
using detail::Fd;
using detail::folderOf;
using detail::oneOf;
using detail::removeWithRetries;
using detail::Sys;

// Numbers tried for a name already in the trash before the trash counts as
// full; GLib tries without end.
constexpr int HighestNumber = 1000000;

TrashOutcome trashFailed(int error)
{
    return { TrashResult::Failed, systemErrorText(error), {} };
}

RestoreOutcome restoreRefused(RestoreResult result, int error)
{
    return { result, systemErrorText(error) };
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The name the n-th file of a name gets in files/. GLib puts the number
// before the first dot, so "beach.tar.gz" becomes "beach.2.tar.gz" and
// ".hidden" becomes ".2.hidden".
QByteArray numberedName(const QByteArray &name, int number)
{
    if (number == 1)
        return name;
    const QByteArray suffix = '.' + QByteArray::number(number);
    const qsizetype dot = name.indexOf('.');
    return dot < 0 ? name + suffix : name.left(dot) + suffix + name.mid(dot);
}

// Every byte but A–Z a–z 0–9 - . _ ~ / as %XX, upper-case hex: the raw bytes
// of the name, whatever their encoding.
QByteArray percentEncoded(const QByteArray &path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(path.size() * 3);
    for (const char c : path) {
        const uchar byte = uchar(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xf];
        }
    }
    return encoded;
}

int writeAll(Sys &sys, int fd, const QByteArray &bytes)
{
    return detail::writeAll(sys, fd, bytes.constData(), size_t(bytes.size()));
}

// The data home of the XDG base directories: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; empty when neither can be had.
QByteArray dataHomeOf(const TrashEnvironment &environment)
{
    const std::optional<QByteArray> dataHome = toFileName(environment.dataHome);
    if (dataHome && dataHome->startsWith('/'))
        return withoutTrailingSlashes(*dataHome);
    const std::optional<QByteArray> home = toFileName(environment.home);
    if (home && home->startsWith('/'))
        return joined(withoutTrailingSlashes(*home), ".local/share");
    return {};
}

// The device of a folder, or of its nearest existing parent when it is yet to
// be made (a new user has no ~/.local/share). 0 or errno.
int deviceOfNearest(Sys &sys, QByteArray path, dev_t *device)
{
    for (;;) {
        struct stat st;
        if (sys.statAt(AT_FDCWD, path.constData(), &st, 0) == 0) {
            *device = st.st_dev;
            return 0;
        }
        if (errno != ENOENT || path == "/")
            return errno;
        path = folderOf(path);
    }
}

// The mount point of the volume holding a folder given without symlinks: the
// highest folder above it on the same device. 0 or errno.
int topFolderOf(Sys &sys, const QByteArray &resolvedFolder, dev_t device, QByteArray *topdir)
{
    QByteArray folder = resolvedFolder;
    while (folder != "/") {
        const QByteArray parent = folderOf(folder);
        struct stat st;
        if (sys.statAt(AT_FDCWD, parent.constData(), &st, 0) != 0)
            return errno;
        if (st.st_dev != device)
            break;
        folder = parent;
    }
    *topdir = folder;
    return 0;
}

// A trash folder of the user's own: a real folder (not a symlink) owned by
// uid. 0 or errno.
int checkOwnFolder(Sys &sys, const QByteArray &path, uint uid)
{
    struct stat st;
    if (sys.statAt(AT_FDCWD, path.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != uid)
        return EPERM;
    return 0;
}

// The trash of a volume other than the home's. The shared "$topdir/.Trash"
// is used only where the administrator made it safe (a real folder with the
// sticky bit, so that no user can remove another's files); any doubt about
// it leads to the user's own "$topdir/.Trash-$uid", as the freedesktop.org
// trash rules require. 0 or errno.
int topdirTrash(Sys &sys, const QByteArray &topdir, uint uid, QByteArray *trash)
{
    const QByteArray uidName = QByteArray::number(uid);
    const QByteArray shared = joined(topdir, ".Trash");
    struct stat st;
    if (sys.statAt(AT_FDCWD, shared.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = joined(shared, uidName);
        const bool made = sys.makeFolderAt(AT_FDCWD, mine.constData(), 0700) == 0 || errno == EEXIST;
        if (made && checkOwnFolder(sys, mine, uid) == 0) {
            *trash = mine;
            return 0;
        }
    }
    const QByteArray own = joined(topdir, ".Trash-" + uidName);
    if (sys.makeFolderAt(AT_FDCWD, own.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    if (const int error = checkOwnFolder(sys, own, uid))
        return error;
    *trash = own;
    return 0;
}

// Opens a folder of the trash, making it first where it is missing.
int openTrashFolder(Sys &sys, int trash, const char *name, Fd *folder)
{
    if (sys.makeFolderAt(trash, name, 0700) != 0 && errno != EEXIST)
        return errno;
    folder->reset(sys.openAt(trash, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0, Call::Open));
    return folder->isOpen() ? 0 : errno;
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The trash a file goes to, and the Path= its .trashinfo gives.
struct Destination
{
    QByteArray trash;
    QByteArray recordedPath;
    bool home = false;
};

// 0 or errno.
int destinationFor(Sys &sys, const TrashEnvironment &environment, const QByteArray &path, dev_t device,
    Destination *destination)
{
    const QByteArray dataHome = dataHomeOf(environment);
    if (!dataHome.isEmpty()) {
        dev_t homeDevice = 0;
        if (const int error = deviceOfNearest(sys, dataHome, &homeDevice))
            return error;
        if (homeDevice == device) {
            destination->trash = joined(dataHome, "Trash");
            destination->recordedPath = path;
            destination->home = true;
            return makeFolders(sys, destination->trash, 0700);
        }
    }
    // The top folder is found from the folder's real place, so that a folder
    // reached through a symlink gets the trash of the volume it is on.
    const QByteArray resolved = sys.resolvePath(folderOf(path).constData());
    if (resolved.isEmpty())
        return errno;
    QByteArray topdir;
    if (const int error = topFolderOf(sys, resolved, device, &topdir))
        return error;
    if (const int error = topdirTrash(sys, topdir, environment.uid, &destination->trash))
        return error;
    const QByteArray real = joined(resolved, nameOf(path));
    destination->recordedPath = topdir == "/" ? real.mid(1) : real.mid(topdir.size() + 1);
    return 0;
}

TrashedFile trashedFile(const QString &path, const QByteArray &trash, const QByteArray &trashName,
    const QByteArray &infoName, const struct stat &fileStat)
{
    TrashedFile trashed;
    trashed.originalPath = path;
    trashed.trashedPath = fromFileName(joined(joined(trash, "files"), trashName));
    trashed.infoPath = fromFileName(joined(joined(trash, "info"), infoName));
    trashed.device = quint64(fileStat.st_dev);
    trashed.inode = quint64(fileStat.st_ino);
    trashed.size = qint64(fileStat.st_size);
    trashed.modifiedNs = nanoseconds(fileStat.st_mtim);
    return trashed;
}

// Errors with which a file system says it has no hard links at all.
bool noHardLinks(int error)
{
    return oneOf(error, { EPERM, EOPNOTSUPP, ENOTSUP, ENOSYS });
}

bool sameAsTrashed(const struct stat &st, const TrashedFile &file)
{
    return quint64(st.st_dev) == file.device && quint64(st.st_ino) == file.inode;
}

} // namespace

TrashEnvironment TrashEnvironment::ofProcess()
{
    return { fromFileName(qgetenv("HOME")), fromFileName(qgetenv("XDG_DATA_HOME")), uint(::geteuid()) };
}

Trash::Trash(TrashEnvironment environment, Clock clock)
    : mEnvironment(std::move(environment))
    , mClock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{ }

TrashOutcome Trash::moveToTrash(const QString &path) const
{
    return place(path, Placing::Rename);
}

TrashOutcome Trash::linkIntoTrash(const QString &path) const
{
    return place(path, Placing::Link);
}

TrashOutcome Trash::place(const QString &path, Placing placing) const
{
    Sys sys(mInjector);
    const std::optional<QByteArray> encoded = toFileName(path);
    if (!encoded || !encoded->startsWith('/'))
        return trashFailed(EINVAL);
    const QByteArray source = *encoded;
    const QByteArray name = nameOf(source);
    if (name.isEmpty() || name == "." || name == "..")
        return trashFailed(EINVAL);

    struct stat fileStat;
    if (sys.statAt(AT_FDCWD, source.constData(), &fileStat, AT_SYMLINK_NOFOLLOW) != 0)
        return trashFailed(errno);
    if (S_ISDIR(fileStat.st_mode))
        return trashFailed(EISDIR);
    // The folder's device, not the file's: on an overlay the two differ, and
    // the rename happens in the folder.
    Fd folder(sys,
        sys.openAt(
            AT_FDCWD, folderOf(source).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Call::Open));
    if (!folder.isOpen())
        return trashFailed(errno);
    struct stat folderStat;
    if (sys.statFd(folder.get(), &folderStat) != 0)
        return trashFailed(errno);

    Destination destination;
    if (const int error = destinationFor(sys, mEnvironment, source, folderStat.st_dev, &destination))
        return trashFailed(error);
    // A home trash may be a symlink the user made; a top folder's trash was
    // checked to be none, and must not become one now.
    Fd trash(sys,
        sys.openAt(AT_FDCWD, destination.trash.constData(),
            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (destination.home ? 0 : O_NOFOLLOW), 0, Call::Open));
    if (!trash.isOpen())
        return trashFailed(errno);
    Fd info(sys, -1);
    Fd files(sys, -1);
    if (const int error = openTrashFolder(sys, trash.get(), "info", &info))
        return trashFailed(error);
    if (const int error = openTrashFolder(sys, trash.get(), "files", &files))
        return trashFailed(error);

    const QByteArray content = "[Trash Info]\nPath=" + percentEncoded(destination.recordedPath)
        + "\nDeletionDate=" + mClock().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';

    for (int number = 1; number <= HighestNumber; ++number) {
        const QByteArray trashName = numberedName(name, number);
        const QByteArray infoName = trashName + ".trashinfo";
        Fd entry(sys,
            sys.openAt(info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0600, Call::Create));
        if (!entry.isOpen()) {
            if (errno == EEXIST)
                continue;
            return trashFailed(errno);
        }
        int error = writeAll(sys, entry.get(), content);
        if (!error && sys.sync(entry.get()) != 0)
            error = errno;
        // Network file systems may report write errors only at close.
        if (const int closeError = entry.close(); !error)
            error = closeError;
        if (error) {
            removeWithRetries(sys, info.get(), infoName);
            return trashFailed(error);
        }
        // The .trashinfo's name on disk before the file moves, so that a
        // crash cannot leave a file in the trash that no trash lists. Where
        // a folder cannot be flushed there is nothing more to do.
        sys.sync(info.get());

        if (placing == Placing::Link) {
            // A link never replaces a name.
            if (sys.linkAt(folder.get(), name.constData(), files.get(), trashName.constData(), 0) != 0) {
                const int linkError = errno;
                removeWithRetries(sys, info.get(), infoName);
                if (linkError == EEXIST)
                    continue;
                if (noHardLinks(linkError))
                    return { TrashResult::NoLinks, systemErrorText(linkError), {} };
                return trashFailed(linkError);
            }
            sys.sync(files.get());
            return { TrashResult::Trashed, {},
                trashedFile(path, destination.trash, trashName, infoName, fileStat) };
        }
        // Where the file system has no RENAME_NOREPLACE, the name in files/
        // is claimed first; a crash may then leave an empty file there with
        // its .trashinfo, and the picture where it was.
        if (const int renameError
            = detail::renameNoReplace(sys, folder.get(), name, files.get(), trashName)) {
            removeWithRetries(sys, info.get(), infoName);
            // A file without its .trashinfo has the name in files/ (left by
            // another program): the next number is tried, GLib would replace it.
            if (renameError == EEXIST)
                continue;
            return trashFailed(renameError);
        }
        // The rename is atomic: after a crash the file is under one of its
        // two names, so flushing the folders only makes the trash's sure.
        sys.sync(files.get());
        sys.sync(folder.get());

        return { TrashResult::Trashed, {},
            trashedFile(path, destination.trash, trashName, infoName, fileStat) };
    }
    return trashFailed(EEXIST);
}

RestoreOutcome Trash::restore(const TrashedFile &file) const
{
    Sys sys(mInjector);
    const std::optional<QByteArray> from = toFileName(file.trashedPath);
    const std::optional<QByteArray> to = toFileName(file.originalPath);
    const std::optional<QByteArray> info = toFileName(file.infoPath);
    if (!from || !to || !info || !from->startsWith('/') || !to->startsWith('/') || !info->startsWith('/'))
        return restoreRefused(RestoreResult::Failed, EINVAL);

    struct stat now;
    if (sys.statAt(AT_FDCWD, from->constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return restoreRefused(errno == ENOENT ? RestoreResult::Changed : RestoreResult::Failed, errno);
    if (quint64(now.st_dev) != file.device || quint64(now.st_ino) != file.inode
        || qint64(now.st_size) != file.size || nanoseconds(now.st_mtim) != file.modifiedNs)
        return { RestoreResult::Changed, {} };

    struct stat existing;
    if (sys.statAt(AT_FDCWD, to->constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return restoreRefused(RestoreResult::NameTaken, EEXIST);
    if (errno != ENOENT)
        return restoreRefused(RestoreResult::Failed, errno);

    // Where the file system has no RENAME_NOREPLACE, the old name is claimed
    // first; a crash may then leave an empty file under it, with the picture
    // still in the trash.
    if (const int error = detail::renameNoReplace(sys, AT_FDCWD, *from, AT_FDCWD, *to))
        return restoreRefused(error == EEXIST ? RestoreResult::NameTaken : RestoreResult::Failed, error);
    detail::syncFolder(sys, folderOf(*to));
    detail::syncFolder(sys, folderOf(*from));

    RestoreOutcome outcome { RestoreResult::Restored, {} };
    if (const int error = removeWithRetries(sys, AT_FDCWD, *info)) {
        outcome.infoKept = true;
        outcome.errorText = systemErrorText(error);
        return outcome;
    }
    detail::syncFolder(sys, folderOf(*info));
    return outcome;
}

bool Trash::isStillTrashed(const TrashedFile &file) const
{
    Sys sys(mInjector);
    const std::optional<QByteArray> trashed = toFileName(file.trashedPath);
    struct stat now;
    return trashed && sys.statAt(AT_FDCWD, trashed->constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
        && sameAsTrashed(now, file) && qint64(now.st_size) == file.size
        && nanoseconds(now.st_mtim) == file.modifiedNs;
}

bool Trash::takeBackLink(const TrashedFile &file) const
{
    Sys sys(mInjector);
    const std::optional<QByteArray> original = toFileName(file.originalPath);
    const std::optional<QByteArray> trashed = toFileName(file.trashedPath);
    const std::optional<QByteArray> info = toFileName(file.infoPath);
    if (!original || !trashed || !info)
        return false;
    struct stat atOriginal;
    struct stat inTrash;
    if (sys.statAt(AT_FDCWD, original->constData(), &atOriginal, AT_SYMLINK_NOFOLLOW) != 0
        || sys.statAt(AT_FDCWD, trashed->constData(), &inTrash, AT_SYMLINK_NOFOLLOW) != 0
        || !sameAsTrashed(atOriginal, file) || !sameAsTrashed(inTrash, file))
        return false;
    if (removeWithRetries(sys, AT_FDCWD, *trashed) != 0)
        return false;
    // Without its file the entry lists nothing; a .trashinfo that stays
    // loses no picture.
    removeWithRetries(sys, AT_FDCWD, *info);
    return true;
}

} // namespace vornet::files
