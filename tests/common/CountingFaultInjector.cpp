// SPDX-License-Identifier: MIT
#include "CountingFaultInjector.h"

namespace vornet::test {

// Decides for each system call it is asked about whether it goes through, by returning 0, or fails
// with a planned error. errorFor() logs and counts the call, then checks the failure set by
// failCallNumber() and after it the plan that failNext() made for that kind. reset() clears both,
// along with the counts.
const char *callName(files::FaultInjector::Call call)
{
    using Call = files::FaultInjector::Call;
    switch (call) {
    case Call::Open:
        return "open";
    case Call::OpenTmpFile:
        return "open(O_TMPFILE)";
    case Call::Create:
        return "open(O_CREAT|O_EXCL)";
    case Call::Read:
        return "read";
    case Call::Write:
        return "write";
    case Call::CopyRange:
        return "copy_file_range";
    case Call::Clone:
        return "ioctl(FICLONE)";
    case Call::Sync:
        return "fsync";
    case Call::Chmod:
        return "fchmod";
    case Call::SetTimes:
        return "futimens";
    case Call::Link:
        return "linkat";
    case Call::Rename:
        return "renameat2";
    case Call::Unlink:
        return "unlink";
    case Call::Stat:
        return "stat";
    case Call::StatFs:
        return "statvfs";
    case Call::Close:
        return "close";
    case Call::Seek:
        return "lseek";
    case Call::ListXattr:
        return "flistxattr";
    case Call::GetXattr:
        return "fgetxattr";
    case Call::SetXattr:
        return "fsetxattr";
    case Call::MakeFolder:
        return "mkdirat";
    case Call::ResolvePath:
        return "realpath";
    case Call::Lock:
        return "flock";
    case Call::ReadFolder:
        return "readdir";
    }
    return "?";
}

int CountingFaultInjector::errorFor(Call call)
{
    // Logged before the checks, so callCount() includes this call and number 1 means the first
    // one.
    mLog.push_back(call);
    ++mCounts[std::size_t(call)];
    // A hit here returns early and uses up nothing of the kind's own plan.
    if (mFailNumber > 0 && callCount() == mFailNumber) {
        ++mFailuresInjected;
        return mFailNumberError;
    }
    Planned &planned = mPlanned[std::size_t(call)];
    if (planned.error != 0 && planned.remaining != 0) {
        // With failNext(Call::Create, ENOSPC, 1, 3) three creates take skip from 3 to 0 and pass,
        // the fourth fails and takes remaining to 0, and later ones pass.
        if (planned.skip > 0) {
            --planned.skip;
            return 0;
        }
        if (planned.remaining > 0)
            --planned.remaining;
        ++mFailuresInjected;
        return planned.error;
    }
    return 0;
}

timespec CountingFaultInjector::now(timespec real)
{
    real.tv_sec += mClockShift;
    return real;
}

void CountingFaultInjector::failCallNumber(int number, int error)
{
    // Counted from reset(), so a number already passed does not come up again.
    mFailNumber = number;
    mFailNumberError = error;
}

void CountingFaultInjector::failNext(Call call, int error, int times, int after)
{
    // Replaces an earlier plan for this kind; after counts from here, not from reset().
    mPlanned[std::size_t(call)] = Planned { error, times, after };
}

void CountingFaultInjector::reset()
{
    mPlanned = {};
    mCounts = {};
    mLog.clear();
    mFailNumber = 0;
    mFailNumberError = 0;
    mFailuresInjected = 0;
}

} // namespace vornet::test
