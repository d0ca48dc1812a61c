// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include "files/FileNames.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vornet::test {

// Builds what the tests run against (files, pictures, a comma locale, mounted volumes) and takes
// the lasting parts down again in destructors. Trouble is mostly handed back as false, an empty
// value or a text in mError, so the caller decides between failing and skipping. The mount classes
// share one path: FolderMount works out the folder, a derived constructor mounts on it and sets
// mMounted once that worked, and unmount() goes by that flag. The current folder, LOCPATH and the
// numeric locale belong to the whole process, so their guards save the old value first and must
// end in reverse order of their making.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    // QFile buffers what it is given, so a full disk may show only here and not in write().
    return file.flush();
}

bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() stands first so that the descriptor goes even after a failed write. There is one
    // write() call, and a short count is a failure, not continued.
    return ::close(fd) == 0 && written;
}

QByteArray readBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    ::close(fd);
    // A read error part way drops the bytes already gathered, so a caller does not get a truncated
    // file as if it were whole. An empty file gives an empty array too.
    return got < 0 ? QByteArray() : bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Under a system locale with a decimal comma "1.5" becomes "1,5". Every point in the text is
// replaced, so the number must not hold points as group separators.
QString localDecimal(const char *number)
{
    return QString::fromLatin1(number).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

QByteArray localDecimalBytes(const char *number)
{
    return localDecimal(number).toUtf8();
}

QStringList allEntries(const QString &folder)
{
    QStringList names;
    const std::optional<QByteArray> encoded = files::toFileName(folder);
    DIR *dir = encoded ? ::opendir(encoded->constData()) : nullptr;
    // A name that cannot be encoded and a folder that cannot be opened both end here. The marker
    // entry keeps a failed listing from comparing equal to an expected empty folder.
    if (!dir)
        return { QStringLiteral("<cannot list %1>").arg(folder) };
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << files::fromFileName(name);
    }
    ::closedir(dir);
    // readdir gives names in no fixed order; sorting lets tests compare whole lists.
    names.sort();
    return names;
}

CurrentFolderGuard::CurrentFolderGuard()
    : mSaved(QDir::currentPath())
{ }

CurrentFolderGuard::~CurrentFolderGuard()
{
    // Reported only when the test has not failed already, so the first failure stays the one that
    // counts.
    if (!QDir::setCurrent(mSaved) && !QTest::currentTestFailed())
        QTest::qFail(
            qPrintable(QStringLiteral("cannot go back to the folder %1").arg(mSaved)), __FILE__, __LINE__);
}

bool CurrentFolderGuard::enter(const QString &folder)
{
    return QDir::setCurrent(folder);
}

namespace {

const char *const CommaLocaleName = "de_DE.UTF-8";

// A German locale made once for the whole test program, in a folder that
// lives as long as it; empty, with the reason in why, when none can be made.
QString madeCommaLocaleFolder(QString &why)
{
    // Static, because LOCPATH may point into this folder while any guard lives, and so that the
    // outcome, good or bad, is kept: after a failed try later calls return the same reason without
    // running localedef again.
    static QTemporaryDir folder;
    static QString error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // localedef comes with the C library; its sources with Debian's locales.
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
            { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                folder.filePath(QLatin1String(CommaLocaleName)) });
        // The exit code is not checked: localedef can exit with 1 after mere warnings although it
        // wrote the locale. The folder's existence decides instead.
        if (!folder.isValid())
            error = QStringLiteral("no temporary folder for a locale");
        else if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit)
            error = QStringLiteral("localedef did not run: %1").arg(localedef.errorString());
        else if (!QFileInfo(folder.filePath(QLatin1String(CommaLocaleName))).isDir())
            error = QStringLiteral("localedef made no German locale: %1")
                        .arg(QString::fromLocal8Bit(localedef.readAllStandardError()));
    }
    why = error;
    return error.isEmpty() ? folder.path() : QString();
}

} // namespace

