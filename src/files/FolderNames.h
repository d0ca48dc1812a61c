// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <memory>

#include <sys/stat.h>

namespace vornet::files {

// The names in a folder as a read of it found them, kept while nothing in the
// folder changes, so that looking for a picture's sidecars does not read a
// folder of ten thousand pictures once more on every step: the file list
// reads it anyway after each delete and filing, and FolderReader::files
// keeps what that read found.
//
// Kept names count only while an inotify watch on the folder has seen no name
// made, removed or renamed in it, and the path still leads to that folder
// with the change and modification times it had. The times alone cannot
// tell: file systems keep them coarsely (exFAT to the second, and before
// Linux 6.13 ext4 and tmpfs to the clock tick), so a name made just after a
// read would go unseen. A change inotify cannot see (another machine's, on a
// network file system) is seen only through the times, as the file list
// sees it. Where no watch can be had, every look reads the folder.
//
// One folder is kept at a time, for the whole process (a cache, never state:
// what it gives is what a read gives); safe from any thread.
class FolderNames
{
public:
    // Every name in the folder but "." and "..", as the system names it,
    // each followed by a '\0'.
    using Names = std::shared_ptr<const QByteArray>;

    // The names in folder (a path as the system names it): the kept ones
    // while they count, else those of a new read, which are kept in their
    // place. Null, with errno set, when the folder cannot be read.
    static Names of(const QByteArray &folder);

    // A read of an open folder made elsewhere, begun before its first entry
    // is read: what it finds is kept when keep() is called at its end.
    class Recording
    {
    public:
        explicit Recording(int folderFd);
        Recording(const Recording &) = delete;
        Recording &operator=(const Recording &) = delete;

        // Each entry's name; "." and ".." are passed over.
        void add(const char *name);
        // The read went through to the folder's last entry.
        Names keep();

    private:
        QByteArray mNames;
        struct stat mFolder
        {
        };
        quint64 mGeneration = 0;
        bool mWatched = false;
    };
};

} // namespace vornet::files
