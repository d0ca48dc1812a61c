// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vornet::test {

// The prefix of the hidden names copies are written under, as the program
// gives it to its file services, for the file services the tests make.
inline const QString TestTemporaryPrefix = QStringLiteral(".vornet-");

// Writes bytes to a file, failing the test (QVERIFY semantics are the caller's)
// by returning false when anything goes wrong.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// The same for a file named by its bytes, which QFile cannot open when they
// are not UTF-8. readBytes() is empty when the file could not be read.
bool writeBytes(const QByteArray &path, const QByteArray &bytes);
QByteArray readBytes(const QByteArray &path);

// A number as the user's locale writes it in the settings file and the
// statistics texts: the literal's decimal point becomes the locale's
// separator, so that the expected texts hold under any locale.
QString localDecimal(const char *number);
QByteArray localDecimalBytes(const char *number);

// Every name in a folder, hidden ones and dangling links included, straight
// from readdir so that nothing (a ".vornet-….part") can be filtered away;
// sorted, in the lossless form of files/FileNames.h.
QStringList allEntries(const QString &folder);

// Removes a folder and everything in it, without following symlinks, by the
// bytes of the names: QDir::removeRecursively() cannot remove a name that is
// not UTF-8. False when anything stays.
bool removeTree(const QString &folder);

// Bytes that no encoder or file system can shrink or share, from a fixed seed.
QByteArray randomBytes(qsizetype size, quint32 seed);

// A picture with fine detail, so that encoders cannot make it trivially small.
QImage makeTestImage(int width, int height, quint32 seed = 1);

// Encodes img as format ("jpg", "png", "bmp", "gif", "tif") to path. A JPEG may
// be progressive. padToSize > 0 appends zero bytes after the encoded data
// (decoders ignore them) so that a file of an exact length can be made.
bool writeImage(const QString &path, const QImage &img, const char *format, bool progressive = false,
    qint64 padToSize = 0);

// Makes a folder the process's current one for a test, and makes the folder
// that was current before it current again when the guard goes: also when a
// failed check leaves the test early. A folder that cannot be entered, or
// the old one that cannot be entered again, fails the test.
class CurrentFolderGuard
{
public:
    CurrentFolderGuard();
    CurrentFolderGuard(const CurrentFolderGuard &) = delete;
    CurrentFolderGuard &operator=(const CurrentFolderGuard &) = delete;
    ~CurrentFolderGuard();

    // False when the folder cannot be made current.
    bool enter(const QString &folder);

private:
    QString mSaved;
};

// An environment variable set for as long as this lives; what it was before
// (or that it was unset) comes back when it goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : mName(name)
        , mWasSet(qEnvironmentVariableIsSet(name))
        , mSaved(qgetenv(name))
    {
        qputenv(name, value);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        if (mWasSet)
            qputenv(mName, mSaved);
        else
            qunsetenv(mName);
    }

private:
    const char *mName;
    bool mWasSet;
    QByteArray mSaved;
};

// The C library's numeric locale set, for one test, to one whose decimal
// separator is a comma (German), as a user's locale does once Qt has taken it
// on at start. When the system has no such locale installed, one is made
// with localedef in a temporary folder, once for the test program.
// isValid() is false, with the reason in error(), when neither works here;
// the old numeric locale comes back when this goes.
class CommaNumericLocale
{
public:
    CommaNumericLocale();
    CommaNumericLocale(const CommaNumericLocale &) = delete;
    CommaNumericLocale &operator=(const CommaNumericLocale &) = delete;
    ~CommaNumericLocale();

    bool isValid() const { return mSet; }
    QString error() const { return mError; }

private:
    QByteArray mSavedNumeric;
    QByteArray mSavedLocalePath;
    bool mHadLocalePath = false;
    bool mSet = false;
    QString mError;
};

// A file system mounted on a fresh folder for one test, and unmounted when it
// goes. Needs the right to mount (root in a namespace that allows it);
// isValid() says whether it worked, and error() why not, so that the caller
// can skip cleanly (VORNET_MISSING_FIXTURE, common/MissingFixture.h).
class FolderMount
{
public:
    FolderMount(const FolderMount &) = delete;
    FolderMount &operator=(const FolderMount &) = delete;

    bool isValid() const { return mMounted; }
    QString path() const { return mPath; }
    QString error() const { return mError; }

protected:
    FolderMount(const QString &parent, const QString &name);
    ~FolderMount();
    // Makes the folder to mount on; false, with the reason, when it cannot.
    bool makeMountPoint();
    // A plain unmount lets a loop device go at once; a lazy one is left only
    // when something still holds the mount.
    void unmount();

    QString mPath;
    QString mError;
    bool mMounted = false;
};

// A tmpfs of the given size on a fresh folder inside parent.
class TmpfsMount : public FolderMount
{
public:
    TmpfsMount(const QString &parent, qint64 sizeBytes, const QString &name = QStringLiteral("tmpfs"));
    // With mount options of its own ("size=4m,nr_inodes=2").
    TmpfsMount(const QString &parent, const QByteArray &options, const QString &name);
};

