// SPDX-License-Identifier: MIT
#include "Copier.h"

#include "FaultInjector.h"

#include <QRandomGenerator>

#include <cstdio>
#include <initializer_list>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vornet::files::detail {

namespace {

using Call = FaultInjector::Call;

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
} // namespace

int nameLeadsTo(Sys &sys, int folder, const QByteArray &name, int fd, struct stat *st)
{
    struct stat named;
    if (sys.statFd(fd, st) != 0)
        return errno;
    if (sys.statAt(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return sameFile(*st, named) ? 0 : ENOENT;
}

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

Copier::Copier(Sys &sys, int source, const struct stat &sourceStat, int folder, const QByteArray &name,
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

FileOutcome Copier::run()
{
    FileOutcome outcome = publish();
    if (outcome.ok())
        outcome.attributesLost = mAttributesLost;
    return outcome;
}

FileOutcome Copier::publish()
{
    const int opened = mSys.openAt(mFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600, Call::OpenTmpFile);
    if (opened >= 0) {
        mTemp.reset(opened);
        FileOutcome outcome = mMode == Publish::Replace ? fillAndReplaceUnnamed() : fillAndPublishUnnamed();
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

FileOutcome Copier::failedInFolder(int error) const
{
    if (mMode == Publish::Replace && refusedByFolder(error))
        return { FileResult::ReplaceRefused, systemErrorText(error) };
    return failed(error);
}

FileOutcome Copier::fillAndReplaceUnnamed()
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

FileOutcome Copier::fillAndReplaceNamed()
{
    if (const int error = fillAndClose())
        return failed(error);
    return replaceName();
}

int Copier::fillAndClose()
{
    if (const int error = fill())
        return error;
    return mTemp.close();
}

FileOutcome Copier::replaceName()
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

int Copier::linkUnnamed(const QByteArray &name)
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

int Copier::linkHidden()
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

FileOutcome Copier::fillAndPublishUnnamed()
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

FileOutcome Copier::fillAndPublishNamed()
{
    if (const int error = fillAndClose())
        return failed(error);
    // Where there is no RENAME_NOREPLACE, a hard link refuses an existing
    // name as well, and without hard links the final name is claimed.
    const int error
        = detail::renameNoReplace(mSys, mFolder, mTempName, mFolder, mName, detail::NoReplace::LinkThenClaim);
    if (error == EEXIST)
        return targetExists();
    if (error != 0)
        return failed(error);
    return published();
}

FileOutcome Copier::published()
{
    mPublished = true;
    mTempName.clear();
    if (const int error = syncFolder())
        return unpublish(error);
    return done();
}

FileOutcome Copier::unpublish(int error)
{
    struct stat now;
    if (mSys.statAt(mFolder, mName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, mCopyStat))
        removeWithRetries(mName);
    mPublished = false;
    return failed(error);
}

int Copier::fill()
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

int Copier::createHidden()
{
    int fd = -1;
    if (const int error = createLockedHidden(mSys, mFolder, mTemporaryPrefix, &mTempName, &fd))
        return error;
    mTemp.reset(fd);
    return 0;
}

int Copier::syncFolder()
{
    // Some file systems cannot fsync a folder and say EINVAL: there is
    // nothing more to flush there.
    if (mSys.sync(mFolder) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

void Copier::discard()
{
    mTemp.reset();
    if (mPublished)
        return;
    if (!mTempName.isEmpty()) {
        removeWithRetries(mTempName);
        mTempName.clear();
    }
}

} // namespace vornet::files::detail
