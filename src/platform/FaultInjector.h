// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace vornet::platform {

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
    };
    static constexpr std::size_t CallKinds = std::size_t(Call::Seek) + 1;

    virtual ~FaultInjector();

    // 0: let the call go on; otherwise the errno the call fails with.
    virtual int errorFor(Call call) = 0;

    static const char *callName(Call call);
};

// A ready-made injector that counts every call it is asked about and fails
// the ones it was told to:
//   - failCallNumber(n, e): the n-th call after reset() (counting from 1), of
//     whatever kind, fails with e. Running an operation with n = 1, 2, ... until
//     callCount() < n shows what the operation does when any one of its calls fails.
//   - failNext(kind, e, times, after): once `after` calls of that kind have
//     gone through, the next `times` calls of that kind fail with e; times < 0
//     makes every one of them fail.
class CountingFaultInjector : public FaultInjector
{
public:
    int errorFor(Call call) override;

    void failCallNumber(int number, int error);
    void failNext(Call call, int error, int times = 1, int after = 0);
    void failAlways(Call call, int error) { failNext(call, error, -1); }

    // Forgets the counts, the log and every planned failure.
    void reset();

    int callCount() const { return int(mLog.size()); }
    int callCount(Call call) const { return mCounts[std::size_t(call)]; }
    int failuresInjected() const { return mFailuresInjected; }
    // Every call asked about since reset(), in order.
    const std::vector<Call> &calls() const { return mLog; }

private:
    struct Planned
    {
        int error = 0;
        int remaining = 0; // < 0: without end
        int skip = 0; // calls of the kind still let through first
    };
    std::array<Planned, CallKinds> mPlanned {};
    std::array<int, CallKinds> mCounts {};
    std::vector<Call> mLog;
    int mFailNumber = 0;
    int mFailNumberError = 0;
    int mFailuresInjected = 0;
};

} // namespace vornet::platform