// setlocale() with a null locale only asks for the current name. The name is copied, since later
// setlocale() calls may overwrite the C library's string.
CommaNumericLocale::CommaNumericLocale()
    : mSavedNumeric(std::setlocale(LC_NUMERIC, nullptr))
    , mSavedLocalePath(qgetenv("LOCPATH"))
    , mHadLocalePath(qEnvironmentVariableIsSet("LOCPATH"))
{
    // A locale that loads is not enough: its separator must really be a comma. The result lands in
    // mSet, which isValid() returns.
    auto takeComma = [this] {
        mSet = std::setlocale(LC_NUMERIC, CommaLocaleName)
            && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        return mSet;
    };
    if (takeComma())
        return;
    const QString made = madeCommaLocaleFolder(mError);
    if (made.isEmpty())
        return;
    // The C library looks for locales in LOCPATH, so it must be set before the second try. An
    // installed locale is tried first and leaves the environment alone.
    qputenv("LOCPATH", QFile::encodeName(made));
    if (!takeComma())
        mError = QStringLiteral("the C library does not take the German locale made in %1").arg(made);
}

CommaNumericLocale::~CommaNumericLocale()
{
    // LOCPATH comes back before the locale, so that the saved name is looked up where it was
    // found. A variable that was unset is unset again, not left empty.
    if (mHadLocalePath)
        qputenv("LOCPATH", mSavedLocalePath);
    else
        qunsetenv("LOCPATH");
    std::setlocale(LC_NUMERIC, mSavedNumeric.constData());
}

bool removeTree(const QString &folder)
{
    const std::optional<QByteArray> encoded = files::toFileName(folder);
    if (!encoded)
        return false;
    const auto remove
        = [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); };
    // FTW_DEPTH visits a folder after its contents, as remove() takes only empty folders. FTW_PHYS
    // removes links themselves, and FTW_MOUNT stays on one file system. The first failed removal
    // stops the walk. Up to 16 folders are held open at once.
    return ::nftw(encoded->constData(), remove, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(rng.bounded(256u));
    return bytes;
}

// Red ramps across, green ramps down and blue is the XOR of the coordinates; one noise value of 0
// to 63 per pixel is added to all three. The mask wraps sums over 255: 255 + 10 gives 9. qMax
// keeps a side of one pixel from dividing by zero. The same size and seed give the same picture.
QImage makeTestImage(int width, int height, quint32 seed)
{
    QImage img(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(rng.bounded(64u));
            line[x] = qRgb((x * 255 / qMax(1, width - 1) + noise) & 0xff,
                (y * 255 / qMax(1, height - 1) + noise) & 0xff, ((x ^ y) + noise) & 0xff);
        }
    }
    return img;
}

bool writeImage(
    const QString &path, const QImage &img, const char *format, bool progressive, qint64 padToSize)
{
    // Encoded in memory first, so that the length is known before anything reaches the disk.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (progressive)
        writer.setProgressiveScanWrite(true);
    if (qstrcmp(format, "jpg") == 0 || qstrcmp(format, "jpeg") == 0)
        writer.setQuality(90);
    if (!writer.write(img))
        return false;
    buffer.close();
    if (padToSize > 0) {
        // Padding can only lengthen: 3000 encoded bytes padded to 4096 get 1096 zeros, while 5000
        // bytes fail here with no file written.
        if (data.size() > padToSize)
            return false;
        data.append(QByteArray(int(padToSize - data.size()), '\0'));
    }
    return writeFile(path, data);
}

FolderMount::FolderMount(const QString &parent, const QString &name)
    : mPath(QDir(parent).filePath(name))
{ }

FolderMount::~FolderMount()
{
    unmount();
}

bool FolderMount::makeMountPoint()
{
    if (QDir().mkpath(mPath))
        return true;
    mError = QStringLiteral("cannot create %1").arg(mPath);
    return false;
}

