// SPDX-License-Identifier: MIT
#pragma once

#include "files/FaultInjector.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

// The system calls of the file layer, for its own use.
namespace vornet::files::detail {

// Each call first offered to the fault injector (none: every call is real).
// Callers see an injected failure exactly as a real one: -1 and errno.
class Sys
{
public:
    using Call = FaultInjector::Call;

    explicit Sys(FaultInjector *injector)
        : mInjector(injector)
    { }

    int openAt(int dirFd, const char *path, int flags, mode_t mode, Call kind)
    {
        return fails(kind) ? -1 : ::openat(dirFd, path, flags, mode);
    }
    ssize_t read(int fd, void *buffer, size_t size)
    {
        return fails(Call::Read) ? -1 : ::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void *buffer, size_t size)
    {
        return fails(Call::Write) ? -1 : ::write(fd, buffer, size);
    }
    ssize_t copyRange(int in, int out, size_t size)
    {
        return fails(Call::CopyRange) ? -1 : ::copy_file_range(in, nullptr, out, nullptr, size, 0);
    }
    int clone(int out, int in) { return fails(Call::Clone) ? -1 : ::ioctl(out, FICLONE, in); }
    off_t rewind(int fd) { return fails(Call::Seek) ? -1 : ::lseek(fd, 0, SEEK_SET); }
    int sync(int fd) { return fails(Call::Sync) ? -1 : ::fsync(fd); }
    int chmod(int fd, mode_t mode) { return fails(Call::Chmod) ? -1 : ::fchmod(fd, mode); }
    int setTimes(int fd, const timespec times[2])
    {
        return fails(Call::SetTimes) ? -1 : ::futimens(fd, times);
    }
    ssize_t listAttributes(int fd, char *names, size_t size)
    {
        return fails(Call::ListXattr) ? -1 : ::flistxattr(fd, names, size);
    }
    ssize_t getAttribute(int fd, const char *name, void *value, size_t size)
    {
        return fails(Call::GetXattr) ? -1 : ::fgetxattr(fd, name, value, size);
    }
    int setAttribute(int fd, const char *name, const void *value, size_t size)
    {
        return fails(Call::SetXattr) ? -1 : ::fsetxattr(fd, name, value, size, 0);
    }
    int linkAt(int fromDir, const char *from, int toDir, const char *to, int flags)
    {
        return fails(Call::Link) ? -1 : ::linkat(fromDir, from, toDir, to, flags);
    }
    int renameAt(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
    {
        return fails(Call::Rename) ? -1 : ::renameat2(fromDir, from, toDir, to, flags);
    }
    int unlinkAt(int dirFd, const char *path)
    {
        return fails(Call::Unlink) ? -1 : ::unlinkat(dirFd, path, 0);
    }
    int statAt(int dirFd, const char *path, struct stat *st, int flags)
    {
        return fails(Call::Stat) ? -1 : ::fstatat(dirFd, path, st, flags);
    }
    int statFd(int fd, struct stat *st) { return fails(Call::Stat) ? -1 : ::fstat(fd, st); }
    int makeFolderAt(int dirFd, const char *path, mode_t mode)
    {
        return fails(Call::MakeFolder) ? -1 : ::mkdirat(dirFd, path, mode);
    }
    // The path with every symlink, "." and ".." resolved; a null array and
    // errno when it cannot be.
    QByteArray resolvePath(const char *path)
    {
        if (fails(Call::ResolvePath))
            return {};
        char *resolved = ::realpath(path, nullptr);
        if (!resolved)
            return {};
        QByteArray result(resolved);
        std::free(resolved);
        return result;
    }
    int statFs(const char *path, struct statvfs *st)
    {
        return fails(Call::StatFs) ? -1 : ::statvfs(path, st);
    }
    int lock(int fd, int operation) { return fails(Call::Lock) ? -1 : ::flock(fd, operation); }
    // The names in an open folder, "." and ".." left out. 0 or errno.
    int readFolder(int dirFd, QByteArrayList *names);
    timespec now()
    {
        timespec real {};
        ::clock_gettime(CLOCK_REALTIME, &real);
        return mInjector ? mInjector->now(real) : real;
    }
    void reach(FaultInjector::Moment moment)
    {
        if (mInjector)
            mInjector->reached(moment);
    }
    // Linux releases the descriptor even when close reports an error, so the
    // real call always runs; an injected error is reported after it.
    int close(int fd)
    {
        const bool inject = fails(Call::Close);
        const int injected = errno;
        const int result = ::close(fd);
        if (inject) {
            errno = injected;
            return -1;
        }
        return result;
    }

private:
    bool fails(Call call)
    {
        if (!mInjector)
            return false;
        const int error = mInjector->errorFor(call);
        if (error == 0)
            return false;
        errno = error;
        return true;
    }

    FaultInjector *mInjector;
};

// A descriptor that is closed when it goes out of scope (errors ignored: the
// calls whose close matters close explicitly and check).
class Fd
{
public:
    Fd(Sys &sys, int fd)
        : mSys(sys)
        , mFd(fd)
    { }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return mFd; }
    bool isOpen() const { return mFd >= 0; }
    void reset(int fd = -1)
    {
        if (mFd >= 0)
            mSys.close(mFd);
        mFd = fd;
    }
    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    // 0 or the errno of the close.
    int close()
    {
        const int fd = mFd;
        mFd = -1;
        return fd >= 0 && mSys.close(fd) != 0 ? errno : 0;
    }

private:
    Sys &mSys;
    int mFd;
};

inline bool oneOf(int error, std::initializer_list<int> errors)
{
    for (int e : errors) {
        if (error == e)
            return true;
    }
    return false;
}

// The folder part of a path: the text before its last "/", "/" for a name
// in the root, "." for a bare name.
inline QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Hands each entry of an open folder stream to each, "." and ".." among
// them, up to the end. 0, or the errno with which the reading stopped:
// readdir tells its end from an error only by errno.
template <typename Each> int readEntries(DIR *dir, Each each)
{
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            return errno;
        each(*entry);
    }
}

