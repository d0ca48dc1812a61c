// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "files/MountTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using vornet::files::MountTable;
using namespace vornet::test;

class MountTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The number of optional fields before the lone hyphen varies (none, "shared:5", "master:1"),
    // so the type can only be found from the hyphen and not by a fixed position. Whether a mount
    // is offered depends on its type, for tmpfs also on its place, and for an unknown type on its
    // source.
    void parseLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("offered");

        // The source "overlay" is no device, yet the mount has to be offered: in a container it is
        // the root that holds the files.
        QTest::newRow("overlay root of a container") << QByteArray(
            "412 380 0:52 / / rw,relatime master:1 - overlay overlay "
            "rw,lowerdir=/l,upperdir=/u,workdir=/w") << "/"
                                                     << "overlay" << true;
        QTest::newRow("ext4 root") << QByteArray("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw") << "/"
                                   << "ext4" << true;
        // For tmpfs the mount point decides: /run, a folder under it and /dev/shm are left out,
        // but /tmp is offered.
        QTest::newRow("tmpfs /run") << QByteArray(
            "25 28 0:23 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw")
                                    << "/run"
                                    << "tmpfs" << false;
        QTest::newRow("tmpfs under /run")
            << QByteArray("60 25 0:40 / /run/user/1000 rw,nosuid shared:30 - tmpfs tmpfs rw,mode=700")
            << "/run/user/1000"
            << "tmpfs" << false;
        QTest::newRow("tmpfs /dev/shm")
            << QByteArray("26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw") << "/dev/shm"
            << "tmpfs" << false;
        QTest::newRow("tmpfs /tmp") << QByteArray("31 28 0:30 / /tmp rw shared:12 - tmpfs tmpfs rw") << "/tmp"
                                    << "tmpfs" << true;
        QTest::newRow("proc") << QByteArray("22 28 0:21 / /proc rw,relatime - proc proc rw") << "/proc"
                              << "proc" << false;
        QTest::newRow("sysfs") << QByteArray("23 28 0:22 / /sys rw - sysfs sysfs rw") << "/sys"
                               << "sysfs" << false;
        QTest::newRow("cgroup2") << QByteArray("42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw")
                                 << "/sys/fs/cgroup/unified"
                                 << "cgroup2" << false;
        QTest::newRow("binfmt_misc under /proc")
            << QByteArray("50 22 0:45 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw")
            << "/proc/sys/fs/binfmt_misc"
            << "binfmt_misc" << false;
        // An autofs entry is only the trigger point of an automounter. The real file system
        // appears as a mount of its own, see wholeTable.
        QTest::newRow("autofs") << QByteArray("51 28 0:46 / /net rw - autofs systemd-1 rw,fd=29") << "/net"
                                << "autofs" << false;
        // The doubled backslash puts the four characters \040 into the line. That is octal for 32,
        // a space, which cannot stand in the list as such because spaces separate the fields.
        QTest::newRow("escaped space in mount point")
            << QByteArray("40 28 8:17 / /media/my\\040disk rw shared:40 - ext4 /dev/sdb1 rw")
            << "/media/my disk"
            << "ext4" << true;
        // Octal 134 is 92, the backslash, and octal 011 is 9, the tab. The backslash that results
        // is ordinary text and must not start another escape with the "b" after it.
        QTest::newRow("escaped backslash and tab")
            << QByteArray("41 28 8:18 / /mnt/a\\134b\\011c rw - xfs /dev/sdb2 rw") << "/mnt/a\\b\tc"
            << "xfs" << true;
        // With a single backslash \344 is a C++ escape, so the line holds the raw byte 0xE4. It is
        // no valid UTF-8 here and is kept as the lone surrogate 0xDC00 + 0xE4 = 0xDCE4, from which
        // the byte can be recovered.
        QTest::newRow("mount point that is not UTF-8")
            << QByteArray("42 28 8:19 / /media/M\344rz rw - ext4 /dev/sdb3 rw")
            << QString::fromUtf16(u"/media/M\xdce4rz") << "ext4" << true;
        QTest::newRow("usb stick") << QByteArray(
            "70 28 8:33 / /media/usb rw,nosuid,nodev - vfat /dev/sdc1 rw")
                                   << "/media/usb"
                                   << "vfat" << true;
        // Lies under /run like the rows left out above, but is a real device, so a rule that drops
        // all of /run would be wrong.
        QTest::newRow("removable media under /run/media")
            << QByteArray("71 25 8:34 / /run/media/ann/CARD rw - exfat /dev/sdc2 rw") << "/run/media/ann/CARD"
            << "exfat" << true;
        // The type keeps its part after the dot, and a source that is no path under /dev does not
        // stop the mount from being offered.
        QTest::newRow("sshfs") << QByteArray("72 28 0:60 / /mnt/remote rw - fuse.sshfs ann@host:/ rw")
                               << "/mnt/remote"
                               << "fuse.sshfs" << true;
        QTest::newRow("nfs") << QByteArray("73 28 0:61 / /srv/share rw - nfs4 host:/export rw")
                             << "/srv/share"
                             << "nfs4" << true;
        // For a type the table does not know, the source decides: a /dev path is offered here, and
        // "none" in the next row is not.
        QTest::newRow("unknown type on a device")
            << QByteArray("74 28 8:49 / /mnt/odd rw - newfs /dev/sdd1 rw") << "/mnt/odd"
            << "newfs" << true;
        QTest::newRow("unknown type without a device")
            << QByteArray("75 28 0:62 / /mnt/virtual rw - somefs none rw") << "/mnt/virtual"
            << "somefs" << false;
    }
    void parseLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, mountPoint);
        QFETCH(QString, type);
        QFETCH(bool, offered);

        // One line makes the whole table, so each row is judged by itself, with no other mount to
        // shadow it.
        const MountTable table(line + '\n');
        QCOMPARE(table.mounts().size(), 1);
        QCOMPARE(table.mounts().first().mountPoint, mountPoint);
        QCOMPARE(table.mounts().first().fileSystemType, type);
        // Compares in both directions: a mount that is not offered has to be absent from volumes()
        // although mounts() lists it.
        QCOMPARE(table.volumes().contains(mountPoint), offered);
        // The root is offered even when the table does not list it.
        QVERIFY(table.volumes().contains(QStringLiteral("/")));
    }

    // Good and bad lines mixed. A line that cannot be parsed is skipped and does not end the
    // reading, since mounts that follow it are still found.
    void wholeTable()
    {
        const QByteArray text = "22 28 0:21 / /proc rw - proc proc rw\n"
                                "not a mountinfo line\n"
                                "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                "\n"
                                "90 28 8:1 / /media/usb rw shared:1 master:2 - vfat /dev/sdb1 rw\n"
                                "91 28 8:2 / /data rw no-separator-here ext4 /dev/sdb2 rw\n"
                                "92 28 0:70 / /home rw - autofs systemd-1 rw\n"
                                "93 92 8:3 / /home rw - btrfs /dev/sdb3 rw\n"
                                "94 28 8:4 / /archive rw - ext4 /dev/sdb4 rw\n"
                                "95 94 0:71 / /archive rw - autofs systemd-2 rw\n";
        const MountTable table(text);
        // Ten lines less three: the sentence that is no mount line, the empty line, and number 91,
        // which lacks the hyphen. Entries that are hidden or not offered still count here.
        QCOMPARE(table.mounts().size(), 7);
        // The later of two mounts on one point is the one that is seen.
        QCOMPARE(table.volumes(),
            QStringList({ QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/media/usb") }));
    }

    // Mounts are matched by whole path components, and among several that match the longest wins.
    void volumeOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("volume");
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("plain folder") << "/home/ann/pics"
                                      << "/";
        QTest::newRow("mount point itself") << "/media/usb"
                                            << "/media/usb";
        QTest::newRow("inside a mount") << "/media/usb/a/b.jpg"
                                        << "/media/usb";
        QTest::newRow("trailing slash") << "/media/usb/"
                                        << "/media/usb";
        // "/media/usb" is also a prefix of this text, so plain prefix matching could pick the
        // wrong mount.
        QTest::newRow("longer name is another volume") << "/media/usb2/x"
                                                       << "/media/usb2";
        // Nothing is mounted at /media/usbx. The match with /media/usb ends in the middle of a
        // name and does not count, which leaves the root.
        QTest::newRow("same prefix, no slash boundary") << "/media/usbx/y"
                                                        << "/";
        QTest::newRow("nested mount wins") << "/media/usb/inner/z"
                                           << "/media/usb/inner";
        // volumeOf() searches all mounts, not just those that volumes() offers.
        QTest::newRow("volume not offered") << "/proc/self"
                                            << "/proc";
        QTest::newRow("escaped mount point") << "/media/my disk/p"
                                             << "/media/my disk";
        // Without a leading slash no mount point matches, and the answer falls back to the root.
        QTest::newRow("relative text") << "media/usb"
                                       << "/";
    }
    void volumeOf()
    {
        QFETCH(QString, path);
        QFETCH(QString, volume);
        // The nested mount comes after the one it lies in, and /media/usb before /media/usb2, so
        // taking the first prefix that fits would give wrong answers.
        const MountTable table("1 0 0:1 / / rw - overlay overlay rw\n"
                               "2 1 0:2 / /proc rw - proc proc rw\n"
                               "3 1 8:1 / /media/usb rw - vfat /dev/sdb1 rw\n"
                               "4 1 8:2 / /media/usb2 rw - vfat /dev/sdc1 rw\n"
                               "5 3 8:3 / /media/usb/inner rw - ext4 /dev/sdd1 rw\n"
                               "6 1 8:4 / /media/my\\040disk rw - ext4 /dev/sde1 rw\n");
        QCOMPARE(table.volumeOf(path), volume);
    }

    // The volume of a real path, read from the system's own mount list:
    // volumes mounted here (one with a space and a tab in its name, which the
    // list writes escaped), a symlink into one, names that do not exist.
    void volumeHolding_data()
    {
        QTest::addColumn<QString>("path"); // "@": the test's folder, a volume itself
        QTest::addColumn<QString>("volume");
        QTest::newRow("mount point itself") << "@/plain"
                                            << "@/plain";
        QTest::newRow("folder inside a volume") << "@/plain/deeper"
                                                << "@/plain";
        QTest::newRow("missing tail inside a volume") << "@/plain/deeper/not/there.jpg"
                                                      << "@/plain";
        QTest::newRow("symlink into another volume") << "@/shortcut"
                                                     << "@/plain";
        QTest::newRow("space and tab in the mount point") << "@/with space\tand tab/x.jpg"
                                                          << "@/with space\tand tab";
        QTest::newRow("missing name that starts like a mount point") << "@/plainer"
                                                                     << "@";
        QTest::newRow("folder that holds the volumes") << "@"
                                                       << "@";
        QTest::newRow("root") << "/"
                              << "/";
    }
    void volumeHolding()
    {
        QFETCH(QString, path);
        QFETCH(QString, volume);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TmpfsMount outer(QFileInfo(dir.path()).canonicalFilePath(), 1 << 20, QStringLiteral("outer"));
        if (!outer.isValid())
            VORNET_MISSING_FIXTURE(outer.error());
        TmpfsMount plain(outer.path(), 1 << 20, QStringLiteral("plain"));
        TmpfsMount spaced(outer.path(), 1 << 20, QStringLiteral("with space\tand tab"));
        if (!plain.isValid() || !spaced.isValid())
            VORNET_MISSING_FIXTURE(plain.error() + spaced.error());
        QVERIFY(QDir().mkpath(plain.path() + QStringLiteral("/deeper")));
        QVERIFY(QFile::link(
            plain.path() + QStringLiteral("/deeper"), outer.path() + QStringLiteral("/shortcut")));

        MountTable table;
        QCOMPARE(table.readFrom().result, MountTable::ReadResult::Read);
        const QString here = outer.path();
        QCOMPARE(table.volumeHolding(path.replace(QLatin1Char('@'), here)),
            volume.replace(QLatin1Char('@'), here));
    }

    void readFrom()
    {
        // Starts with one known entry, to see what a failed read does to it.
        MountTable table("1 0 8:1 / /media/usb rw - vfat /dev/sdb1 rw\n");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const MountTable::ReadOutcome missing = table.readFrom(dir.filePath(QStringLiteral("none")));
        QCOMPARE(missing.result, MountTable::ReadResult::Failed);
        QCOMPARE(missing.errorText, QStringLiteral("No such file or directory"));
        // The failed read has left the earlier entry in place and has not emptied the table.
        QCOMPARE(table.mounts().size(), 1);

        // Without an argument the list of the running system is read, and it takes the place of
        // the entry given at the start.
        const MountTable::ReadOutcome system = table.readFrom();
        QCOMPARE(system.result, MountTable::ReadResult::Read);
        QVERIFY(table.volumes().contains(QStringLiteral("/")));
        // The proc mount is found by volumeOf() although volumes() would not offer it.
        QCOMPARE(table.volumeOf(QStringLiteral("/proc/self")), QStringLiteral("/proc"));
    }
};

VORNET_TEST(MountTableTest)
#include "tst_mounttable.moc"