// A file system made in an image file in parent and mounted on a fresh folder
// there, for the file systems a tmpfs cannot stand in for: by the kernel on a
// loop device, or by a FUSE driver on one. isValid() is false, with the reason
// in error(), when a tool, loop devices, /dev/fuse or the kernel's support for
// that file system are missing here.
class LoopMount : public FolderMount
{
public:
    struct Format
    {
        QString mkfs; // the tool that makes the file system in the image
        QStringList options; // its options, given before the image
        QString fuseDriver; // empty: the kernel mounts the image
        QString packages; // where the tools come from, for the reason of a skip
    };
    // A file system the kernel mounts itself, made by mkfs with options.
    static Format kernel(const QString &mkfs, const QStringList &options, const QString &packages);
    // exFAT through FUSE (exfatprogs' mkfs.exfat, exfat-fuse's
    // mount.exfat-fuse): a real case-insensitive file system without hard
    // links, O_TMPFILE or RENAME_NOREPLACE, for kernels without their own exFAT
    // or FAT driver.
    static Format exfat();
    // Whether the kernel has a driver for a file system type ("vfat"), built
    // in or as a module: a kernel without one cannot mount that type at all,
    // whatever the rights of the process.
    static bool kernelHasDriver(const QString &type);

    LoopMount(const QString &parent, const Format &format, qint64 size, const QString &name);
    ~LoopMount();

protected:
    const QString &imagePath() const { return mImage; }

private:
    QString mImage;
    QString mLoop; // the loop device set up for a FUSE driver
};

// Sets an extended attribute of a file (setxattr); false when it cannot.
bool setAttribute(const QString &path, const char *name, const QByteArray &value);
// The value of a file's extended attribute (getxattr); a null array when the
// file has no attribute of that name or it cannot be read.
QByteArray attribute(const QString &path, const char *name);

// A POSIX ACL as the kernel takes and gives it in system.posix_acl_access
// (version 2; entries of tag, permissions, id): the owner may read and write,
// the user 1234 and the owning group may read, the mask is read, others
// nothing. A file that has it shows the mode 0640.
inline const QByteArray TestAcl = QByteArray::fromHex("02000000"
                                                      "01000600ffffffff"
                                                      "02000400d2040000"
                                                      "04000400ffffffff"
                                                      "10000400ffffffff"
                                                      "20000000ffffffff");

// A volume whose files hold user.* extended attributes and POSIX ACLs: a
// tmpfs where the kernel allows user.* attributes there (Linux 6.6 on), else
// ext4 in a loop-mounted image. isValid() is false, with the reasons in
// error(), when neither can be had here.
class AttributeMount
{
public:
    AttributeMount(const QString &parent, const QString &name);
    AttributeMount(const AttributeMount &) = delete;
    AttributeMount &operator=(const AttributeMount &) = delete;
    ~AttributeMount();

    bool isValid() const { return !mPath.isEmpty(); }
    QString path() const { return mPath; }
    QString error() const { return mError; }

private:
    std::unique_ptr<TmpfsMount> mTmpfs;
    std::unique_ptr<LoopMount> mImage;
    QString mPath;
    QString mError;
};

// An existing file made immutable (FS_IMMUTABLE_FL, as chattr +i; root on
// ext4 or tmpfs) for one test: no rename may replace or remove it. Or, with
// appendOnly, only appended to (FS_APPEND_FL, as chattr +a): it cannot be
// cut shorter. Made mutable again when this goes. isValid() is false, with
// the reason in error(), where the file system or the process cannot set
// the flag.
class ImmutableFile
{
public:
    explicit ImmutableFile(const QString &path, bool appendOnly = false);
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;
    ~ImmutableFile();

    bool isValid() const { return mSet; }
    QString error() const { return mError; }

private:
    QString mPath;
    QString mError;
    int mFlag;
    bool mSet = false;
};

// A read-only bind mount of an existing folder onto a fresh folder in parent.
class ReadOnlyBindMount : public FolderMount
{
public:
    ReadOnlyBindMount(
        const QString &source, const QString &parent, const QString &name = QStringLiteral("ro"));
};

// A card that fails part-way through a file: btrfs in a loop-mounted image,
// whose bytes spoil() changes behind its back. btrfs then fails every read of
// those bytes with EIO, since their checksum no longer matches, while the rest
// of the file reads as before. isValid() is false, with the reason in
// error(), where btrfs or loop devices cannot be had here.
class FailingVolume : public LoopMount
{
public:
    explicit FailingVolume(const QString &parent);

    // Makes the block of file (on this volume) that holds offset unreadable.
    // Empty when it did and a read of it now fails with EIO; else why not.
    QString spoil(const QString &file, qint64 offset);
};

} // namespace vornet::test
