// SPDX-License-Identifier: MIT
#include "FileServices.h"

#include "FaultInjector.h"
#include "FileNames.h"
#include "SystemCalls.h"
#include "SystemError.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vornet::files {

namespace {

using Call = FaultInjector::Call;
using detail::Fd;
using detail::folderOf;
using detail::oneOf;
using detail::Sys;
using detail::unsupported;

FileOutcome done()
{
    return { FileResult::Done, {} };
}

FileOutcome failed(int error)
{
    return { FileResult::Failed, systemErrorText(error) };
}

FileOutcome targetExists(int error = EEXIST)
{
    return { FileResult::TargetExists, systemErrorText(error) };
}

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

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr std::size_t ReadWriteBuffer = 1 << 20;
constexpr size_t CopyRangeChunk = size_t(1) << 30;

// Copies the bytes of one open file into another: a reflink where the file
// system shares extents, else the kernel's copy_file_range, else a read/write
// loop through a bounded buffer. Both files are used from their current offsets.
// 0 or the errno of the failure.
int copyBytes(Sys &sys, int in, int out)
{
    // A reflink is a shortcut only: where it fails for any reason the copy
    // below meets a real error again.
    if (sys.clone(out, in) == 0)
        return 0;

    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernelCopy) {
            const ssize_t copied = sys.copyRange(in, out, CopyRangeChunk);
            if (copied > 0)
                continue;
            if (copied == 0)
                return 0;
            if (errno == EINTR)
                continue;
            // Both offsets stand after the bytes already copied, so the loop
            // below goes on from there.
            if (!oneOf(errno, { EXDEV, EINVAL, ENOSYS, EOPNOTSUPP, ENOTSUP, EBADF }))
                return errno;
            kernelCopy = false;
            buffer.resize(ReadWriteBuffer);
        }
        const ssize_t got = sys.read(in, buffer.data(), buffer.size());
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = detail::writeAll(sys, out, buffer.data(), size_t(got)))
            return error;
    }
}

// Which of a file's extended attributes go with its copy, as with mv.
enum class AttributeKind {
    Copied, // user.*, and the POSIX ACL (system.posix_acl_access)
    IfAllowed, // security.*, trusted.*: as far as this process may read and write them
    Skipped, // other system.* names: views of the file system's own data, not the file's
};

AttributeKind attributeKind(const QByteArray &name)
{
    if (name.startsWith("user.") || name == "system.posix_acl_access")
        return AttributeKind::Copied;
    if (name.startsWith("security.") || name.startsWith("trusted."))
        return AttributeKind::IfAllowed;
    return AttributeKind::Skipped;
}

// An attribute list or value that grows between asking its size and reading
// it is asked for again, this often.
constexpr int AttributeReadAttempts = 8;

