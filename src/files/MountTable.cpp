// SPDX-License-Identifier: MIT
#include "MountTable.h"

#include "FileNames.h"
#include "SystemError.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vornet::files {

namespace {

// The kernel writes space, tab, newline and backslash in paths as "\ooo".
QString unescape(const QByteArray &field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash counts as an escape only with three octal digits after it: "\040" gives (0
        // << 6) | (4 << 3) | 0 = 32, a space. Anything else is copied as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            const bool octal
                = std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '7'; });
            if (octal) {
                bytes.append(char(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        bytes.append(c);
    }
    // Decoded only once all bytes are joined, since a character may span several of them.
    return fromFileName(bytes);
}

// Compares whole path components: "/run/user" is under "/run", "/running" is not. When the strings
// differ and the prefix matches, path is longer than folder, so at() stays in range. The root is
// handled apart because it already ends in the slash looked for.
bool isAtOrUnder(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// Types holdsFiles() turns down wherever they are mounted, except on "/".
const QSet<QString> &pseudoFileSystems()
{
    static const QSet<QString> types {
        QStringLiteral("proc"),
        QStringLiteral("sysfs"),
        QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),
        QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"),
        QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),
        QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),
        QStringLiteral("pstore"),
        QStringLiteral("bpf"),
        QStringLiteral("configfs"),
        QStringLiteral("fusectl"),
        QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"),
        QStringLiteral("nsfs"),
        QStringLiteral("rpc_pipefs"),
        QStringLiteral("efivarfs"),
        QStringLiteral("selinuxfs"),
        QStringLiteral("nfsd"),
        QStringLiteral("sockfs"),
        QStringLiteral("pipefs"),
        QStringLiteral("devfs"),
        QStringLiteral("usbfs"),
        QStringLiteral("rootfs"),
    };
    return types;
}

// Types holdsFiles() accepts without looking at the source, which for a network mount such as
// "server:/export" is no path under "/dev/".
const QSet<QString> &diskFileSystems()
{
    static const QSet<QString> types {
        QStringLiteral("ext2"),
        QStringLiteral("ext3"),
        QStringLiteral("ext4"),
        QStringLiteral("xfs"),
        QStringLiteral("btrfs"),
        QStringLiteral("zfs"),
        QStringLiteral("f2fs"),
        QStringLiteral("jfs"),
        QStringLiteral("reiserfs"),
        QStringLiteral("nilfs2"),
        QStringLiteral("bcachefs"),
        QStringLiteral("vfat"),
        QStringLiteral("msdos"),
        QStringLiteral("exfat"),
        QStringLiteral("ntfs"),
        QStringLiteral("ntfs3"),
        QStringLiteral("hfs"),
        QStringLiteral("hfsplus"),
        QStringLiteral("iso9660"),
        QStringLiteral("udf"),
        QStringLiteral("squashfs"),
        QStringLiteral("erofs"),
        QStringLiteral("overlay"),
        QStringLiteral("9p"),
        QStringLiteral("virtiofs"),
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),
        QStringLiteral("vboxsf"),
        QStringLiteral("fuseblk"),
    };
    return types;
}

} // namespace

MountTable::MountTable(const QByteArray &mountInfo)
{
    const QList<QByteArray> lines = mountInfo.split('\n');
    for (const QByteArray &line : lines) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // Six fixed fields, the "-", the type and the source make nine; the empty piece after a
        // final newline is dropped here too.
        if (fields.size() < 9)
            continue;
        qsizetype separator = -1;
        // The optional fields vary in number, so the separator has to be searched for: with one of
        // them at 6, "-" is at 7, the type at 8 and the source at 9.
        for (qsizetype i = 6; i < fields.size(); ++i) {
            if (fields[i] == "-") {
                separator = i;
                break;
            }
        }
        if (separator < 0 || separator + 2 >= fields.size())
            continue;
        Mount mount;
        // Unescaped after the split, so that a space within a path cannot be taken for a field
        // border.
        mount.mountPoint = unescape(fields[4]);
        mount.fileSystemType = unescape(fields[separator + 1]);
        mount.source = unescape(fields[separator + 2]);
        if (!mount.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        // Kept in table order, which volumes() needs to tell which of two mounts came later.
        mMounts.append(mount);
    }
}

