// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageLoader.h"

#include <atomic>

namespace vornet::test {

// Sets a read-ahead decoding's stop flag the moment the decoding begins on
// the pixels (its memory claimed), as the owner of a read-ahead does when the
// user moves on: a decoder that reads on through the loader's device then
// ends Stopped. Installed for its lifetime.
class StopAtStart : public imaging::DecodeWatcher
{
public:
    explicit StopAtStart(std::atomic<bool> &stop)
        : mStop(stop)
    {
        imaging::setDecodeWatcher(this);
    }
    ~StopAtStart() override { imaging::setDecodeWatcher(nullptr); }
    StopAtStart(const StopAtStart &) = delete;
    StopAtStart &operator=(const StopAtStart &) = delete;

    void decodeStarting(const QString &) override { mStop = true; }

private:
    std::atomic<bool> &mStop;
};

// The worker of a read-ahead that is always wanted, stopped by stop.
inline imaging::WorkerDecoding stoppableWorker(std::atomic<bool> &stop)
{
    imaging::WorkerDecoding worker;
    worker.stillWanted = [] { return true; };
    worker.stop = &stop;
    return worker;
}

} // namespace vornet::test
