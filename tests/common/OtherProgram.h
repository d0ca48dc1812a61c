// SPDX-License-Identifier: MIT
#pragma once

#include "common/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <memory>

namespace vornet::test {

// Two folders on two file systems, for moves across them: two tmpfs mounts,
// or a btrfs and an exFAT (through FUSE) volume, each loop-mounted. error()
// says why they could not be had here.
class TwoVolumes
{
public:
    enum class Kind { Tmpfs, BtrfsToExfat };

    TwoVolumes(const QString &parent, Kind kind)
    {
        if (kind == Kind::Tmpfs) {
            mTmpfsFrom = std::make_unique<TmpfsMount>(parent, 16 << 20, QStringLiteral("from"));
            mTmpfsTo = std::make_unique<TmpfsMount>(parent, 16 << 20, QStringLiteral("to"));
            mError = mTmpfsFrom->isValid() && mTmpfsTo->isValid()
                ? QString()
                : QStringLiteral("cannot mount tmpfs: %1%2").arg(mTmpfsFrom->error(), mTmpfsTo->error());
            mFrom = mTmpfsFrom->path();
            mTo = mTmpfsTo->path();
            return;
        }
        mBtrfs = std::make_unique<LoopMount>(parent,
            LoopMount::kernel(
                QStringLiteral("mkfs.btrfs"), { QStringLiteral("-q") }, QStringLiteral("btrfs-progs")),
            128 << 20, QStringLiteral("btrfs"));
        if (!mBtrfs->isValid()) {
            mError = mBtrfs->error();
            return;
        }
        mExfat = std::make_unique<LoopMount>(parent, LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        mError = mExfat->error();
        mFrom = mBtrfs->path();
        mTo = mExfat->path();
    }
    TwoVolumes(const TwoVolumes &) = delete;
    TwoVolumes &operator=(const TwoVolumes &) = delete;

    bool isValid() const { return mError.isEmpty(); }
    QString error() const { return mError; }
    // The top folders of the volume moved from and the one moved to.
    QString from() const { return mFrom; }
    QString to() const { return mTo; }

    static const char *name(Kind kind) { return kind == Kind::Tmpfs ? "tmpfs to tmpfs" : "btrfs to exFAT"; }

private:
    std::unique_ptr<TmpfsMount> mTmpfsFrom;
    std::unique_ptr<TmpfsMount> mTmpfsTo;
    std::unique_ptr<LoopMount> mBtrfs;
    std::unique_ptr<LoopMount> mExfat;
    QString mFrom;
    QString mTo;
    QString mError;
};

// Runs a shell command line as a program of its own in a folder, as another
// program on the machine acts on the files there; $1 and $2 are the given
// words. False when it did not end well.
inline bool runAsAnotherProgram(
    const QString &folder, const QString &commandLine, const QString &one = {}, const QString &two = {})
{
    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.start(QStringLiteral("sh"), { QStringLiteral("-c"), commandLine, QStringLiteral("sh"), one, two });
    return shell.waitForFinished(30000) && shell.exitStatus() == QProcess::NormalExit
        && shell.exitCode() == 0;
}

// Another program puts another picture under a picture's name, the way a
// copy and a rename by hand do: cp other.jpg .t && mv .t big.jpg.
inline bool replaceByAnotherProgram(const QString &path, const QString &other)
{
    const QFileInfo file(path);
    return runAsAnotherProgram(
        file.absolutePath(), QStringLiteral("cp -- \"$1\" .t && mv -- .t \"$2\""), other, file.fileName());
}

} // namespace vornet::test
