// SPDX-License-Identifier: MIT
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vornet::files {

RegularFile::Opened RegularFile::open(const QByteArray &path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A FIFO without a reader or a socket refuses a writer (ENXIO), a
        // folder refuses one too (EISDIR): the reason the user hears is
        // what stands there.
        const int error = errno;
        struct stat st
        {
        };
        if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return { Result::NotRegular };
        return { Result::Failed, -1, error };
    }
    Opened opened { Result::Opened, fd };
    const auto fail = [fd](Result result, int error) -> Opened {
        ::close(fd);
        return { result, -1, error };
    };
    if (::fstat(fd, &opened.info) != 0)
        return fail(Result::Failed, errno);
    if (!S_ISREG(opened.info.st_mode))
        return fail(Result::NotRegular, 0);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return fail(Result::Failed, errno);
    return opened;
}

} // namespace vornet::files
