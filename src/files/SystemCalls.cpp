// SPDX-License-Identifier: MIT
#include "SystemCalls.h"

#include <dirent.h>

namespace vornet::files::detail {

int Sys::readFolder(int dirFd, QByteArrayList *names)
{
    if (fails(Call::ReadFolder))
        return errno;
    // closedir() closes the descriptor it was given: the caller's stays open.
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return errno;
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        const int error = errno;
        ::close(own);
        return error;
    }
    names->clear();
    const int error = readEntries(dir, [names](const dirent &entry) {
        const QByteArray name(entry.d_name);
        if (name != "." && name != "..")
            names->append(name);
    });
    ::closedir(dir);
    return error;
}

// With only "/a" there, "/a/b/c" fails with ENOENT, the recursion makes "/a/b", and the second try
// makes "/a/b/c".
int makeFolders(Sys &sys, const QByteArray &path, mode_t mode)
{
    if (path.isEmpty())
        return ENOENT;
    if (sys.makeFolderAt(AT_FDCWD, path.constData(), mode) == 0 || errno == EEXIST)
        return 0;
    const qsizetype slash = path.lastIndexOf('/');
    // A path such as "b" or "/b" has no parent left to make, which ends the recursion.
    if (errno != ENOENT || slash <= 0)
        return errno;
    if (const int error = makeFolders(sys, path.left(slash), mode))
        return error;
    if (sys.makeFolderAt(AT_FDCWD, path.constData(), mode) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

namespace {

// 0 while name in folder still holds the empty claim made as claim, EEXIST
// when something else has taken its place (or the name is gone), or the errno
// of looking.
int checkClaim(Sys &sys, int folder, const QByteArray &name, const struct stat &claim)
{
    struct stat now;
    if (sys.statAt(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EEXIST : errno;
    return now.st_dev == claim.st_dev && now.st_ino == claim.st_ino && now.st_size == 0 ? 0 : EEXIST;
}

// After a failure: the claim goes, but only while it is still ours.
void withdrawClaim(Sys &sys, int folder, const QByteArray &name, const struct stat &claim)
{
    if (checkClaim(sys, folder, name, claim) == 0)
        removeWithRetries(sys, folder, name);
}

int renameOverClaim(Sys &sys, int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to)
{
    Fd claim(sys,
        sys.openAt(toFolder, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600,
            Sys::Call::Create));
    if (!claim.isOpen())
        return errno;
    struct stat claimStat;
    if (sys.statFd(claim.get(), &claimStat) != 0) {
        const int error = errno;
        claim.close();
        // Without its identity the claim is removed by name: it was made a moment ago.
        removeWithRetries(sys, toFolder, to);
        return error;
    }
    int error = claim.close();
    if (error == 0)
        error = checkClaim(sys, toFolder, to, claimStat);
    if (error == 0 && sys.renameAt(fromFolder, from.constData(), toFolder, to.constData(), 0) != 0)
        error = errno;
    if (error != 0)
        withdrawClaim(sys, toFolder, to, claimStat);
    return error;
}

} // namespace

int renameNoReplace(
    Sys &sys, int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to, NoReplace how)
{
    if (sys.renameAt(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST || !unsupported(errno))
        return errno;
    if (how == NoReplace::LinkThenClaim) {
        if (sys.linkAt(fromFolder, from.constData(), toFolder, to.constData(), 0) == 0) {
            // The file now has two names; the hidden one goes. Should that
            // fail for good, a second name of the same file is left, which
            // loses nothing.
            removeWithRetries(sys, fromFolder, from);
            return 0;
        }
        if (errno == EEXIST || !unsupported(errno))
            return errno;
    }
    return renameOverClaim(sys, fromFolder, from, toFolder, to);
}

void syncFolder(Sys &sys, const QByteArray &folder)
{
    Fd opened(sys,
        sys.openAt(AT_FDCWD, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Sys::Call::Open));
    // After a failed open the Fd holds -1 and closes nothing.
    if (opened.isOpen())
        sys.sync(opened.get());
}

} // namespace vornet::files::detail
