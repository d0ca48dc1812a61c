// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileServices.h"
#include "files/SystemCalls.h"
#include "files/SystemError.h"

#include <QByteArray>

#include <cerrno>

#include <sys/stat.h>

// The copy engine of the file services, and what they share with it: for
// the file layer's own use.
namespace vornet::files::detail {

inline FileOutcome done()
{
    return { FileResult::Done, {} };
}

inline FileOutcome failed(int error)
{
    return { FileResult::Failed, systemErrorText(error) };
}

inline FileOutcome targetExists(int error = EEXIST)
{
    return { FileResult::TargetExists, systemErrorText(error) };
}

inline bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// 0 when name in folder still leads to the open file fd (its stat in *st),
// ENOENT when something else took the name (or it is gone), or the errno of looking.
int nameLeadsTo(Sys &sys, int folder, const QByteArray &name, int fd, struct stat *st);

// A new hidden temporary file in folder, locked, whose name was checked to
// still lead to it once locked (a cleanup of another instance may have taken
// a name in between); its descriptor in *fd and its name in *name. 0 or errno.
int createLockedHidden(Sys &sys, int folder, const QByteArray &prefix, QByteArray *name, int *fd);

// How a copy takes its final name.
enum class Publish {
    Fresh, // never replacing anything there
    Replace, // renamed over whatever holds the name (a symlink is replaced itself)
};

// One copy of an open source file into a folder under a name, from the
// temporary file to the published name. Whatever it created is removed again
// unless the copy was published.
class Copier
{
public:
    Copier(Sys &sys, int source, const struct stat &sourceStat, int folder, const QByteArray &name,
        const QByteArray &temporaryPrefix, Publish mode);
    ~Copier() { discard(); }

    FileOutcome run();

private:
    FileOutcome publish();
    // A refusal to make or change a name in the folder (a read-only folder, an
    // immutable file) leaves a replacement undone with everything as it was:
    // the caller may then choose otherwise.
    FileOutcome failedInFolder(int error) const;
    // The finished unnamed copy gets a hidden name first (no file system can
    // rename an unnamed file over another), then is renamed over the name.
    FileOutcome fillAndReplaceUnnamed();
    FileOutcome fillAndReplaceNamed();
    // fill(), then the close at which network file systems may report
    // write errors. 0 or errno.
    int fillAndClose();
    // One rename over the final name: before it the old file is there whole,
    // after it the new one.
    FileOutcome replaceName();
    // Gives the open unnamed file a name in the folder. 0 or errno.
    int linkUnnamed(const QByteArray &name);
    // Links the open unnamed file to a fresh hidden name and checks that the
    // name leads to it. 0 or errno.
    int linkHidden();
    FileOutcome fillAndPublishUnnamed();
    FileOutcome fillAndPublishNamed();
    FileOutcome published();
    // The folder could not be flushed after the copy got its name: whether the
    // name would survive a crash is unknown, so the copy is taken back and the
    // operation fails as a whole (a move then keeps its source).
    FileOutcome unpublish(int error);
    // Bytes, extended attributes, permission bits, times and fsync of the
    // temporary file. 0 or errno.
    int fill();
    int createHidden();
    int syncFolder();
    int removeWithRetries(const QByteArray &name) { return detail::removeWithRetries(mSys, mFolder, name); }
    // Removes what this copy created, unless it was published. An unnamed
    // temporary file vanishes with its descriptor.
    void discard();

    Sys &mSys;
    const Publish mMode;
    const int mSource;
    const struct stat mSourceStat;
    const int mFolder;
    const QByteArray mName;
    const QByteArray mTemporaryPrefix;
    Fd mTemp;
    QByteArray mTempName; // the hidden temporary name while there is one
    struct stat mCopyStat
    {
    };
    bool mPublished = false;
    bool mRetryNamed = false;
    bool mAttributesLost = false;
};

} // namespace vornet::files::detail
