// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <ctime>

namespace vornet::files {

// The seam between the file services and the kernel. Every system call that
// FileServices makes goes through a thin wrapper that first asks the injector
// (when one is set) whether this call should fail, and with which errno; the
// answer 0 lets the real call run. Tests use it to make failures real that a
// disk seldom produces on demand (a write or an fsync that fails, a delete that
// is refused), and to fail each call of an operation in turn.
//
// A wrapped call that is asked to fail does not run, with one exception: close
// always runs (Linux releases the descriptor even when close reports an error)
// and then reports the injected error.
class FaultInjector
{
public:
    enum class Call {
        Open, // open/openat of an existing file or folder
        OpenTmpFile, // open(folder, O_TMPFILE): the unnamed temporary file
        Create, // openat(O_CREAT | O_EXCL): a hidden temporary name, or a claim of the final name
        Read,
        Write,
        CopyRange, // copy_file_range
        Clone, // ioctl(FICLONE)
        Sync, // fsync of a file or of a folder
        Chmod, // fchmod
        SetTimes, // futimens
        Link, // linkat (publishing an unnamed file, or link() of a hidden name)
        Rename, // renameat2(RENAME_NOREPLACE), and the rename over our own claim
        Unlink, // unlink/unlinkat: deleting a file, removing a temporary or a claim
        Stat, // stat/lstat/fstat/fstatat
        StatFs, // statvfs
        Close,
        Seek, // lseek: rewinding the source before a second attempt
        ListXattr, // flistxattr: the names of the source's extended attributes
        GetXattr, // fgetxattr: one of them read from the source
        SetXattr, // fsetxattr: one of them written to the copy
        MakeFolder, // mkdir/mkdirat: a trash folder made where it is missing
        ResolvePath, // realpath: a folder named without its symlinks, "." and ".."
        Lock, // flock of a hidden temporary file, ours or one left behind
        ReadFolder, // the names of a folder (opendir/readdir), looking for leftovers
    };
    static constexpr std::size_t CallKinds = std::size_t(Call::ReadFolder) + 1;

    virtual ~FaultInjector();

    // 0: let the call go on; otherwise the errno the call fails with.
    virtual int errorFor(Call call) = 0;

    // The wall clock as the file services read it to judge how old a
    // leftover temporary file is. A change time cannot be set into the past,
    // so a test moves the clock on instead.
    virtual timespec now(timespec real) { return real; }

    // Moments inside an operation at which another program may act: a test
    // acts there as that program would, to make a race happen every time.
    enum class Moment {
        // A move across file systems has copied its source completely and is
        // about to check that the name still leads to that file and remove it.
        SourceRemoval,
    };
    virtual void reached(Moment moment) { (void)moment; }
};

} // namespace vornet::files
