// SPDX-License-Identifier: MIT
#include "SystemCalls.h"

#include <dirent.h>

namespace vornet::files::detail {

// Opening "." anew gives a read position of its own, where a dup() of dirFd would share the
// caller's.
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
        // Saved first, as close() may overwrite errno.
        const int error = errno;
        ::close(own);
        return error;
    }
    names->clear();
    int error = 0;
    for (;;) {
        // readdir() returns null both at the end and on an error; only an errno zeroed beforehand
        // tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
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

void syncFolder(Sys &sys, const QByteArray &folder)
{
    Fd opened(sys,
        sys.openAt(AT_FDCWD, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Sys::Call::Open));
    // After a failed open the Fd holds -1 and closes nothing.
    if (opened.isOpen())
        sys.sync(opened.get());
}

} // namespace vornet::files::detail