// Does nothing unless mounted, and clears the flag, so a derived destructor may call it before the
// base destructor does so again.
void FolderMount::unmount()
{
    if (mMounted && ::umount(QFile::encodeName(mPath).constData()) != 0)
        ::umount2(QFile::encodeName(mPath).constData(), MNT_DETACH);
    mMounted = false;
}

TmpfsMount::TmpfsMount(const QString &parent, qint64 sizeBytes, const QString &name)
    : TmpfsMount(parent, "size=" + QByteArray::number(sizeBytes), name)
{ }

TmpfsMount::TmpfsMount(const QString &parent, const QByteArray &options, const QString &name)
    : FolderMount(parent, name)
{
    // On either early return mMounted stays false, so the destructor does not unmount a folder
    // that this object never mounted on.
    if (!makeMountPoint())
        return;
    if (::mount("tmpfs", QFile::encodeName(mPath).constData(), "tmpfs", 0, options.constData()) != 0) {
        mError = QStringLiteral("mount tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mMounted = true;
}

namespace {

// Runs a tool to its end; its output and errors together in output.
bool runTool(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot start or is still running after 60 seconds counts as failed. What it
    // printed is handed over in any case, for the caller's error text.
    const bool finished = process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

LoopMount::Format LoopMount::kernel(const QString &mkfs, const QStringList &options, const QString &packages)
{
    return { mkfs, options, {}, packages };
}

LoopMount::Format LoopMount::exfat()
{
    return { QStringLiteral("mkfs.exfat"), {}, QStringLiteral("mount.exfat-fuse"),
        QStringLiteral("exfatprogs, exfat-fuse") };
}

bool LoopMount::kernelHasDriver(const QString &type)
{
    if (readFile(QStringLiteral("/proc/filesystems")).contains('\t' + type.toLatin1() + '\n'))
        return true;
    QDirIterator modules(QStringLiteral("/lib/modules/%1/kernel/fs").arg(QSysInfo::kernelVersion()),
        { type + QStringLiteral(".ko*") }, QDir::Files, QDirIterator::Subdirectories);
    return modules.hasNext();
}

LoopMount::LoopMount(const QString &parent, const Format &format, qint64 size, const QString &name)
    : FolderMount(parent, name)
    , mImage(QDir(parent).filePath(name + QStringLiteral(".img")))
{
    // Given a list of folders, findExecutable() searches only those and not PATH, which often
    // lacks the sbin folders for ordinary users.
    const QStringList bins { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
        QStringLiteral("/usr/bin") };
    const QString mkfs = QStandardPaths::findExecutable(format.mkfs, bins);
    const QString fuse
        = format.fuseDriver.isEmpty() ? QString() : QStandardPaths::findExecutable(format.fuseDriver, bins);
    // The mkfs tool is named first when both are absent; a FUSE driver counts as missing only if
    // the format asks for one.
    const QString missing = mkfs.isEmpty()               ? format.mkfs
        : fuse.isEmpty() && !format.fuseDriver.isEmpty() ? format.fuseDriver
                                                         : QString();
    if (!missing.isEmpty()) {
        mError = QStringLiteral("%1 is not installed (%2)").arg(missing, format.packages);
        return;
    }
    if (!fuse.isEmpty() && !QFile::exists(QStringLiteral("/dev/fuse"))) {
        mError = QStringLiteral("no /dev/fuse");
        return;
    }
    QFile image(mImage);
    // The file gets its full length before mkfs runs, since that length is the size of the volume.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(size)) {
        mError = QStringLiteral("cannot make the image file");
        return;
    }
    image.close();
    if (!makeMountPoint())
        return;
    QString output;
    if (!runTool(mkfs, QStringList(format.options) << mImage, &output)) {
        mError = format.mkfs + QStringLiteral(" failed: ") + output.trimmed();
        return;
    }
    if (fuse.isEmpty()) {
        // With "-o loop" mount sets up the loop device itself and it is released on unmount, so
        // mLoop stays empty on this path.
        if (!runTool(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("loop"), mImage, mPath },
                &output)) {
            mError = QStringLiteral("cannot loop-mount the image: ") + output.trimmed();
            return;
        }
        mMounted = true;
        return;
    }
    // A FUSE driver run as root wants a block device.
    if (!runTool(
            QStringLiteral("losetup"), { QStringLiteral("-f"), QStringLiteral("--show"), mImage }, &output)) {
        mError = QStringLiteral("no loop device: ") + output.trimmed();
        return;
    }
    // losetup prints the device it chose, such as "/dev/loop0", and a line end to trim. It is
    // stored before the driver runs, so the destructor detaches it even when that mount fails.
    mLoop = output.trimmed();
    if (!runTool(fuse, { mLoop, mPath }, &output)) {
        mError = format.fuseDriver + QStringLiteral(" failed: ") + output.trimmed();
        return;
    }
    mMounted = true;
}

LoopMount::~LoopMount()
{
    // Unmounted first: the loop device and the image go only after.
    unmount();
    if (!mLoop.isEmpty())
        runTool(QStringLiteral("losetup"), { QStringLiteral("-d"), mLoop }, nullptr);
    QFile::remove(mImage);
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0)
        == 0;
}

QByteArray attribute(const QString &path, const char *name)
{
    const QByteArray file = QFile::encodeName(path);
    // A size of 0 asks only for the value's length. If the value grows before the second call,
    // that call fails and the result is null; if it shrinks, the resize below cuts the array to
    // what was read.
    const ssize_t size = ::getxattr(file.constData(), name, nullptr, 0);
    if (size < 0)
        return {};
    QByteArray value(size, '\0');
    const ssize_t got = ::getxattr(file.constData(), name, value.data(), size_t(value.size()));
    if (got < 0)
        return {};
    value.resize(got);
    // An empty value is still an attribute: not null.
    return got == 0 ? QByteArray("") : value;
}

namespace {

// Empty when a file in folder takes a user.* attribute and an ACL, else why not.
QString attributeProbe(const QString &folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("probe"));
    if (!writeFile(probe, "probe"))
        return QStringLiteral("cannot write into %1").arg(folder);
    QString error;
    if (!setAttribute(probe, "user.vornet.probe", "1"))
        error = QStringLiteral("no user.* attributes: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (!setAttribute(probe, "system.posix_acl_access", TestAcl))
        error = QStringLiteral("no POSIX ACLs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // The probe is removed whatever the checks gave, so the volume is empty again; a failed
    // removal is reported only when there is no earlier reason.
    if (!QFile::remove(probe) && error.isEmpty())
        error = QStringLiteral("cannot remove %1").arg(probe);
    return error;
}

} // namespace

AttributeMount::AttributeMount(const QString &parent, const QString &name)
{
    mTmpfs = std::make_unique<TmpfsMount>(parent, 16 << 20, name);
    QString tmpfsError = mTmpfs->isValid() ? attributeProbe(mTmpfs->path()) : mTmpfs->error();
    if (tmpfsError.isEmpty()) {
        mPath = mTmpfs->path();
        return;
    }
    // Must go before the image is made: both mounts use the same parent and name, hence the same
    // folder.
    mTmpfs.reset();
    // The image is a plain file and not a block device, which -F makes mkfs.ext4 accept. The size,
    // 16 << 20, is 16 MiB as for the tmpfs.
    mImage = std::make_unique<LoopMount>(parent,
        LoopMount::kernel(QStringLiteral("mkfs.ext4"), { QStringLiteral("-q"), QStringLiteral("-F") },
            QStringLiteral("e2fsprogs")),
        16 << 20, name);
    // An empty volume, as the tmpfs is: mkfs.ext4's lost+found goes.
    const QString imageError = !mImage->isValid() ? mImage->error()
        : !QDir(mImage->path()).rmdir(QStringLiteral("lost+found"))
        ? QStringLiteral("cannot remove lost+found")
        : attributeProbe(mImage->path());
    if (imageError.isEmpty()) {
        mPath = mImage->path();
        return;
    }
    mImage.reset();
    mError = QStringLiteral("tmpfs: %1; ext4: %2").arg(tmpfsError, imageError);
}

AttributeMount::~AttributeMount() = default;

namespace {
// Sets or clears an inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) of a file; 0 or errno.
int setFlag(const QString &path, int flag, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    int error = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = errno;
    } else {
        flags = on ? (flags | flag) : (flags & ~flag);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            error = errno;
    }
    ::close(fd);
    return error;
}
} // namespace

ImmutableFile::ImmutableFile(const QString &path, bool appendOnly)
    : mPath(path)
    , mFlag(appendOnly ? FS_APPEND_FL : FS_IMMUTABLE_FL)
{
    const int error = setFlag(path, mFlag, true);
    mSet = error == 0;
    if (!mSet)
        mError = QStringLiteral("cannot make %1 %2: %3")
                     .arg(path, appendOnly ? QStringLiteral("append-only") : QStringLiteral("immutable"),
                         QString::fromLocal8Bit(std::strerror(error)));
}

ImmutableFile::~ImmutableFile()
{
    if (mSet)
        setFlag(mPath, mFlag, false);
}

ReadOnlyBindMount::ReadOnlyBindMount(const QString &source, const QString &parent, const QString &name)
    : FolderMount(parent, name)
{
    if (!makeMountPoint())
        return;
    const QByteArray target = QFile::encodeName(mPath);
    // A new bind mount takes over the source's flags and ignores MS_RDONLY, so making it read-only
    // needs the second mount call below.
    if (::mount(QFile::encodeName(source).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        mError = QStringLiteral("bind mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set between the two calls, so that unmount() takes the writable bind mount away again if the
    // remount fails.
    mMounted = true;
    if (::mount(nullptr, target.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        // The text is built before unmount(), whose own system calls may change errno.
        mError = QStringLiteral("read-only remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        unmount();
    }
}

FailingVolume::FailingVolume(const QString &parent)
    : LoopMount(parent,
        kernel(QStringLiteral("mkfs.btrfs"), { QStringLiteral("-q") }, QStringLiteral("btrfs-progs")),
        128 << 20, QStringLiteral("failing"))
{ }

QString FailingVolume::spoil(const QString &file, qint64 offset)
{
    constexpr qint64 Needle = 64;
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot open ") + file;
    // On the device, so that the image holds the bytes and their checksum.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray bytes = readFile(file);
    if (!synced || offset < 0 || offset + Needle > bytes.size())
        return QStringLiteral("cannot write ") + file + QStringLiteral(" to its volume");
    const QByteArray needle = bytes.mid(offset, Needle);
    QFile image(imagePath());
    if (!image.open(QIODevice::ReadWrite))
        return QStringLiteral("cannot open the volume's image");
    const QByteArray whole = image.readAll();
    const qsizetype at = whole.indexOf(needle);
    if (at < 0 || whole.indexOf(needle, at + 1) >= 0)
        return QStringLiteral(
            "the bytes are not found once in the volume's image (a picture of noise needed)");
    QByteArray spoiled = needle;
    for (char &c : spoiled)
        c = char(~c);
    if (!image.seek(at) || image.write(spoiled) != spoiled.size() || !image.flush())
        return QStringLiteral("cannot change the volume's image");
    image.close();
    // What btrfs holds of the file in memory goes, so that the next read
    // comes from the image and meets the checksum.
    const int again = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (again < 0)
        return QStringLiteral("cannot open ") + file;
    ::posix_fadvise(again, 0, 0, POSIX_FADV_DONTNEED);
    char probe[16];
    const ssize_t got = ::pread(again, probe, sizeof probe, off_t(offset));
    const int error = errno;
    ::close(again);
    if (got >= 0 || error != EIO)
        return QStringLiteral("the spoiled bytes still read");
    return {};
}

} // namespace vornet::test
