// SPDX-License-Identifier: MIT
#pragma once

#include "common/CountingFaultInjector.h"

#include <QTest>

#include <cerrno>

// The ways the file services make a copy, each forced through the fault seam.
namespace vornet::test {

// How the copy is made to go. Each is forced through the seam by making the
// calls of the quicker ways fail as a file system without them would.
enum class Route {
    Unnamed, // O_TMPFILE, linkat through /proc
    Hidden, // no O_TMPFILE: ".vornet-….part", renameat2(RENAME_NOREPLACE)
    HiddenLink, // no O_TMPFILE, no RENAME_NOREPLACE: link() and unlink of the hidden name
    Claim, // no O_TMPFILE, no hard links, no RENAME_NOREPLACE: the O_EXCL claim (FAT)
    UnnamedNoLinks, // O_TMPFILE but no hard links: started over with a hidden name, then the claim
    ReadWrite, // no reflink, no copy_file_range: the read/write loop
};

// renamesBefore: renames the operation makes before the copy's own (a move's first try).
inline void forceRoute(CountingFaultInjector &injector, Route route, int renamesBefore = 0)
{
    switch (route) {
    case Route::Unnamed:
        break;
    case Route::Hidden:
        injector.failAlways(files::FaultInjector::Call::OpenTmpFile, EOPNOTSUPP);
        break;
    case Route::HiddenLink:
        injector.failAlways(files::FaultInjector::Call::OpenTmpFile, EOPNOTSUPP);
        injector.failNext(files::FaultInjector::Call::Rename, EINVAL, 1, renamesBefore);
        break;
    case Route::Claim:
        injector.failAlways(files::FaultInjector::Call::OpenTmpFile, EOPNOTSUPP);
        injector.failAlways(files::FaultInjector::Call::Link, EPERM);
        injector.failNext(files::FaultInjector::Call::Rename, EINVAL, 1, renamesBefore);
        break;
    case Route::UnnamedNoLinks:
        injector.failAlways(files::FaultInjector::Call::Link, EPERM);
        injector.failNext(files::FaultInjector::Call::Rename, EINVAL, 1, renamesBefore);
        break;
    case Route::ReadWrite:
        injector.failAlways(files::FaultInjector::Call::Clone, EOPNOTSUPP);
        injector.failAlways(files::FaultInjector::Call::CopyRange, EXDEV);
        break;
    }
}

// Whether the calls made show that the route was the one taken.
inline bool tookRoute(const CountingFaultInjector &injector, Route route)
{
    switch (route) {
    case Route::Unnamed:
        return injector.callCount(files::FaultInjector::Call::Create) == 0
            && injector.callCount(files::FaultInjector::Call::Link) >= 1;
    case Route::Hidden:
        return injector.callCount(files::FaultInjector::Call::Create) == 1
            && injector.callCount(files::FaultInjector::Call::Link) == 0;
    case Route::HiddenLink:
        return injector.callCount(files::FaultInjector::Call::Create) == 1
            && injector.callCount(files::FaultInjector::Call::Link) == 1;
    case Route::Claim:
    case Route::UnnamedNoLinks:
        return injector.callCount(files::FaultInjector::Call::Create) == 2;
    case Route::ReadWrite:
        return injector.callCount(files::FaultInjector::Call::Read) >= 1;
    }
    return false;
}

inline void addRouteColumns()
{
    QTest::addColumn<int>("route");
}

inline const char *routeName(Route route)
{
    switch (route) {
    case Route::Unnamed:
        return "unnamed";
    case Route::Hidden:
        return "hidden";
    case Route::HiddenLink:
        return "hidden+link";
    case Route::Claim:
        return "claim";
    case Route::UnnamedNoLinks:
        return "unnamed-no-links";
    case Route::ReadWrite:
        return "read-write";
    }
    return "?";
}

inline constexpr Route AllRoutes[] = { Route::Unnamed, Route::Hidden, Route::HiddenLink, Route::Claim,
    Route::UnnamedNoLinks, Route::ReadWrite };

} // namespace vornet::test
