// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VORNET_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORNET_THREAD_SANITIZER 1
#endif
#endif
#if defined(VORNET_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace vornet::imaging {

// Work given to a Qt thread pool reaches its worker through the pool's own
// lock, which a thread sanitizer cannot see in a Qt built without it: it
// would take the work's captures, written on the thread that queued it and
// read on the worker, for a race. HandedOver(work) tells the sanitizer what
// the pool guarantees, that the work is made before it runs; in a build
// without the sanitizer it is the work itself.
template <typename Work> class HandedOver
{
public:
    explicit HandedOver(Work work)
        : mWork(std::move(work))
    {
        handedOver();
    }
    HandedOver(const HandedOver &other)
        : mWork(other.mWork)
    {
        handedOver();
    }
    HandedOver(HandedOver &&other)
        : mWork(std::move(other.mWork))
    {
        handedOver();
    }
    HandedOver &operator=(const HandedOver &) = delete;
    HandedOver &operator=(HandedOver &&) = delete;

    void operator()()
    {
#if defined(VORNET_THREAD_SANITIZER)
        __tsan_acquire(this);
#endif
        mWork();
    }

private:
    void handedOver()
    {
#if defined(VORNET_THREAD_SANITIZER)
        __tsan_release(this);
#endif
    }

    Work mWork;
};

} // namespace vornet::imaging
