// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

namespace vornet::files {

// The one way the program opens a file of its own that is no picture (the
// settings file, the journal). A FIFO, a device or a socket put in its place
// must never block or hang the window, so the file is opened with
// O_NONBLOCK (cleared again once it is known to be a regular file), the
// open descriptor is looked at, and anything but a regular file is refused.
// O_NOCTTY and O_CLOEXEC are always added to flags.
class RegularFile
{
public:
    enum class Result {
        Opened,
        NotRegular, // a FIFO, a device, a socket, a folder
        Failed, // error says why
    };
    struct Opened
    {
        Result result;
        int fd = -1; // Opened: the caller's to close
        int error = 0; // Failed: the errno of the open
        struct stat info
        {
        }; // Opened: what fstat says of fd
    };

    static Opened open(const QByteArray &path, int flags, mode_t mode = 0);
};

} // namespace vornet::files