// What a size query and then a read of that size give: an attribute list or
// value, asked for again when it grew in between. 0 or errno.
template <typename Read> int readSized(Read read, QByteArray *out)
{
    for (int attempt = 0; attempt < AttributeReadAttempts; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return errno;
        // A read of size 0 would only ask for the size again.
        if (size == 0) {
            out->clear();
            return 0;
        }
        out->resize(size);
        const ssize_t got = read(out->data(), size_t(out->size()));
        if (got >= 0) {
            out->resize(got);
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
    return ERANGE;
}

bool attributesUnsupported(int error)
{
    return oneOf(error, { ENOTSUP, EOPNOTSUPP });
}

bool refused(int error)
{
    return oneOf(error, { EPERM, EACCES });
}

// Copies the extended attributes of one open file onto another. 0 or errno;
// *lost is set when the target's file system cannot hold one at all: the
// copy is whole without it, as mv leaves such attributes behind. A security.*
// or trusted.* one this process may not read or write is passed over.
int copyAttributes(Sys &sys, int in, int out, bool *lost)
{
    const auto listNames = [&](char *buffer, size_t size) { return sys.listAttributes(in, buffer, size); };
    QByteArray names;
    if (const int error = readSized(listNames, &names))
        return attributesUnsupported(error) ? 0 : error;
    QByteArray value;
    for (qsizetype start = 0; start < names.size();) {
        qsizetype end = names.indexOf('\0', start);
        if (end < 0)
            end = names.size();
        const QByteArray name = names.mid(start, end - start);
        start = end + 1;
        const AttributeKind kind = attributeKind(name);
        if (name.isEmpty() || kind == AttributeKind::Skipped)
            continue;
        const auto readValue
            = [&](char *buffer, size_t size) { return sys.getAttribute(in, name.constData(), buffer, size); };
        if (const int error = readSized(readValue, &value)) {
            // ENODATA: removed meanwhile.
            if (error == ENODATA || (kind == AttributeKind::IfAllowed && refused(error)))
                continue;
            return error;
        }
        if (sys.setAttribute(out, name.constData(), value.constData(), size_t(value.size())) == 0)
            continue;
        if (attributesUnsupported(errno))
            *lost = true;
        else if (!(kind == AttributeKind::IfAllowed && refused(errno)))
            return errno;
    }
    return 0;
}

bool refusedByFolder(int error)
{
    return oneOf(error, { EPERM, EACCES, EROFS });
}

QByteArray hiddenName(const QByteArray &prefix)
{
    return prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".part";
}

// An exclusive lock on a temporary file of ours: a leftover cleanup (of any
// instance) passes over a locked file. A file system without flock (some
// network ones) gets the file unlocked; its age still protects it, as every
// write moves its change time. 0 or errno.
int lockOwn(Sys &sys, int fd)
{
    for (;;) {
        if (sys.lock(fd, LOCK_EX) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return oneOf(errno, { ENOLCK, EOPNOTSUPP, ENOTSUP, ENOSYS }) ? 0 : errno;
    }
}

// 0 when name in folder still leads to the open file fd (its stat in *st),
// ENOENT when something else took the name (or it is gone), or the errno of looking.
int nameLeadsTo(Sys &sys, int folder, const QByteArray &name, int fd, struct stat *st)
{
    struct stat named;
    if (sys.statFd(fd, st) != 0)
        return errno;
    if (sys.statAt(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return sameFile(*st, named) ? 0 : ENOENT;
}

// A new hidden temporary file in folder, locked, whose name was checked to
// still lead to it once locked (a cleanup of another instance may have taken
// a name in between); its descriptor in *fd and its name in *name. 0 or errno.
int createLockedHidden(Sys &sys, int folder, const QByteArray &prefix, QByteArray *name, int *fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = hiddenName(prefix);
        const int opened = sys.openAt(folder, candidate.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600, Call::Create);
        if (opened < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        Fd created(sys, opened);
        int error = lockOwn(sys, opened);
        struct stat st;
        if (error == 0)
            error = nameLeadsTo(sys, folder, candidate, opened, &st);
        if (error == ENOENT)
            continue; // the name is no longer ours: it is not removed
        if (error != 0) {
            created.reset();
            // Unchecked, the name is removed all the same: we made it a moment ago.
            detail::removeWithRetries(sys, folder, candidate);
            return error;
        }
        *name = candidate;
        *fd = created.release();
        return 0;
    }
    return EEXIST;
}

// How a copy takes its final name.
enum class Publish {
    Fresh, // never replacing anything there
    Replace, // renamed over whatever holds the name (a symlink is replaced itself)
};

// One copy of an open source file into a folder under a name, from the
// temporary file to the published name. Whatever it created is removed again
// unless the copy was published.
class Copier
{
public:
    Copier(Sys &sys, int source, const struct stat &sourceStat, int folder, const QByteArray &name,
        const QByteArray &temporaryPrefix, Publish mode)
        : mSys(sys)
        , mMode(mode)
        , mSource(source)
        , mSourceStat(sourceStat)
        , mFolder(folder)
        , mName(name)
        , mTemporaryPrefix(temporaryPrefix)
        , mTemp(sys, -1)
    { }
    ~Copier() { discard(); }

    FileOutcome run()
    {
        FileOutcome outcome = publish();
        if (outcome.ok())
            outcome.attributesLost = mAttributesLost;
        return outcome;
    }

private:
    FileOutcome publish()
    {
        const int opened
            = mSys.openAt(mFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600, Call::OpenTmpFile);
        if (opened >= 0) {
            mTemp.reset(opened);
            FileOutcome outcome
                = mMode == Publish::Replace ? fillAndReplaceUnnamed() : fillAndPublishUnnamed();
            if (outcome.result != FileResult::Failed || !mRetryNamed)
                return outcome;
            // The unnamed file could be written but not linked: this file
            // system has no hard links. Start over with a hidden name.
            discard();
            if (mSys.rewind(mSource) != 0)
                return failed(errno);
        } else if (!oneOf(errno, { EOPNOTSUPP, ENOTSUP, EISDIR, EINVAL })) {
            return failedInFolder(errno);
        }
        if (const int error = createHidden())
            return failedInFolder(error);
        if (mMode == Publish::Replace)
            return fillAndReplaceNamed();
        return fillAndPublishNamed();
    }

    // A refusal to make or change a name in the folder (a read-only folder, an
    // immutable file) leaves a replacement undone with everything as it was:
    // the caller may then choose otherwise.
    FileOutcome failedInFolder(int error) const
    {
        if (mMode == Publish::Replace && refusedByFolder(error))
            return { FileResult::ReplaceRefused, systemErrorText(error) };
        return failed(error);
    }

    // The finished unnamed copy gets a hidden name first (no file system can
    // rename an unnamed file over another), then is renamed over the name.
    FileOutcome fillAndReplaceUnnamed()
    {
        if (const int error = fill())
            return failed(error);
        if (const int error = lockOwn(mSys, mTemp.get()))
            return failed(error);
        if (const int error = linkHidden()) {
            // As for a fresh copy, EPERM may say that there are no hard links
            // here; the hidden name made directly then shows a refusal again.
            mRetryNamed = unsupported(error);
            return mRetryNamed ? failed(error) : failedInFolder(error);
        }
        return replaceName();
    }

    FileOutcome fillAndReplaceNamed()
    {
        if (const int error = fillAndClose())
            return failed(error);
        return replaceName();
    }

    // fill(), then the close at which network file systems may report
    // write errors. 0 or errno.
    int fillAndClose()
    {
        if (const int error = fill())
            return error;
        return mTemp.close();
    }

    // One rename over the final name: before it the old file is there whole,
    // after it the new one.
    FileOutcome replaceName()
    {
        if (mSys.renameAt(mFolder, mTempName.constData(), mFolder, mName.constData(), 0) != 0)
            return failedInFolder(errno);
        mPublished = true;
        mTempName.clear();
        mTemp.close();
        // Unlike a fresh copy, a replacement is not taken back when the folder
        // cannot be flushed: the old file is gone, and the new one is whole.
        syncFolder();
        return done();
    }

    // Gives the open unnamed file a name in the folder. 0 or errno.
    int linkUnnamed(const QByteArray &name)
    {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", mTemp.get());
        if (mSys.linkAt(AT_FDCWD, procPath, mFolder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
        // No /proc: linking the descriptor itself needs CAP_DAC_READ_SEARCH
        // (ENOENT without it). Its own error is the reason: a full disk
        // (ENOSPC), a quota (EDQUOT), a refusal (EPERM).
        if (mSys.linkAt(mTemp.get(), "", mFolder, name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        return errno;
    }

    // Links the open unnamed file to a fresh hidden name and checks that the
    // name leads to it. 0 or errno.
    int linkHidden()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = hiddenName(mTemporaryPrefix);
            if (const int error = linkUnnamed(name)) {
                if (error == EEXIST)
                    continue;
                return error;
            }
            struct stat st;
            const int error = nameLeadsTo(mSys, mFolder, name, mTemp.get(), &st);
            if (error == ENOENT)
                continue;
            mTempName = name;
            return error;
        }
        return EEXIST;
    }

    FileOutcome fillAndPublishUnnamed()
    {
        if (const int error = fill())
            return failed(error);
        if (const int error = linkUnnamed(mName)) {
            if (error == EEXIST)
                return targetExists();
            mRetryNamed = unsupported(error);
            return failed(error);
        }
        mPublished = true;
        if (const int error = syncFolder())
            return unpublish(error);
        // The data and the name are on disk; a late error of close says nothing more.
        mTemp.close();
        return done();
    }

    FileOutcome fillAndPublishNamed()
    {
        if (const int error = fillAndClose())
            return failed(error);
        // Where there is no RENAME_NOREPLACE, a hard link refuses an existing
        // name as well, and without hard links the final name is claimed.
        const int error = detail::renameNoReplace(
            mSys, mFolder, mTempName, mFolder, mName, detail::NoReplace::LinkThenClaim);
        if (error == EEXIST)
            return targetExists();
        if (error != 0)
            return failed(error);
        return published();
    }

    FileOutcome published()
    {
        mPublished = true;
        mTempName.clear();
        if (const int error = syncFolder())
            return unpublish(error);
        return done();
    }

    // The folder could not be flushed after the copy got its name: whether the
    // name would survive a crash is unknown, so the copy is taken back and the
    // operation fails as a whole (a move then keeps its source).
    FileOutcome unpublish(int error)
    {
        struct stat now;
        if (mSys.statAt(mFolder, mName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(now, mCopyStat))
            removeWithRetries(mName);
        mPublished = false;
        return failed(error);
    }

    // Bytes, extended attributes, permission bits, times and fsync of the
    // temporary file. 0 or errno.
    int fill()
    {
        if (mSys.statFd(mTemp.get(), &mCopyStat) != 0)
            return errno;
        if (const int error = copyBytes(mSys, mSource, mTemp.get()))
            return error;
        // Before the permission bits: setting an ACL sets them as well, and
        // fchmod then gives the ACL's mask the source's group bits again.
        mAttributesLost = false;
        if (const int error = copyAttributes(mSys, mSource, mTemp.get(), &mAttributesLost))
            return error;
        // FAT and some FUSE file systems cannot hold permission bits at all
        // and say so; the copy is no less complete for it.
        if (mSys.chmod(mTemp.get(), mSourceStat.st_mode & 0777) != 0
            && !oneOf(errno, { EPERM, EOPNOTSUPP, ENOTSUP, ENOSYS }))
            return errno;
        // After the last write, or the write would set the time again.
        const timespec times[2] = { mSourceStat.st_atim, mSourceStat.st_mtim };
        if (mSys.setTimes(mTemp.get(), times) != 0 && !oneOf(errno, { EPERM, EOPNOTSUPP, ENOTSUP, ENOSYS }))
            return errno;
        if (mSys.sync(mTemp.get()) != 0)
            return errno;
        return 0;
    }

    int createHidden()
    {
        int fd = -1;
        if (const int error = createLockedHidden(mSys, mFolder, mTemporaryPrefix, &mTempName, &fd))
            return error;
        mTemp.reset(fd);
        return 0;
    }

    int syncFolder()
    {
        // Some file systems cannot fsync a folder and say EINVAL: there is
        // nothing more to flush there.
        if (mSys.sync(mFolder) != 0 && errno != EINVAL)
            return errno;
        return 0;
    }

    int removeWithRetries(const QByteArray &name) { return detail::removeWithRetries(mSys, mFolder, name); }

    // Removes what this copy created, unless it was published. An unnamed
    // temporary file vanishes with its descriptor.
    void discard()
    {
        mTemp.reset();
        if (mPublished)
            return;
        if (!mTempName.isEmpty()) {
            removeWithRetries(mTempName);
            mTempName.clear();
        }
    }

    Sys &mSys;
    const Publish mMode;
    const int mSource;
    const struct stat mSourceStat;
    const int mFolder;
    const QByteArray mName;
    const QByteArray mTemporaryPrefix;
    Fd mTemp;
    QByteArray mTempName; // the hidden temporary name while there is one
    struct stat mCopyStat
    {
    };
    bool mPublished = false;
    bool mRetryNamed = false;
    bool mAttributesLost = false;
};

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

// Copies the open source file in, whose state when opened is sourceStat.
FileOutcome copyOpened(Sys &sys, const QByteArray &temporaryPrefix, int in, const struct stat &sourceStat,
    const Destination &dest, Publish mode)
{
    Fd folder(sys,
        sys.openAt(AT_FDCWD, dest.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Call::Open));
    if (!folder.isOpen())
        return failed(errno);
    // Refused early so that no bytes are copied in vain; the publishing step
    // refuses a name that appears later all the same. A replacement takes
    // the name whether or not it is still taken, but never a folder's.
    struct stat existing;
    if (sys.statAt(folder.get(), dest.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return targetExists(EISDIR);
        if (mode == Publish::Fresh)
            return targetExists();
    } else if (errno != ENOENT) {
        return failed(errno);
    }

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
    struct stat existing;
    if (sys.statAt(AT_FDCWD, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return targetExists(EISDIR);
        if (mode == Publish::Fresh)
            return targetExists();
    } else if (errno != ENOENT) {
        return failed(errno);
    }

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