// On failure the mounts held before stay as they were; the table is replaced only after a complete
// read.
MountTable::ReadOutcome MountTable::readFrom(const QString &mountInfoPath)
{
    // Opened by the bytes of its name, and handed to Qt as a descriptor.
    const std::optional<QByteArray> name = toFileName(mountInfoPath);
    const int fd = name ? ::open(name->constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
    if (fd < 0)
        return { ReadResult::Failed, systemErrorText(name ? errno : ENOENT) };
    QFile file;
    // Once this succeeds the QFile owns the descriptor and closes it on every return; only when it
    // fails is the descriptor closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { ReadResult::Failed, file.errorString() };
    }
    // Files under /proc report no size, so read until the end instead of by size.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { ReadResult::Failed, file.errorString() };
    *this = MountTable(bytes);
    return { ReadResult::Read, {} };
}

// The order of the tests decides: "/" passes before its type is looked at, and place comes before
// type, so a tmpfs on "/dev/shm" is refused although one on "/tmp" is accepted.
bool MountTable::holdsFiles(const Mount &mount)
{
    const QString &point = mount.mountPoint;
    const QString &type = mount.fileSystemType;
    // The root holds everything else; whatever it is (an overlay in a
    // container, a rootfs), it is always a volume.
    if (point == QLatin1String("/"))
        return true;
    for (const char *system : { "/proc", "/sys", "/dev" }) {
        if (isAtOrUnder(point, QString::fromLatin1(system)))
            return false;
    }
    if (pseudoFileSystems().contains(type))
        return false;
    if (type == QLatin1String("tmpfs") || type == QLatin1String("ramfs"))
        return !isAtOrUnder(point, QStringLiteral("/run"));
    if (diskFileSystems().contains(type) || type.startsWith(QLatin1String("fuse."))
        || type == QLatin1String("fuse"))
        return true;
    // A type we do not know is taken for a disk when it is backed by a device.
    return mount.source.startsWith(QLatin1String("/dev/"));
}

QStringList MountTable::volumes() const
{
    // A later mount on the same point hides the earlier one, so the last wins.
    QHash<QString, const Mount *> visible;
    for (const Mount &mount : mMounts)
        visible.insert(mount.mountPoint, &mount);
    QStringList points;
    // Tested after hiding, so a disk covered by a pseudo file system on the same point is not
    // listed.
    for (auto it = visible.cbegin(); it != visible.cend(); ++it) {
        if (holdsFiles(*it.value()))
            points.append(it.key());
    }
    // Also covers an empty table: the list never comes back without "/".
    if (!points.contains(QStringLiteral("/")))
        points.append(QStringLiteral("/"));
    std::sort(points.begin(), points.end());
    return points;
}

// The longest mount point that contains the path wins: with "/", "/srv" and "/srv/data" mounted,
// "/srv/data/x" gives "/srv/data". Works on the text alone and without holdsFiles(), so "/proc/1"
// can give "/proc", which volumes() leaves out. A relative path gives "/".
QString MountTable::volumeOf(const QString &path) const
{
    QString best = QStringLiteral("/");
    for (const Mount &mount : mMounts) {
        if (mount.mountPoint.size() > best.size() && isAtOrUnder(path, mount.mountPoint))
            best = mount.mountPoint;
    }
    return best;
}

QString MountTable::volumeHolding(const QString &path) const
{
    // The folder a path leads to, links followed, as the system names it.
    if (const std::optional<QByteArray> name = toFileName(path)) {
        // realpath() needs the path to exist; when it fails, the cleaned text is looked up
        // instead, with links not followed. Its result is allocated with malloc and has to be
        // freed here.
        if (char *resolved = ::realpath(name->constData(), nullptr)) {
            const QString canonical = fromFileName(QByteArray(resolved));
            std::free(resolved);
            return volumeOf(canonical);
        }
    }
    return volumeOf(QDir::cleanPath(path));
}

} // namespace vornet::files
