// SPDX-License-Identifier: MIT
#pragma once

#include "files/FaultInjector.h"

#include <array>
#include <functional>
#include <vector>

namespace vornet::test {

// The system call's name, for failure messages.
const char *callName(files::FaultInjector::Call call);

// A ready-made injector that counts every call it is asked about and fails
// the ones it was told to:
//   - failCallNumber(n, e): the n-th call after reset() (counting from 1), of
//     whatever kind, fails with e. Running an operation with n = 1, 2, ... until
//     callCount() < n shows what the operation does when any one of its calls fails.
//   - failNext(kind, e, times, after): once `after` calls of that kind have
//     gone through, the next `times` calls of that kind fail with e; times < 0
//     makes every one of them fail.
class CountingFaultInjector : public files::FaultInjector
{
public:
    int errorFor(Call call) override;
    // The real time, moved on by what advanceClock() added.
    timespec now(timespec real) override;
    // Makes the file services' clock run ahead by seconds more; reset() leaves it.
    void advanceClock(long seconds) { mClockShift += seconds; }
    // What another program does at a moment of an operation (reset() leaves it).
    void reached(Moment moment) override
    {
        if (whenReached)
            whenReached(moment);
    }
    std::function<void(Moment)> whenReached;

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
    long mClockShift = 0;
};

} // namespace vornet::test
