// SPDX-License-Identifier: MIT
#include "FileCompare.h"

#include "FileNames.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::files {

namespace {

// Decides whether two paths lead to regular files with the same bytes. Each path is opened once,
// and both its size and its contents come from that one descriptor, so a rename meanwhile cannot
// mix two files. Contents are read only after the sizes agree, in blocks of 1 MiB per file.
constexpr size_t Chunk = 1 << 20;

class ReadOnly
{
public:
    explicit ReadOnly(const QString &path)
    {
        // O_NONBLOCK keeps a fifo from holding up the open; size() then turns it away as not
        // regular.
        if (const std::optional<QByteArray> name = toFileName(path))
            mFd = ::open(name->constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    ~ReadOnly()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;

    // The size of a regular file; -1 for anything else.
    qint64 size() const
    {
        struct stat st;
        return mFd >= 0 && ::fstat(mFd, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    }
    // Fills the buffer unless the file ends first; the bytes read, -1 on an error.
    ssize_t fill(char *buffer, size_t size) const
    {
        size_t got = 0;
        // One read may return less than asked; without this loop equal files could give unequal
        // counts.
        while (got < size) {
            const ssize_t n = ::read(mFd, buffer + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += size_t(n);
        }
        return ssize_t(got);
    }

private:
    int mFd = -1;
};

} // namespace

bool sameContents(const QString &a, const QString &b)
{
    const ReadOnly first(a);
    const ReadOnly second(b);
    const qint64 size = first.size();
    // A second size of -1 differs from the first here, so both are regular below.
    if (size < 0 || size != second.size())
        return false;
    std::vector<char> left(Chunk);
    std::vector<char> right(Chunk);
    for (;;) {
        const ssize_t l = first.fill(left.data(), Chunk);
        const ssize_t r = second.fill(right.data(), Chunk);
        if (l < 0 || r < 0 || l != r)
            return false;
        // The counts are equal here, so both files ended together.
        if (l == 0)
            return true;
        if (std::memcmp(left.data(), right.data(), size_t(l)) != 0)
            return false;
    }
}

} // namespace vornet::files
