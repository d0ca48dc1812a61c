// SPDX-License-Identifier: MIT
#include "FileServices.h"

#include "FaultInjector.h"
#include "SystemCalls.h"
#include "SystemError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vornet::files {

namespace {

using Call = FaultInjector::Call;
using detail::Fd;
using detail::Sys;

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

bool oneOf(int error, std::initializer_list<int> errors)
{
    for (int e : errors) {
        if (error == e)
            return true;
    }
    return false;
}

// The folder part of a path: the text before its last "/", "/" for a name
// in the root, "." for a bare name.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A destination path split into its folder and its last component.
struct Destination
{
    QByteArray folder;
    QByteArray name;
};

// 0, or EINVAL when the path names no file inside a folder (an empty last
// component, ".", "..").
int splitDestination(const QString &path, Destination *out)
{
    const QByteArray encoded = QFile::encodeName(path);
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

// Errors with which a file system says it cannot do a thing at all (as opposed
// to failing at it): FAT has no hard links, FUSE often no RENAME_NOREPLACE.
bool unsupported(int error)
{
    return oneOf(error, { EPERM, EOPNOTSUPP, ENOTSUP, ENOSYS, EINVAL, EMLINK, ENOTTY });
}

constexpr std::size_t ReadWriteBuffer = 1 << 20;
constexpr size_t CopyRangeChunk = size_t(1) << 30;
// A cleanup step (removing a temporary file or our claim) is tried this often
// before it is given up: it must not be abandoned on a transient error.
constexpr int CleanupAttempts = 3;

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
        const char *next = buffer.data();
        size_t left = size_t(got);
        while (left > 0) {
            const ssize_t written = sys.write(out, next, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (written == 0)
                return EIO;
            next += written;
            left -= size_t(written);
        }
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

// One copy of an open source file into a folder under a name, from the
// temporary file to the published name. Whatever it created is removed again
// unless the copy was published.
class Copier
{
public:
    Copier(Sys &sys, int source, const struct stat &sourceStat, int folder, const QByteArray &name,
        const QByteArray &temporaryPrefix)
        : mSys(sys)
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
            FileOutcome outcome = fillAndPublishUnnamed();
            if (outcome.result != FileResult::Failed || !mRetryNamed)
                return outcome;
            // The unnamed file could be written but not linked: this file
            // system has no hard links. Start over with a hidden name.
            discard();
            if (mSys.rewind(mSource) != 0)
                return failed(errno);
        } else if (!oneOf(errno, { EOPNOTSUPP, ENOTSUP, EISDIR, EINVAL })) {
            return failed(errno);
        }
        if (const int error = createHidden())
            return failed(error);
        return fillAndPublishNamed();
    }

    FileOutcome fillAndPublishUnnamed()
    {
        if (const int error = fill())
            return failed(error);
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", mTemp.get());
        int linked = mSys.linkAt(AT_FDCWD, procPath, mFolder, mName.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
            // No /proc: linking the descriptor itself needs CAP_DAC_READ_SEARCH.
            const int procError = errno;
            linked = mSys.linkAt(mTemp.get(), "", mFolder, mName.constData(), AT_EMPTY_PATH);
            if (linked != 0 && errno != EEXIST)
                errno = procError;
        }
        if (linked != 0) {
            if (errno == EEXIST)
                return targetExists();
            mRetryNamed = unsupported(errno);
            return failed(errno);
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
        if (const int error = fill())
            return failed(error);
        // Network file systems may report write errors only at close.
        if (const int error = mTemp.close())
            return failed(error);

        if (mSys.renameAt(mFolder, mTempName.constData(), mFolder, mName.constData(), RENAME_NOREPLACE) == 0)
            return published();
        if (errno == EEXIST)
            return targetExists();
        if (!unsupported(errno))
            return failed(errno);

        // No RENAME_NOREPLACE here: a hard link refuses an existing name as well.
        if (mSys.linkAt(mFolder, mTempName.constData(), mFolder, mName.constData(), 0) == 0) {
            mPublished = true;
            // The copy now has two names; the hidden one goes. Should that
            // fail for good, a second name of the same complete copy is left,
            // which loses nothing.
            removeWithRetries(mTempName);
            return published();
        }
        if (errno == EEXIST)
            return targetExists();
        if (!unsupported(errno))
            return failed(errno);
        return publishByClaim();
    }

    // Neither hard links nor no-replace renames (FAT, exFAT, many FUSE file
    // systems): take the final name with an empty file of our own, which
    // O_EXCL refuses when the name is taken, and then rename the finished copy
    // over that claim, and only while the name still holds our claim. Between
    // that last look and the rename a file put there by someone else would be
    // replaced; such a file system offers no way to close that window.
    FileOutcome publishByClaim()
    {
        const int claim = mSys.openAt(mFolder, mName.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600, Call::Create);
        if (claim < 0)
            return errno == EEXIST ? targetExists() : failed(errno);
        mClaimed = true;
        Fd claimFd(mSys, claim);
        if (mSys.statFd(claim, &mClaimStat) != 0) {
            const int error = errno;
            mClaimed = false;
            // Without its identity the claim is removed by name: we made it a moment ago.
            claimFd.close();
            removeWithRetries(mName);
            return failed(error);
        }
        if (const int error = claimFd.close())
            return failed(error);
        if (const int error = checkClaim())
            return error == EEXIST ? targetExists() : failed(error);
        if (mSys.renameAt(mFolder, mTempName.constData(), mFolder, mName.constData(), 0) != 0)
            return failed(errno);
        mClaimed = false;
        mTempName.clear();
        mPublished = true;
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
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = mTemporaryPrefix
                + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".part";
            const int fd = mSys.openAt(mFolder, name.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600, Call::Create);
            if (fd >= 0) {
                mTemp.reset(fd);
                mTempName = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int syncFolder()
    {
        // Some file systems cannot fsync a folder and say EINVAL: there is
        // nothing more to flush there.
        if (mSys.sync(mFolder) != 0 && errno != EINVAL)
            return errno;
        return 0;
    }

    // 0 while the name still holds our empty claim, EEXIST when something
    // else has taken its place, or the errno of looking.
    int checkClaim()
    {
        struct stat now;
        if (mSys.statAt(mFolder, mName.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? EEXIST : errno;
        return sameFile(now, mClaimStat) && now.st_size == 0 ? 0 : EEXIST;
    }

    int removeWithRetries(const QByteArray &name)
    {
        int error = 0;
        for (int attempt = 0; attempt < CleanupAttempts; ++attempt) {
            if (mSys.unlinkAt(mFolder, name.constData()) == 0 || errno == ENOENT)
                return 0;
            error = errno;
        }
        return error;
    }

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
        if (mClaimed) {
            if (checkClaim() == 0)
                removeWithRetries(mName);
            mClaimed = false;
        }
    }

    Sys &mSys;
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
    struct stat mClaimStat
    {
    };
    bool mClaimed = false;
    bool mPublished = false;
    bool mRetryNamed = false;
    bool mAttributesLost = false;
};

FileOutcome copyWith(
    Sys &sys, const QByteArray &temporaryPrefix, const QString &source, const QString &destination)
{
    Destination dest;
    if (const int error = splitDestination(destination, &dest))
        return failed(error);

    // Following a symlink here is deliberate: a selected link stands for the
    // picture it points to. O_NONBLOCK keeps a fifo from blocking the open; it
    // means nothing for a regular file.
    Fd in(sys,
        sys.openAt(AT_FDCWD, QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0,
            Call::Open));
    if (!in.isOpen())
        return failed(errno);
    struct stat sourceStat;
    if (sys.statFd(in.get(), &sourceStat) != 0)
        return failed(errno);
    if (S_ISDIR(sourceStat.st_mode))
        return failed(EISDIR);
    if (!S_ISREG(sourceStat.st_mode))
        return failed(EINVAL);

    Fd folder(sys,
        sys.openAt(AT_FDCWD, dest.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Call::Open));
    if (!folder.isOpen())
        return failed(errno);
    // Refused early so that no bytes are copied in vain; the publishing step
    // refuses a name that appears later all the same.
    struct stat existing;
    if (sys.statAt(folder.get(), dest.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return targetExists(S_ISDIR(existing.st_mode) ? EISDIR : EEXIST);
    if (errno != ENOENT)
        return failed(errno);

    Copier copier(sys, in.get(), sourceStat, folder.get(), dest.name, temporaryPrefix);
    return copier.run();
}

// Flushes a folder after a rename or a delete in it. Nothing depends on it:
// a rename is atomic, so after a crash the file is under one of its two names.
void syncFolderOf(Sys &sys, const QByteArray &path)
{
    detail::syncFolder(sys, folderOf(path));
}

QString withoutTrailingSlash(const QString &text)
{
    return text.endsWith(QLatin1Char('/')) ? text.chopped(1) : text;
}

} // namespace

FileServices::FileServices(const QString &temporaryPrefix)
    : mTemporaryPrefix(QFile::encodeName(temporaryPrefix))
{ }

FileOutcome FileServices::deleteFile(const QString &path) const
{
    Sys sys(mInjector);
    if (sys.unlinkAt(AT_FDCWD, QFile::encodeName(path).constData()) != 0)
        return failed(errno);
    return done();
}

FileOutcome FileServices::copyFile(const QString &source, const QString &destination) const
{
    Sys sys(mInjector);
    return copyWith(sys, mTemporaryPrefix, source, destination);
}

FileOutcome FileServices::moveFile(const QString &source, const QString &destination) const
{
    Sys sys(mInjector);
    Destination dest;
    if (const int error = splitDestination(destination, &dest))
        return failed(error);
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);

    struct stat sourceStat;
    if (sys.statAt(AT_FDCWD, from.constData(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errno);
    if (S_ISDIR(sourceStat.st_mode))
        return failed(EISDIR);
    struct stat existing;
    if (sys.statAt(AT_FDCWD, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return targetExists(S_ISDIR(existing.st_mode) ? EISDIR : EEXIST);
    if (errno != ENOENT)
        return failed(errno);

    // A symlink is never renamed into the target: a relative one would lead
    // nowhere from there. The picture it stands for is copied and the link
    // removed, as across two file systems.
    if (!S_ISLNK(sourceStat.st_mode)) {
        if (sys.renameAt(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            syncFolderOf(sys, to);
            syncFolderOf(sys, from);
            return done();
        }
        if (errno == EEXIST)
            return targetExists();
    }

    // Another file system (EXDEV), a source folder that cannot be written to
    // (EROFS, EACCES, EPERM), no RENAME_NOREPLACE (EINVAL, ENOSYS): the copy
    // says itself whether the move can be done that way.
    FileOutcome copied = copyWith(sys, mTemporaryPrefix, source, destination);
    if (!copied.ok())
        return copied;
    if (sys.unlinkAt(AT_FDCWD, from.constData()) != 0)
        return { FileResult::SourceKept, systemErrorText(errno), copied.attributesLost };
    syncFolderOf(sys, from);
    return copied;
}

bool FileServices::fileExists(const QString &path) const
{
    Sys sys(mInjector);
    struct stat st;
    return sys.statAt(AT_FDCWD, QFile::encodeName(path).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISDIR(st.st_mode);
}

bool FileServices::directoryExists(const QString &path) const
{
    Sys sys(mInjector);
    struct stat st;
    return sys.statAt(AT_FDCWD, QFile::encodeName(path).constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool FileServices::sameDirectory(const QString &a, const QString &b) const
{
    Sys sys(mInjector);
    struct stat first;
    struct stat second;
    if (!a.isEmpty() && !b.isEmpty() && sys.statAt(AT_FDCWD, QFile::encodeName(a).constData(), &first, 0) == 0
        && sys.statAt(AT_FDCWD, QFile::encodeName(b).constData(), &second, 0) == 0)
        return sameFile(first, second);
    return withoutTrailingSlash(a).compare(withoutTrailingSlash(b), Qt::CaseInsensitive) == 0;
}

qint64 FileServices::freeSpace(const QString &path) const
{
    Sys sys(mInjector);
    struct statvfs st;
    if (sys.statFs(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    const unsigned long long bytes = (unsigned long long)st.f_bavail * (unsigned long long)st.f_frsize;
    return bytes > (unsigned long long)std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::max()
                                                                          : qint64(bytes);
}

} // namespace vornet::files
