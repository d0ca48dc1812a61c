// SPDX-License-Identifier: MIT
#include "FolderWatcher.h"

#include "FileNames.h"
#include "SystemError.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace vornet::files {

namespace {

// What changes a listing: names that come and go. The folder's own end comes
// with every watch (IN_IGNORED, IN_UNMOUNT); its removal and renaming are
// asked for.
constexpr uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent)
{ }

FolderWatcher::~FolderWatcher()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool FolderWatcher::watch(const QString &folder, QString *errorText)
{
    if (folder == mFolder && mWatch >= 0)
        return true;
    stop();
    auto fail = [errorText](int error) {
        if (errorText)
            *errorText = systemErrorText(error);
        return false;
    };
    const std::optional<QByteArray> path = toFileName(folder);
    if (!path || !folder.startsWith(QLatin1Char('/')))
        return fail(path ? ENOENT : EILSEQ);
    if (mFd < 0) {
        mFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mFd < 0)
            return fail(errno);
        mNotifier = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
        connect(mNotifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    }
    const int watch = ::inotify_add_watch(mFd, path->constData(), WatchedEvents);
    if (watch < 0)
        return fail(errno);
    mWatch = watch;
    mFolder = folder;
    return true;
}

void FolderWatcher::stop()
{
    if (mWatch >= 0)
        ::inotify_rm_watch(mFd, mWatch);
    mWatch = -1;
    mFolder.clear();
    mChanges = {};
}

FolderWatcher::Changes FolderWatcher::takeChanges()
{
    return std::exchange(mChanges, Changes {});
}

void FolderWatcher::readEvents()
{
    bool changes = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(mFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // EAGAIN: all read. Any other error leaves the rest to the next
        // notice; the receiver reads the folder itself in any case.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char *name = buffer + at + sizeof(inotify_event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            // Events lost to a full queue may have been anything.
            if (event.mask & IN_Q_OVERFLOW) {
                mChanges.unknown = changes = true;
                continue;
            }
            // Events of a folder watched before.
            if (event.wd != mWatch || mWatch < 0)
                continue;
            if (event.mask & IN_IGNORED) {
                mWatch = -1;
                mChanges.unknown = changes = true;
                continue;
            }
            // Renamed away, the watch would follow the folder to a name that
            // is no longer the one listed.
            if (event.mask & IN_MOVE_SELF) {
                stop();
                mChanges.unknown = changes = true;
                continue;
            }
            if (event.mask & (IN_DELETE_SELF | IN_UNMOUNT)) {
                mChanges.unknown = changes = true;
                continue;
            }
            if (event.len == 0 || name[0] == '.')
                continue;
            changes = true;
            if (mChanges.unknown)
                continue;
            if (mChanges.came.size() + mChanges.went.size() >= MaxKeptNames) {
                mChanges = Changes { {}, {}, true };
                continue;
            }
            const QString entry = fromFileName(QByteArray(name, qsizetype(::strnlen(name, event.len))));
            if (event.mask & (IN_CREATE | IN_MOVED_TO))
                mChanges.came << entry;
            else
                mChanges.went << entry;
        }
    }
    if (changes)
        Q_EMIT changed();
}

} // namespace vornet::files
