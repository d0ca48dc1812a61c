// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/mount.h>

namespace vornet::test {

// An exFAT volume made in an image file and mounted through FUSE
// (exfatprogs' mkfs.exfat, exfat-fuse's mount.exfat-fuse on a loop device):
// a real case-insensitive file system without hard links, O_TMPFILE or
// RENAME_NOREPLACE, for kernels without their own exFAT or FAT driver.
// isValid() is false, with the reason in error(), when a tool, /dev/fuse or
// loop devices are missing here.
class ExfatMount
{
public:
    ExfatMount(const QString &parent, qint64 size, const QString &name = QStringLiteral("exfat"))
        : mPath(QDir(parent).filePath(name))
        , mImage(QDir(parent).filePath(name + QStringLiteral(".img")))
    {
        const QStringList bins { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
            QStringLiteral("/usr/bin") };
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"), bins);
        const QString fuse = QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"), bins);
        if (mkfs.isEmpty() || fuse.isEmpty()) {
            mError
                = QStringLiteral("mkfs.exfat or mount.exfat-fuse is not installed (exfatprogs, exfat-fuse)");
            return;
        }
        if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
            mError = QStringLiteral("no /dev/fuse");
            return;
        }
        QFile image(mImage);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(size) || !QDir().mkpath(mPath)) {
            mError = QStringLiteral("cannot make the image file");
            return;
        }
        image.close();
        QString output;
        if (!run(mkfs, { mImage }, &output)) {
            mError = QStringLiteral("mkfs.exfat failed: ") + output;
            return;
        }
        // exfat-fuse run as root wants a block device.
        if (!run(QStringLiteral("losetup"), { QStringLiteral("-f"), QStringLiteral("--show"), mImage },
                &output)) {
            mError = QStringLiteral("no loop device: ") + output;
            return;
        }
        mLoop = output.trimmed();
        if (!run(fuse, { mLoop, mPath }, &output)) {
            mError = QStringLiteral("mount.exfat-fuse failed: ") + output;
            return;
        }
        mMounted = true;
    }
    ~ExfatMount()
    {
        if (mMounted && ::umount(QFile::encodeName(mPath).constData()) != 0)
            ::umount2(QFile::encodeName(mPath).constData(), MNT_DETACH);
        if (!mLoop.isEmpty())
            run(QStringLiteral("losetup"), { QStringLiteral("-d"), mLoop }, nullptr);
        QFile::remove(mImage);
    }
    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    bool isValid() const { return mMounted; }
    QString path() const { return mPath; }
    QString error() const { return mError; }

private:
    static bool run(const QString &program, const QStringList &arguments, QString *output)
    {
        QProcess process;
        process.start(program, arguments);
        const bool finished = process.waitForFinished(30000);
        if (output)
            *output
                = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString mPath;
    QString mImage;
    QString mLoop;
    QString mError;
    bool mMounted = false;
};

} // namespace vornet::test