// Writes all the bytes, however many calls that takes. 0 or errno (EIO for
// a write that takes nothing).
inline int writeAll(Sys &sys, int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = sys.write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        size -= size_t(written);
    }
    return 0;
}

// mkdir -p: every missing folder of path made with mode. 0 or errno.
int makeFolders(Sys &sys, const QByteArray &path, mode_t mode);

// Removes a name in folder, trying a few times: a cleanup after a failure
// must not be abandoned on a transient error. 0 (also when the name is gone
// already) or the errno of the last attempt.
inline int removeWithRetries(Sys &sys, int folder, const QByteArray &name)
{
    constexpr int Attempts = 3;
    int error = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (sys.unlinkAt(folder, name.constData()) == 0 || errno == ENOENT)
            return 0;
        error = errno;
    }
    return error;
}

// Errors with which a file system says it cannot do a thing at all (as opposed
// to failing at it): FAT has no hard links, FUSE often no RENAME_NOREPLACE.
inline bool unsupported(int error)
{
    return oneOf(error, { EPERM, EOPNOTSUPP, ENOTSUP, ENOSYS, EINVAL, EMLINK, ENOTTY });
}

// How renameNoReplace() goes on where the file system has no RENAME_NOREPLACE.
enum class NoReplace {
    Claim, // the claim of the new name described below
    // The old name is a hidden one of the program's own: first a hard link,
    // which refuses a taken name in one step, then the old name removed;
    // the claim only where there are no hard links either.
    LinkThenClaim,
};

// The one rename that must never replace a file, for every such rename of the
// file layer (a copy taking its final name, a file going into the trash and
// coming back out of it): renameat2(RENAME_NOREPLACE), and where the file
// system refuses that flag (EINVAL from exfat-fuse and other FUSE file
// systems) a claim of the new name: an empty file of our own, made with
// O_CREAT | O_EXCL (which fails while anything holds the name), and then a
// plain rename over it, made only while the name still holds that claim
// (same inode, still empty). A file that was under the name before the claim
// is never replaced. Between that last look and the rename a narrow window
// remains, in which a file put over the claim by another program would be
// replaced; such a file system offers no way to close it, and the claim
// makes it far smaller than a look at a free name followed by the rename.
//
// A crash between the claim and the rename leaves the empty claim under the
// new name while the file is still whole under its old one: in a copy's
// target folder under the picture's name (the copy is then under its hidden
// name, the source untouched), in a trash's files/ beside the .trashinfo just
// written (the picture still where it was), or under a restored file's old
// name (the picture still in the trash). The empty file holds no picture, and
// nothing takes it for one: a copy counts a name as its own claim only while
// it is empty and of the inode it made, the trash restores only the very file
// it put there (device, inode, size, modification time), and Undo acts only on
// the file an action left (the same).
//
// 0; EEXIST when the name is taken; or the errno of the failure, after which
// the file is under its old name and no claim of ours is left.
int renameNoReplace(Sys &sys, int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to,
    NoReplace how = NoReplace::Claim);

// Flushes a folder's entries to disk after a name in it was made, changed or
// removed, as far as it goes: the callers' files are in place already, so a
// folder that cannot be opened or flushed is not reported.
void syncFolder(Sys &sys, const QByteArray &folder);

} // namespace vornet::files::detail
