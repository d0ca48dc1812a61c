// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vornet::files {

// The mounted file systems as the kernel lists them in /proc/self/mountinfo.
//
// The table is parsed from text so that any mount list can be examined; it
// does not watch the system, so a caller re-reads it when volumes may have
// come or gone.
class MountTable
{
public:
    struct Mount
    {
        QString mountPoint;
        QString fileSystemType;
        QString source;
    };

    enum class ReadResult { Read, Failed };
    struct ReadOutcome
    {
        ReadResult result;
        QString errorText; // the system's reason when the read failed
    };

    static constexpr const char *SystemMountInfo = "/proc/self/mountinfo";

    MountTable() = default;
    // Parses the bytes of a mountinfo file (paths are bytes, as the kernel
    // keeps them); lines that do not have the mountinfo shape are skipped.
    explicit MountTable(const QByteArray &mountInfo);

    // Replaces the table by the one in the file; on failure the table is left
    // as it was.
    ReadOutcome readFrom(const QString &mountInfoPath = QString::fromLatin1(SystemMountInfo));

    // Every mount in the kernel's order; a later mount on the same point hides
    // the earlier ones.
    const QList<Mount> &mounts() const { return mMounts; }

    // The mount points of the visible mounts that hold real files, sorted.
    QStringList volumes() const;

    // The mount point of the volume holding an absolute path: the longest
    // mount point that is the path itself or a leading part of it ending at a
    // "/". Works on the text alone; "/" when nothing else matches.
    QString volumeOf(const QString &path) const;
    // The volume a path is on: volumeOf() the path with its symlinks resolved
    // when it exists (so a link into another volume names that volume), else
    // of its cleaned text.
    QString volumeHolding(const QString &path) const;

    // Whether a mount is worth offering as a place to keep pictures.
    static bool holdsFiles(const Mount &mount);

private:
    QList<Mount> mMounts;
};

} // namespace vornet::files
