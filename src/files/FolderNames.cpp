// SPDX-License-Identifier: MIT
#include "FolderNames.h"

#include "SystemCalls.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vornet::files {

namespace {

// What changes the names of a folder. A file written in place changes none.
constexpr uint32_t NameChanges
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFolder(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && sameTime(a.st_ctim, b.st_ctim)
        && sameTime(a.st_mtim, b.st_mtim);
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The one folder kept, and the watch that tells when its names change.
struct Kept
{
    static Kept &instance()
    {
        static Kept kept;
        return kept;
    }
    ~Kept()
    {
        if (watcher >= 0)
            ::close(watcher);
    }

    // The inotify instance, made at the first use; -1 where none can be had.
    int watcherFd()
    {
        if (!watcherTried) {
            watcherTried = true;
            watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        }
        return watcher;
    }
    // Reads every event queued (an overflow is one too); true when there was one.
    bool drain()
    {
        const int saved = errno;
        bool any = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(watcher, buffer, sizeof buffer);
            if (got > 0)
                any = true;
            else if (got < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        errno = saved;
        return any;
    }

    std::mutex mutex;
    int watcher = -1;
    bool watcherTried = false;
    int watch = -1; // of the folder last recorded
    // Every recording begun takes a number; only the latest may keep its names.
    quint64 generation = 0;
    FolderNames::Names names; // null: none kept
    struct stat folder
    {
    };
};

} // namespace

FolderNames::Recording::Recording(int folderFd)
{
    Kept &kept = Kept::instance();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    const int watcher = kept.watcherFd();
    if (watcher < 0)
        return;
    // The watch is on the folder that is open, whatever its path leads to by now.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(folderFd);
    const int watch = ::inotify_add_watch(watcher, self.constData(), NameChanges);
    if (watch < 0)
        return;
    if (kept.watch >= 0 && kept.watch != watch)
        ::inotify_rm_watch(watcher, kept.watch);
    kept.watch = watch;
    // What happened before the watch, or to the folder kept before, this read
    // sees for itself; what happens from here on stays queued for of().
    kept.drain();
    kept.names.reset();
    mGeneration = ++kept.generation;
    mWatched = ::fstat(folderFd, &mFolder) == 0;
}

void FolderNames::Recording::add(const char *name)
{
    if (isDotOrDotDot(name))
        return;
    mNames.append(name, qsizetype(std::strlen(name)) + 1);
}

FolderNames::Names FolderNames::Recording::keep()
{
    Names names = std::make_shared<const QByteArray>(std::move(mNames));
    if (!mWatched)
        return names;
    Kept &kept = Kept::instance();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.generation == mGeneration) {
        kept.names = names;
        kept.folder = mFolder;
    }
    return names;
}

FolderNames::Names FolderNames::of(const QByteArray &folder)
{
    {
        Kept &kept = Kept::instance();
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.names) {
            struct stat now
            {
            };
            if (kept.drain())
                kept.names.reset();
            else if (::stat(folder.constData(), &now) == 0 && sameFolder(now, kept.folder))
                return kept.names;
        }
    }
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return {};
    Recording recording(::dirfd(dir));
    const int error
        = detail::readEntries(dir, [&recording](const dirent &entry) { recording.add(entry.d_name); });
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        return {};
    }
    return recording.keep();
}

} // namespace vornet::files
