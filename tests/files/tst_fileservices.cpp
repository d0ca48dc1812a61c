// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include "CopyRoutes.h"
#include "common/CountingFaultInjector.h"
#include "files/FileServices.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::files {
// Lets QCOMPARE print the results it compares.
char *toString(const FileResult &result)
{
    static const char *const names[]
        = { "Done", "TargetExists", "Failed", "SourceKept", "SourceChanged", "ReplaceRefused" };
    const int index = int(result);
    return qstrdup(index >= 0 && index < 6 ? names[index] : "?");
}
} // namespace vornet::files

using namespace vornet::files;
using namespace vornet::test;
using Call = FaultInjector::Call;

namespace {

const char *resultName(FileResult result)
{
    switch (result) {
    case FileResult::Done:
        return "Done";
    case FileResult::TargetExists:
        return "TargetExists";
    case FileResult::Failed:
        return "Failed";
    case FileResult::SourceKept:
        return "SourceKept";
    case FileResult::SourceChanged:
        return "SourceChanged";
    case FileResult::ReplaceRefused:
        return "ReplaceRefused";
    }
    return "?";
}

// Expected error texts are built from the error number and not written out, so the comparisons do
// not depend on the wording or language of the C library.
QString sysText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Looks at the entry itself and does not follow a symlink, so a test can tell a regular file from
// a link to one.
bool lstatOf(const QString &path, struct stat *st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

bool setTimes(const QString &path, timespec atime, timespec mtime)
{
    // The system call expects the access time first and the modification time second.
    const timespec times[2] = { atime, mtime };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The target text is stored unchecked. It may name nothing, which gives a dangling link, and a
// relative one is resolved from the folder that holds the link.
bool makeSymlink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// The two times differ in seconds and in nanoseconds, and neither has a zero fraction. A swap of
// the two, a rounding to whole seconds or a copy left with the current time therefore shows up in
// a comparison.
constexpr timespec SourceAtime { 1500000000, 111111111 };
constexpr timespec SourceMtime { 1600000000, 123456789 };

// A picture file with known bytes, times and permissions.
struct SourceFile
{
    QString path;
    QByteArray bytes;
    mode_t mode = 0644;

    bool make(const QString &filePath, const QByteArray &content, mode_t permissions = 0644)
    {
        path = filePath;
        bytes = content;
        mode = permissions;
        // The order matters: writing would renew the modification time, so the times come last,
        // and a mode such as 0444 could keep the file from being opened for writing, so it comes
        // after the bytes. The chmod also makes the mode independent of the umask.
        return writeFile(path, bytes) && ::chmod(QFile::encodeName(path).constData(), mode) == 0
            && setTimes(path, SourceAtime, SourceMtime);
    }
    // Compares the type, the modification time to the nanosecond and the bytes. The access time is
    // left out because reading the file, as a copy has to, may change it. The mode is not
    // compared, so a test that cares about it must look for itself.
    bool intact() const
    {
        struct stat st;
        return lstatOf(path, &st) && S_ISREG(st.st_mode) && st.st_mtim.tv_sec == SourceMtime.tv_sec
            && st.st_mtim.tv_nsec == SourceMtime.tv_nsec && readFile(path) == bytes;
    }
};

// A picture with the tags and rating of desktop tools and an ACL.
bool makeTaggedPicture(SourceFile *source, const QString &path, const QByteArray &bytes)
{
    // The attributes can follow make() because setting them changes a file's status time but not
    // its modification time, and intact() still holds. On Linux an access ACL and the mode bits
    // are tied together, so TestAcl has to agree with the 0640 given here.
    return source->make(path, bytes, 0640) && setAttribute(path, "user.xdg.tags", "holiday,beach")
        && setAttribute(path, "user.baloo.rating", "8")
        && setAttribute(path, "system.posix_acl_access", TestAcl);
}

// The tags, the rating and the ACL of a file, in that order.
QList<QByteArray> tagsOf(const QString &path)
{
    return { attribute(path, "user.xdg.tags"), attribute(path, "user.baloo.rating"),
        attribute(path, "system.posix_acl_access") };
}
// Same order as the list built by tagsOf(), since the two are compared as a whole.
const QList<QByteArray> PictureTags { "holiday,beach", "8", TestAcl };

// A copy by every route, a move to another file system by every route a move
// takes, and a move within one file system.
void addOperationRows()
{
    // The route column has to be added first, as the route is the first value each row streams.
    addRouteColumns();
    QTest::addColumn<QString>("operation"); // "copy", "move" (another file system), "rename" (same one)
    for (Route route : AllRoutes)
        QTest::addRow("copy, %s", routeName(route)) << int(route) << "copy";
    for (Route route : { Route::Unnamed, Route::Hidden, Route::HiddenLink, Route::Claim, Route::ReadWrite })
        QTest::addRow("move, %s", routeName(route)) << int(route) << "move";
    // A rename makes no copy, so the route here only fills the column.
    // copyAndMoveKeepExtendedAttributes() does not ask for it in this row.
    QTest::newRow("move in one file system") << int(Route::Unnamed) << "rename";
}

// An injector that, before passing on the n-th call of one kind, puts a file
// of someone else's under the destination name: the name is taken between
// the early check and the step that publishes the copy.
class IntruderInjector : public CountingFaultInjector
{
public:
    IntruderInjector(QString path, Call when, int skip, QByteArray content = "intruder")
        : mPath(std::move(path))
        , mContent(std::move(content))
        , mWhen(when)
        , mSkip(skip)
    { }
    int errorFor(Call call) override
    {
        if (call == mWhen && !mDone && mSkip-- == 0) {
            mDone = true;
            QFile::remove(mPath);
            writeFile(mPath, mContent);
        }
        return CountingFaultInjector::errorFor(call);
    }
    bool intruded() const { return mDone; }

private:
    QString mPath;
    QByteArray mContent;
    Call mWhen;
    int mSkip;
    bool mDone = false;
};

// An injector that lists a folder at the first call of one kind: the names
// there while an operation is under way.
class FolderWatcher : public CountingFaultInjector
{
public:
    FolderWatcher(QString folder, Call when)
        : mFolder(std::move(folder))
        , mWhen(when)
    { }
    // The listing is made before the call is passed on, so it shows the folder as it was just
    // ahead of that step. Later calls of the same kind do not overwrite it.
    int errorFor(Call call) override
    {
        if (call == mWhen && !mLooked) {
            mLooked = true;
            seen = allEntries(mFolder);
        }
        return CountingFaultInjector::errorFor(call);
    }

    // Stays empty when no call of the watched kind was made.
    QStringList seen;

private:
    QString mFolder;
    Call mWhen;
    bool mLooked = false;
};

} // namespace

class TestFileServices : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot;
    // Counts up over all tests and data rows and is not reset, so two folders asked for under one
    // name still differ, and files left by one row cannot disturb another.
    int mCase = 0;

    // A fresh folder for each test.
    QString freshFolder(const QString &name = QStringLiteral("case"))
    {
        const QString path = mRoot.filePath(name + QString::number(++mCase));
        QDir().mkpath(path);
        return path;
    }

private slots:
    // Qt Test calls this slot before the others and runs none of them if it fails, so the rest can
    // rely on mRoot.
    void initTestCase() { QVERIFY(mRoot.isValid()); }

    void copyKeepsBytesTimesAndPermissions_data()
    {
        addRouteColumns();
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("mode");
        // The set covers a file with nothing to transfer, one whose 1048579 bytes end 3 bytes past
        // a MiB, and a read-only mode: a 0444 copy must still receive its bytes and times.
        const struct
        {
            const char *name;
            qint64 size;
            int mode;
        } files[] = {
            { "empty 0644", 0, 0644 },
            { "small 0600", 1234, 0600 },
            { "1 MiB and 3 bytes, read-only 0444", (1 << 20) + 3, 0444 },
            { "3 MiB 0755", 3 << 20, 0755 },
        };
        for (Route route : AllRoutes) {
            for (const auto &file : files)
                QTest::addRow("%s, %s", routeName(route), file.name) << int(route) << file.size << file.mode;
        }
    }
    void copyKeepsBytesTimesAndPermissions()
    {
        QFETCH(int, route);
        QFETCH(qint64, size);
        QFETCH(int, mode);
        const QString from = freshFolder(QStringLiteral("from"));
        const QString to = freshFolder(QStringLiteral("to"));
        SourceFile source;
        QVERIFY(source.make(from + "/pic.jpg", randomBytes(size, 7), mode_t(mode)));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        forceRoute(injector, Route(route));
        files.setFaultInjector(&injector);
        const FileOutcome outcome = files.copyFile(source.path, to + "/pic.jpg");
        QCOMPARE(outcome.result, FileResult::Done);
        QVERIFY(outcome.ok());
        // A copy that quietly went another way would satisfy the checks below and leave this route
        // untested.
        QVERIFY2(tookRoute(injector, Route(route)), "the copy did not take the route it was forced onto");

        struct stat st;
        QVERIFY(lstatOf(to + "/pic.jpg", &st));
        QVERIFY(S_ISREG(st.st_mode));
        // The mask 07777 keeps the permission, set-id and sticky bits and drops the file type.
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(qint64(st.st_mtim.tv_sec), qint64(SourceMtime.tv_sec));
        QCOMPARE(qint64(st.st_mtim.tv_nsec), qint64(SourceMtime.tv_nsec));
        // The copy must carry the access time from before it was made. On a mount with relatime,
        // reading a file whose access time is older than its modification time, as here, renews
        // it.
        QCOMPARE(qint64(st.st_atim.tv_sec), qint64(SourceAtime.tv_sec));
        QCOMPARE(qint64(st.st_atim.tv_nsec), qint64(SourceAtime.tv_nsec));
        QCOMPARE(qint64(st.st_size), size);
        QVERIFY(readFile(to + "/pic.jpg") == source.bytes);
        // One entry and no more: a temporary file left behind would be listed as well.
        QCOMPARE(allEntries(to), QStringList { QStringLiteral("pic.jpg") });
        QVERIFY(source.intact());
    }

    // Copying follows the link, so the target holds the picture and not another link. The check
    // goes through lstat, which would reveal a link; stat would report the picture behind it.
    void copyOfSymlinkCopiesThePicture()
    {
        const QString from = freshFolder();
        const QString to = freshFolder();
        SourceFile source;
        QVERIFY(source.make(from + "/real.jpg", randomBytes(5000, 3)));
        QVERIFY(makeSymlink(from + "/real.jpg", from + "/link.jpg"));
        FileServices files(TestTemporaryPrefix);
        QCOMPARE(files.copyFile(from + "/link.jpg", to + "/link.jpg").result, FileResult::Done);
        struct stat st;
        QVERIFY(lstatOf(to + "/link.jpg", &st));
        QVERIFY(S_ISREG(st.st_mode));
        QVERIFY(readFile(to + "/link.jpg") == source.bytes);
    }

    void copyRefusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("folder") << "folder" << EISDIR;
        QTest::newRow("fifo (must not block)") << "fifo" << EINVAL;
        QTest::newRow("missing") << "missing" << ENOENT;
        // The source link is followed, so the error is that of its missing target.
        QTest::newRow("dangling symlink") << "dangling" << ENOENT;
    }
    void copyRefusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        const QString from = freshFolder();
        const QString to = freshFolder();
        const QString source = from + "/thing";
        // "missing" matches no branch and leaves the path without an entry.
        if (kind == "folder")
            QVERIFY(QDir().mkdir(source));
        else if (kind == "fifo")
            QVERIFY(makeFifo(source));
        else if (kind == "dangling")
            QVERIFY(makeSymlink(from + "/nowhere", source));
        FileServices files(TestTemporaryPrefix);
        const FileOutcome outcome = files.copyFile(source, to + "/thing");
        QCOMPARE(outcome.result, FileResult::Failed);
        QCOMPARE(outcome.errorText, sysText(error));
        // Not even an empty file may appear in the target folder when the source is refused.
        QCOMPARE(allEntries(to), QStringList());
    }

    // The folder sub exists, so all three paths denote a folder: sub itself in the first two and
    // its parent in the third. The answer is EINVAL and not TargetExists, because none of them
    // gives a name for the new file.
    void destinationMustNameAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("trailing slash") << "sub/";
        QTest::newRow("dot") << "sub/.";
        QTest::newRow("dot dot") << "sub/..";
    }
    void destinationMustNameAFile()
    {
        QFETCH(QString, name);
        const QString from = freshFolder();
        const QString to = freshFolder();
        QVERIFY(QDir().mkdir(to + "/sub"));
        SourceFile source;
        QVERIFY(source.make(from + "/pic.jpg", "picture"));
        FileServices files(TestTemporaryPrefix);
        // The first round copies and the second moves. One source serves both, since a refused
        // operation must leave it as it was.
        for (int move = 0; move < 2; ++move) {
            const FileOutcome outcome = move ? files.moveFile(source.path, to + "/" + name)
                                             : files.copyFile(source.path, to + "/" + name);
            QCOMPARE(outcome.result, FileResult::Failed);
            QCOMPARE(outcome.errorText, sysText(EINVAL));
        }
        QVERIFY(source.intact());
        QCOMPARE(allEntries(to), QStringList { QStringLiteral("sub") });
        QCOMPARE(allEntries(to + "/sub"), QStringList());
    }

    void copyAndMoveRefuseATakenName_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("kind");
        for (const char *kind :
            { "file", "folder", "symlink", "dangling symlink", "symlink to folder", "fifo" }) {
            QTest::addRow("copy onto %s", kind) << false << QString::fromLatin1(kind);
            QTest::addRow("move onto %s", kind) << true << QString::fromLatin1(kind);
        }
    }
    void copyAndMoveRefuseATakenName()
    {
        QFETCH(bool, move);
        QFETCH(QString, kind);
        const QString from = freshFolder();
        const QString to = freshFolder();
        const QString elsewhere = freshFolder();
        SourceFile source;
        QVERIFY(source.make(from + "/pic.jpg", randomBytes(20000, 11)));
        const QString dest = to + "/pic.jpg";
        if (kind == "file") {
            QVERIFY(writeFile(dest, "the picture that was there first"));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(dest));
        } else if (kind == "symlink") {
            QVERIFY(writeFile(elsewhere + "/other.jpg", "other"));
            QVERIFY(makeSymlink(elsewhere + "/other.jpg", dest));
        } else if (kind == "dangling symlink") {
            // The link points to nothing, but its own name is taken. An existence check that
            // follows links would see the name as free.
            QVERIFY(makeSymlink(elsewhere + "/gone.jpg", dest));
        } else if (kind == "symlink to folder") {
            QVERIFY(makeSymlink(elsewhere, dest));
        } else if (kind == "fifo") {
            QVERIFY(makeFifo(dest));
        }
        // Kept for comparison: an entry that was deleted and made again would have the same name
        // but normally another inode.
        struct stat before;
        QVERIFY(lstatOf(dest, &before));
        const QStringList toBefore = allEntries(to);
        const QStringList elsewhereBefore = allEntries(elsewhere);

        FileServices files(TestTemporaryPrefix);
        // A real folder is not a file to fileExists(), while a link to a folder is. The copy or
        // move below must refuse both.
        QCOMPARE(files.fileExists(dest), kind != "folder");
        const FileOutcome outcome
            = move ? files.moveFile(source.path, dest) : files.copyFile(source.path, dest);
        QCOMPARE(outcome.result, FileResult::TargetExists);
        QVERIFY(!outcome.errorText.isEmpty());

        QVERIFY(source.intact());
        struct stat after;
        QVERIFY(lstatOf(dest, &after));
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(allEntries(to), toBefore);
        QCOMPARE(allEntries(elsewhere), elsewhereBefore); // nothing written through a link
        if (kind == "file")
            QCOMPARE(readFile(dest), QByteArray("the picture that was there first"));
        if (kind == "folder")
            QCOMPARE(allEntries(dest), QStringList()); // never written into
        if (kind == "symlink")
            QCOMPARE(readFile(elsewhere + "/other.jpg"), QByteArray("other"));
    }

    // The early check passed, then someone else's file took the name before
    // the copy was published: the publishing step itself refuses it.
    void publishingRefusesANameTakenMeanwhile_data()
    {
        addRouteColumns();
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("when");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QByteArray>("intruder"); // what the other file holds
        const QByteArray other = "intruder";
        QTest::newRow("unnamed: before linkat")
            << int(Route::Unnamed) << false << int(Call::Link) << 0 << other;
        QTest::newRow("hidden: before renameat2")
            << int(Route::Hidden) << false << int(Call::Rename) << 0 << other;
        QTest::newRow("hidden+link: before link")
            << int(Route::HiddenLink) << false << int(Call::Link) << 0 << other;
        QTest::newRow("claim: before the claim")
            << int(Route::Claim) << false << int(Call::Create) << 1 << other;
        // An empty file, as a crash leaves a claim, is no claim of this copy's.
        QTest::newRow("claim: an empty file before the claim")
            << int(Route::Claim) << false << int(Call::Create) << 1 << QByteArray("");
        // The claim's descriptor is the second one closed (after the temporary file's).
        QTest::newRow("claim: claim replaced before it is checked")
            << int(Route::Claim) << false << int(Call::Close) << 1 << other;
        QTest::newRow("claim: claim replaced by another empty file before it is checked")
            << int(Route::Claim) << false << int(Call::Close) << 1 << QByteArray("");
        QTest::newRow("move in one file system: before renameat2")
            << int(Route::Unnamed) << true << int(Call::Rename) << 0 << other;
    }
    void publishingRefusesANameTakenMeanwhile()
    {
        QFETCH(int, route);
        QFETCH(bool, move);
        QFETCH(int, when);
        QFETCH(int, skip);
        QFETCH(QByteArray, intruder);
        const QString from = freshFolder();
        const QString to = freshFolder();
        SourceFile source;
        QVERIFY(source.make(from + "/pic.jpg", randomBytes(70000, 5)));
        const QString dest = to + "/pic.jpg";

        IntruderInjector injector(dest, Call(when), skip, intruder);
        forceRoute(injector, Route(route));
        FileServices files(TestTemporaryPrefix);
        files.setFaultInjector(&injector);
        const FileOutcome outcome
            = move ? files.moveFile(source.path, dest) : files.copyFile(source.path, dest);
        QVERIFY(injector.intruded());
        QCOMPARE(outcome.result, FileResult::TargetExists);
        QVERIFY(QFile::exists(dest));
        QCOMPARE(readFile(dest), intruder);
        QCOMPARE(allEntries(to), QStringList { QStringLiteral("pic.jpg") });
        QVERIFY(source.intact());
    }

    // The hidden name a copy is written under begins with the prefix its
    // owner gave the file services.
    void hiddenNameHasTheGivenPrefix_data()
    {
        addRouteColumns();
        // These routes write the copy under a hidden name before it gets its final one, so there
        // is something for the watcher to see.
        for (Route route : { Route::Hidden, Route::HiddenLink, Route::Claim, Route::UnnamedNoLinks })
            QTest::addRow("%s", routeName(route)) << int(route);
    }
    void hiddenNameHasTheGivenPrefix()
    {
        QFETCH(int, route);
        const QString from = freshFolder();
        const QString to = freshFolder();
        SourceFile source;
        QVERIFY(source.make(from + "/pic.jpg", randomBytes(7000, 9)));

        FileServices files(QStringLiteral(".other-"));
        // Looks into the folder at the first rename. All four routes have to reach one, the link
        // and claim routes included, or the list would be empty and the size check below would
        // fail.
        FolderWatcher watcher(to, Call::Rename);
        forceRoute(watcher, Route(route));
        files.setFaultInjector(&watcher);
        QCOMPARE(files.copyFile(source.path, to + "/pic.jpg").result, FileResult::Done);
        QVERIFY(tookRoute(watcher, Route(route)));
        // One entry means that the hidden file is there and the final name is not yet, so nobody
        // can open a half-written picture under it.
        QCOMPARE(watcher.seen.size(), 1);
        // The whole name must match: the given prefix, at least one lowercase hex digit, then
        // ".part".
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.other-[0-9a-f]+\\.part$"))
                     .match(watcher.seen.first())
                     .hasMatch(),
            qPrintable(watcher.seen.first()));
        QCOMPARE(allEntries(to), QStringList { QStringLiteral("pic.jpg") });
    }

    // Also where RENAME_NOREPLACE is refused (FUSE, here through the seam):
    // the name is claimed and the file renamed over the claim, not copied.
    void moveWithinOneFileSystemIsARename_data()
    {
        QTest::addColumn<bool>("noReplace");
        QTest::newRow("RENAME_NOREPLACE") << false;
        QTest::newRow("no RENAME_NOREPLACE") << true;
    }
    void moveWithinOneFileSystemIsARename()
    {
        QFETCH(bool, noReplace);
        const QString from = freshFolder();
        const QString to = freshFolder();
        SourceFile source;
        QVERIFY(source.make(from + "/pic.jpg", randomBytes(100000, 9)));
        struct stat before;
        QVERIFY(lstatOf(source.path, &before));
        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        if (noReplace)
            injector.failNext(Call::Rename, EINVAL);
        files.setFaultInjector(&injector);
        QCOMPARE(files.moveFile(source.path, to + "/moved.jpg").result, FileResult::Done);
        struct stat after;
        QVERIFY(lstatOf(to + "/moved.jpg", &after));
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_dev, before.st_dev);
        QCOMPARE(injector.callCount(Call::Write) + injector.callCount(Call::CopyRange), 0);
        QCOMPARE(injector.callCount(Call::Create), noReplace ? 1 : 0);
        QVERIFY(!QFile::exists(source.path));
        QCOMPARE(allEntries(from), QStringList());
        QCOMPARE(allEntries(to), QStringList { QStringLiteral("moved.jpg") });
    }

    // A move within one exFAT volume (no RENAME_NOREPLACE) is a rename over
    // a claim of the name: no copy, and a name another program takes before
    // the claim is kept.
    void moveWithinExfat_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("a free name") << false;
        QTest::newRow("the name taken before the claim") << true;
    }
    void moveWithinExfat()
    {
        QFETCH(bool, taken);
        const QString base = freshFolder();
        LoopMount exfat(base, LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            QSKIP(qPrintable(exfat.error()));
        QVERIFY(QDir().mkpath(exfat.path() + "/from"));
        QVERIFY(QDir().mkpath(exfat.path() + "/to"));
        const QByteArray bytes = randomBytes(100000, 47);
        QVERIFY(writeFile(exfat.path() + "/from/pic.jpg", bytes));
        const QString dest = exfat.path() + "/to/pic.jpg";
        IntruderInjector injector(dest, taken ? Call::Create : Call::ReadFolder, taken ? 0 : 1000);
        FileServices files(TestTemporaryPrefix);
        files.setFaultInjector(&injector);
        const FileOutcome outcome = files.moveFile(exfat.path() + "/from/pic.jpg", dest);
        QCOMPARE(outcome.result, taken ? FileResult::TargetExists : FileResult::Done);
        QCOMPARE(injector.intruded(), taken);
        QCOMPARE(injector.callCount(Call::Write) + injector.callCount(Call::CopyRange), 0);
        QCOMPARE(readFile(dest), taken ? QByteArray("intruder") : bytes);
        QCOMPARE(allEntries(exfat.path() + "/from"), taken ? QStringList { "pic.jpg" } : QStringList());
        QCOMPARE(allEntries(exfat.path() + "/to"), QStringList { "pic.jpg" });
    }

    void moveOfSymlinkFilesThePicture()
    {
        const QString from = freshFolder();
        const QString to = freshFolder();
        SourceFile source;
        QVERIFY(source.make(from + "/real.jpg", "picture"));
        // The relative target is the point: renaming the link into the other folder would leave it
        // pointing to a real.jpg that does not exist there. The move has to file the picture
        // itself and then remove the link, while real.jpg stays.
        QVERIFY(makeSymlink(QStringLiteral("real.jpg"), from + "/link.jpg"));
        FileServices files(TestTemporaryPrefix);
        QCOMPARE(files.moveFile(from + "/link.jpg", to + "/link.jpg").result, FileResult::Done);
        struct stat st;
        QVERIFY(lstatOf(to + "/link.jpg", &st));
        QVERIFY(S_ISREG(st.st_mode));
        QVERIFY(!lstatOf(from + "/link.jpg", &st));
        QVERIFY(source.intact());
    }

    void moveAcrossFileSystems_data()
    {
        addRouteColumns();
        for (Route route :
            { Route::Unnamed, Route::Hidden, Route::HiddenLink, Route::Claim, Route::ReadWrite })
            QTest::addRow("%s", routeName(route)) << int(route);
    }
    void moveAcrossFileSystems()
    {
        QFETCH(int, route);
        const QString base = freshFolder();
        TmpfsMount one(base, 16 << 20, QStringLiteral("one"));
        TmpfsMount two(base, 16 << 20, QStringLiteral("two"));
        if (!one.isValid() || !two.isValid())
            VORNET_MISSING_FIXTURE(QStringLiteral("cannot mount tmpfs: %1%2").arg(one.error(), two.error()));
        SourceFile source;
        QVERIFY(source.make(one.path() + "/pic.jpg", randomBytes(3 << 20, 13), 0640));
        struct stat before;
        QVERIFY(lstatOf(source.path, &before));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        forceRoute(injector, Route(route), 1);
        files.setFaultInjector(&injector);
        const FileOutcome outcome = files.moveFile(source.path, two.path() + "/pic.jpg");
        QCOMPARE(outcome.result, FileResult::Done);
        QVERIFY(tookRoute(injector, Route(route)));

        struct stat after;
        QVERIFY(lstatOf(two.path() + "/pic.jpg", &after));
        QVERIFY(after.st_dev != before.st_dev);
        QCOMPARE(qint64(after.st_mtim.tv_sec), qint64(SourceMtime.tv_sec));
        QCOMPARE(qint64(after.st_mtim.tv_nsec), qint64(SourceMtime.tv_nsec));
        QCOMPARE(int(after.st_mode & 07777), 0640);
        QVERIFY(readFile(two.path() + "/pic.jpg") == source.bytes);
        QCOMPARE(allEntries(one.path()), QStringList());
        QCOMPARE(allEntries(two.path()), QStringList { QStringLiteral("pic.jpg") });
    }

    void fullDiskLeavesNothingBehind_data()
    {
        addRouteColumns();
        QTest::addColumn<bool>("move");
        for (Route route : { Route::Unnamed, Route::Hidden, Route::Claim, Route::ReadWrite }) {
            QTest::addRow("copy, %s", routeName(route)) << int(route) << false;
            QTest::addRow("move, %s", routeName(route)) << int(route) << true;
        }
    }
    void fullDiskLeavesNothingBehind()
    {
        QFETCH(int, route);
        QFETCH(bool, move);
        const QString base = freshFolder();
        const qint64 size = 256 * 1024;
        TmpfsMount small(base, size, QStringLiteral("small"));
        if (!small.isValid())
            VORNET_MISSING_FIXTURE(small.error());
        SourceFile source;
        QVERIFY(source.make(base + "/big.jpg", randomBytes(1 << 20, 17)));
        QVERIFY(writeFile(small.path() + "/already.jpg", "there before"));
        const QStringList before = allEntries(small.path());

        FileServices files(TestTemporaryPrefix);
        const qint64 freeBefore = files.freeSpace(small.path());
        CountingFaultInjector injector;
        forceRoute(injector, Route(route), move ? 1 : 0);
        files.setFaultInjector(&injector);
        const FileOutcome outcome = move ? files.moveFile(source.path, small.path() + "/big.jpg")
                                         : files.copyFile(source.path, small.path() + "/big.jpg");
        QCOMPARE(outcome.result, FileResult::Failed);
        QCOMPARE(outcome.errorText, sysText(ENOSPC));
        QCOMPARE(allEntries(small.path()), before);
        QCOMPARE(readFile(small.path() + "/already.jpg"), QByteArray("there before"));
        QVERIFY(source.intact());
        files.setFaultInjector(nullptr);
        QCOMPARE(files.freeSpace(small.path()), freeBefore); // the temporary file's blocks are given back
    }

    void readOnlySourceFolder()
    {
        const QString base = freshFolder();
        const QString folder = base + "/pictures";
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QDir().mkdir(base + "/out"));
        SourceFile original;
        QVERIFY(original.make(folder + "/pic.jpg", randomBytes(300000, 19)));
        ReadOnlyBindMount ro(folder, base, QStringLiteral("ro"));
        if (!ro.isValid())
            VORNET_MISSING_FIXTURE(ro.error());
        const QString stuck = ro.path() + "/pic.jpg";

        FileServices files(TestTemporaryPrefix);
        const FileOutcome deleted = files.deleteFile(stuck);
        QCOMPARE(deleted.result, FileResult::Failed);
        QCOMPARE(deleted.errorText, sysText(EROFS));
        QVERIFY(original.intact());

        const FileOutcome moved = files.moveFile(stuck, base + "/out/pic.jpg");
        QCOMPARE(moved.result, FileResult::SourceKept);
        QCOMPARE(moved.errorText, sysText(EROFS));
        QVERIFY(original.intact());
        QVERIFY(QFile::exists(stuck));
        struct stat st;
        QVERIFY(lstatOf(base + "/out/pic.jpg", &st));
        QCOMPARE(qint64(st.st_mtim.tv_nsec), qint64(SourceMtime.tv_nsec));
        QVERIFY(readFile(base + "/out/pic.jpg") == original.bytes);
        QCOMPARE(allEntries(base + "/out"), QStringList { QStringLiteral("pic.jpg") });
    }

    void injectedFailures_data()
    {
        addRouteColumns();
        QTest::addColumn<QString>("operation"); // "copy", "move" (to another file system), "delete"
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("after"); // calls of that kind let through first
        QTest::addColumn<bool>("cleanupFails");
        QTest::addColumn<int>("expected");
        const int failed = int(FileResult::Failed);
        const int kept = int(FileResult::SourceKept);
        const int r = int(Route::Unnamed);
        const int h = int(Route::Hidden);
        const int rw = int(Route::ReadWrite);
        // clang-format off
        QTest::newRow("copy: write ENOSPC")                   << rw << "copy" << int(Call::Write) << ENOSPC << 0 << false << failed;
        QTest::newRow("copy: write EIO, 2nd write")           << rw << "copy" << int(Call::Write) << EIO << 1 << false << failed;
        QTest::newRow("copy: read EIO")                       << rw << "copy" << int(Call::Read) << EIO << 0 << false << failed;
        QTest::newRow("copy: copy_file_range ENOSPC")         << r << "copy" << int(Call::CopyRange) << ENOSPC << 0 << false << failed;
        QTest::newRow("copy: fsync of the copy EIO")          << r << "copy" << int(Call::Sync) << EIO << 0 << false << failed;
        QTest::newRow("copy: fsync of the folder EIO")        << r << "copy" << int(Call::Sync) << EIO << 1 << false << failed;
        QTest::newRow("copy: fchmod EIO")                     << r << "copy" << int(Call::Chmod) << EIO << 0 << false << failed;
        QTest::newRow("copy: futimens EIO")                   << r << "copy" << int(Call::SetTimes) << EIO << 0 << false << failed;
        QTest::newRow("copy: linkat ENOSPC")                  << r << "copy" << int(Call::Link) << ENOSPC << 0 << false << failed;
        QTest::newRow("copy: O_TMPFILE EACCES")               << r << "copy" << int(Call::OpenTmpFile) << EACCES << 0 << false << failed;
        QTest::newRow("hidden: write ENOSPC")                 << int(Route::Hidden) << "copy" << int(Call::Write) << ENOSPC << 0 << false << failed;
        QTest::newRow("hidden: fsync EIO")                    << h << "copy" << int(Call::Sync) << EIO << 0 << false << failed;
        QTest::newRow("hidden: fsync EIO, cleanup unlink fails") << h << "copy" << int(Call::Sync) << EIO << 0 << true << failed;
        // The first close is that of the folder looked through for leftovers.
        QTest::newRow("hidden: close EIO")                    << h << "copy" << int(Call::Close) << EIO << 1 << false << failed;
        QTest::newRow("hidden: rename EIO")                   << h << "copy" << int(Call::Rename) << EIO << 0 << false << failed;
        QTest::newRow("hidden: fsync of the folder EIO")      << h << "copy" << int(Call::Sync) << EIO << 1 << false << failed;
        QTest::newRow("hidden: folder fsync EIO, cleanup fails") << h << "copy" << int(Call::Sync) << EIO << 1 << true << failed;
        QTest::newRow("move: write ENOSPC")                   << rw << "move" << int(Call::Write) << ENOSPC << 0 << false << failed;
        QTest::newRow("move: fsync EIO")                      << r << "move" << int(Call::Sync) << EIO << 0 << false << failed;
        QTest::newRow("move: fsync of the folder EIO")        << r << "move" << int(Call::Sync) << EIO << 1 << false << failed;
        QTest::newRow("move: unlink of the source EIO")       << r << "move" << int(Call::Unlink) << EIO << 0 << false << kept;
        QTest::newRow("move: unlink of the source EBUSY")     << h << "move" << int(Call::Unlink) << EBUSY << 0 << false << kept;
        QTest::newRow("delete: unlink EIO")                   << r << "delete" << int(Call::Unlink) << EIO << 0 << false << failed;
        // clang-format on
    }
    void injectedFailures()
    {
        QFETCH(int, route);
        QFETCH(QString, operation);
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(int, after);
        QFETCH(bool, cleanupFails);
        QFETCH(int, expected);
        const QString base = freshFolder();
        TmpfsMount target(base, 32 << 20, QStringLiteral("target"));
        if (!target.isValid())
            VORNET_MISSING_FIXTURE(target.error());
        SourceFile source;
        QVERIFY(source.make(base + "/pic.jpg", randomBytes((2 << 20) + 99, 23)));
        const QString dest = target.path() + "/pic.jpg";

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        forceRoute(injector, Route(route), operation == "move" ? 1 : 0);
        injector.failNext(Call(call), error, 1, after);
        if (cleanupFails)
            injector.failNext(Call::Unlink, EIO, 1);
        files.setFaultInjector(&injector);
        FileOutcome outcome { FileResult::Done, {} };
        if (operation == "copy")
            outcome = files.copyFile(source.path, dest);
        else if (operation == "move")
            outcome = files.moveFile(source.path, dest);
        else
            outcome = files.deleteFile(source.path);
        QCOMPARE(int(outcome.result), expected);
        QCOMPARE(outcome.errorText, sysText(error));
        if (cleanupFails)
            QVERIFY(injector.callCount(Call::Unlink) >= 2);

        QVERIFY(source.intact());
        if (FileResult(expected) == FileResult::SourceKept) {
            QCOMPARE(allEntries(target.path()), QStringList { QStringLiteral("pic.jpg") });
            QVERIFY(readFile(dest) == source.bytes);
        } else {
            QCOMPARE(allEntries(target.path()), QStringList());
        }
    }

    // Without /proc the unnamed copy is linked by its descriptor
    // (AT_EMPTY_PATH): the error of that link is the reason given, and one
    // that says there are no hard links here starts over with a hidden name.
    void unnamedLinkWithoutProcSaysWhy_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("expected");
        const int failed = int(FileResult::Failed);
        QTest::newRow("no space") << ENOSPC << failed;
        QTest::newRow("quota") << EDQUOT << failed;
        QTest::newRow("no CAP_DAC_READ_SEARCH") << ENOENT << failed;
        QTest::newRow("no hard links: a hidden name instead") << EPERM << int(FileResult::Done);
    }
    void unnamedLinkWithoutProcSaysWhy()
    {
        QFETCH(int, error);
        QFETCH(int, expected);
        const QString base = freshFolder();
        TmpfsMount target(base, 16 << 20, QStringLiteral("target"));
        if (!target.isValid())
            QSKIP(qPrintable(target.error()));
        SourceFile source;
        QVERIFY(source.make(base + "/pic.jpg", randomBytes(200000, 43)));
        const QString dest = target.path() + "/pic.jpg";

        // The first link goes through /proc/self/fd, which is not there.
        struct NoProc : CountingFaultInjector
        {
            int second = 0;
            int errorFor(Call call) override
            {
                const int planned = CountingFaultInjector::errorFor(call);
                if (call != Call::Link)
                    return planned;
                const int links = callCount(Call::Link);
                return links == 1 ? ENOENT : links == 2 ? second : planned;
            }
        } injector;
        injector.second = error;
        FileServices files(TestTemporaryPrefix);
        files.setFaultInjector(&injector);
        const FileOutcome outcome = files.copyFile(source.path, dest);
        files.setFaultInjector(nullptr);

        QCOMPARE(int(outcome.result), expected);
        QVERIFY(source.intact());
        if (FileResult(expected) == FileResult::Done) {
            QVERIFY(readFile(dest) == source.bytes);
            QCOMPARE(allEntries(target.path()), QStringList { QStringLiteral("pic.jpg") });
        } else {
            QCOMPARE(outcome.errorText, sysText(error));
            QCOMPARE(allEntries(target.path()), QStringList());
        }
    }

    // Each call of an operation fails in turn, once, until the operation runs
    // through without reaching the failing call: whatever failed, either the
    // copy is complete under its name or nothing is there, and the source is
    // gone only after a complete move.
    void failEachCallInTurn_data() { addOperationRows(); }
    void failEachCallInTurn()
    {
        QFETCH(int, route);
        QFETCH(QString, operation);
        const QString base = freshFolder();
        TmpfsMount target(base, 16 << 20, QStringLiteral("target"));
        if (!target.isValid())
            VORNET_MISSING_FIXTURE(target.error());
        const QString toFolder = operation == "rename" ? base + "/same" : target.path();
        QVERIFY(QDir().mkpath(toFolder));
        const QString dest = toFolder + "/pic.jpg";
        const QByteArray bytes = randomBytes(300000, 29);

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        files.setFaultInjector(&injector);
        int failedRuns = 0;
        int doneRuns = 0;
        for (int n = 1;; ++n) {
            QVERIFY2(n < 1000, "the operation never ran through");
            SourceFile source;
            QVERIFY(source.make(base + "/pic.jpg", bytes, 0640));
            injector.reset();
            forceRoute(injector, Route(route), operation == "copy" ? 0 : 1);
            injector.failCallNumber(n, EIO);
            const FileOutcome outcome
                = operation == "copy" ? files.copyFile(source.path, dest) : files.moveFile(source.path, dest);
            const bool reached = injector.callCount() >= n;
            const QByteArray context = QStringLiteral("call %1 (%2): %3")
                                           .arg(n)
                                           .arg(reached ? callName(injector.calls().at(n - 1)) : "-")
                                           .arg(resultName(outcome.result))
                                           .toUtf8();
            switch (outcome.result) {
            case FileResult::Done: {
                ++doneRuns;
                struct stat st;
                QVERIFY2(lstatOf(dest, &st), context);
                QVERIFY2(st.st_mtim.tv_nsec == SourceMtime.tv_nsec, context);
                QVERIFY2(int(st.st_mode & 0777) == 0640, context);
                QVERIFY2(readFile(dest) == bytes, context);
                if (operation == "copy")
                    QVERIFY2(source.intact(), context);
                else
                    QVERIFY2(!QFile::exists(source.path), context);
                break;
            }
            case FileResult::SourceKept:
                QVERIFY2(operation != "copy", context);
                QVERIFY2(readFile(dest) == bytes, context);
                QVERIFY2(source.intact(), context);
                break;
            case FileResult::Failed:
                ++failedRuns;
                QVERIFY2(!outcome.errorText.isEmpty(), context);
                QVERIFY2(!QFile::exists(dest), context);
                QVERIFY2(source.intact(), context);
                break;
            // A failure never passes for another program's change.
            case FileResult::SourceChanged:
            case FileResult::TargetExists:
            case FileResult::ReplaceRefused:
                QFAIL(context.constData());
            }
            QCOMPARE(allEntries(toFolder),
                QFile::exists(dest) ? QStringList { QStringLiteral("pic.jpg") } : QStringList());
            QFile::remove(dest);
            if (!reached)
                break;
        }
        QVERIFY(failedRuns > 0);
        QVERIFY(doneRuns > 0);
    }

    void deleteFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error"); // 0: deleted
        QTest::newRow("file") << "file" << 0;
        QTest::newRow("symlink: the link goes, the picture stays") << "symlink" << 0;
        QTest::newRow("dangling symlink") << "dangling" << 0;
        // unlink() on Linux answers EISDIR for a folder. The folder here is empty and still must
        // not be removed.
        QTest::newRow("folder") << "folder" << EISDIR;
        QTest::newRow("missing") << "missing" << ENOENT;
    }
    void deleteFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        const QString folder = freshFolder();
        const QString other = freshFolder();
        const QString path = folder + "/pic.jpg";
        QVERIFY(writeFile(other + "/real.jpg", "real"));
        if (kind == "file")
            QVERIFY(writeFile(path, "picture"));
        else if (kind == "symlink")
            QVERIFY(makeSymlink(other + "/real.jpg", path));
        else if (kind == "dangling")
            QVERIFY(makeSymlink(other + "/gone.jpg", path));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        FileServices files(TestTemporaryPrefix);
        const FileOutcome outcome = files.deleteFile(path);
        if (error == 0) {
            QCOMPARE(outcome.result, FileResult::Done);
            QVERIFY(outcome.errorText.isEmpty());
            QCOMPARE(allEntries(folder), QStringList());
        } else {
            QCOMPARE(outcome.result, FileResult::Failed);
            QCOMPARE(outcome.errorText, sysText(error));
        }
        // Checked in all rows, and decisive for "symlink": deleting through the link would have
        // taken this picture.
        QCOMPARE(readFile(other + "/real.jpg"), QByteArray("real"));
    }

    // The two questions are independent. A link to a folder answers yes to both, a missing path no
    // to both, so neither result can be derived from the other.
    void existence_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("directory");
        QTest::newRow("file") << "file" << true << false;
        QTest::newRow("folder") << "folder" << false << true;
        QTest::newRow("symlink to file") << "symlink" << true << false;
        // A dangling link occupies its name, so it counts as a file here. This agrees with
        // copyAndMoveRefuseATakenName(), where such a name is refused as a destination.
        QTest::newRow("dangling symlink") << "dangling" << true << false;
        QTest::newRow("symlink to folder: a taken name, and a folder to enter") << "dirlink" << true << true;
        QTest::newRow("fifo") << "fifo" << true << false;
        QTest::newRow("missing") << "missing" << false << false;
    }
    void existence()
    {
        QFETCH(QString, kind);
        QFETCH(bool, file);
        QFETCH(bool, directory);
        const QString folder = freshFolder();
        const QString path = folder + "/thing";
        QVERIFY(writeFile(folder + "/real", "x"));
        if (kind == "file")
            QVERIFY(writeFile(path, "x"));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "symlink")
            QVERIFY(makeSymlink(folder + "/real", path));
        else if (kind == "dangling")
            QVERIFY(makeSymlink(folder + "/gone", path));
        else if (kind == "dirlink")
            QVERIFY(makeSymlink(folder, path));
        else if (kind == "fifo")
            QVERIFY(makeFifo(path));
        FileServices files(TestTemporaryPrefix);
        QCOMPARE(files.fileExists(path), file);
        QCOMPARE(files.directoryExists(path), directory);
    }

    void sameDirectory_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("itself") << "Pics"
                                << "Pics" << true;
        QTest::newRow("one trailing slash") << "Pics/"
                                            << "Pics" << true;
        QTest::newRow("symlink to the folder") << "link"
                                               << "Pics" << true;
        QTest::newRow("a path through ..") << "Pics/sub/.."
                                           << "Pics" << true;
        // Pics and pics both exist below base as two folders, so they must be told apart although
        // the names differ only in case. This row needs a case-sensitive file system under the
        // temporary folder.
        QTest::newRow("letter case, both exist (case-sensitive)") << "Pics"
                                                                  << "pics" << false;
        // PICS does not exist, so there is no second folder to look up. The paths are then
        // compared as text, ignoring case.
        QTest::newRow("letter case, one missing: text compare") << "Pics"
                                                                << "PICS" << true;
        // The text comparison also has to ignore the trailing slash.
        QTest::newRow("both missing, case and slash") << "missing"
                                                      << "MISSING/" << true;
        QTest::newRow("both missing, different") << "missing"
                                                 << "other" << false;
        QTest::newRow("two folders") << "Pics"
                                     << "Pics/sub" << false;
        QTest::newRow("a file and its folder") << "Pics/file"
                                               << "Pics" << false;
    }
    void sameDirectory()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const QString base = freshFolder();
        QVERIFY(QDir().mkpath(base + "/Pics/sub"));
        QVERIFY(QDir().mkpath(base + "/pics"));
        QVERIFY(writeFile(base + "/Pics/file", "x"));
        QVERIFY(makeSymlink(base + "/Pics", base + "/link"));
        FileServices files(TestTemporaryPrefix);
        // Asked in both orders, so that in the rows with one missing path it is once the first
        // argument and once the second.
        QCOMPARE(files.sameDirectory(base + "/" + a, base + "/" + b), same);
        QCOMPARE(files.sameDirectory(base + "/" + b, base + "/" + a), same);
    }

    void sameDirectoryAtTheRoot()
    {
        FileServices files(TestTemporaryPrefix);
        QVERIFY(files.sameDirectory(QStringLiteral("/"), QStringLiteral("/")));
        // The path resolves to the root again. The root is an edge case because dropping the
        // trailing slash from "/", as other paths allow, would leave no path at all.
        QVERIFY(files.sameDirectory(QStringLiteral("/"), QStringLiteral("/tmp/..")));
    }

    void freeSpaceOfAKnownVolume()
    {
        const QString base = freshFolder();
        const qint64 size = 1 << 20;
        TmpfsMount volume(base, size, QStringLiteral("volume"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        FileServices files(TestTemporaryPrefix);
        QCOMPARE(files.freeSpace(volume.path()), size);
        QVERIFY(writeFile(volume.path() + "/block", QByteArray(64 * 1024, 'x')));
        QCOMPARE(files.freeSpace(volume.path()), size - 64 * 1024);
        QCOMPARE(files.freeSpace(volume.path() + "/block"), size - 64 * 1024);
        QCOMPARE(files.freeSpace(base + "/does/not/exist"), qint64(-1));
        QVERIFY(files.freeSpace(QStringLiteral("/")) > 0);
    }

    void namesWithColonAndSpaces()
    {
        const QString from = freshFolder();
        // freshFolder() appends its number, so the last space of this text ends up inside the
        // folder name, ahead of the digits.
        const QString to = freshFolder(QStringLiteral("to: a folder "));
        // Colon, double space and parentheses are ordinary characters in a Linux file name. The
        // text before the colon must not be read as a drive, nor the spaces trimmed or merged.
        const QString name = QStringLiteral("C: holiday pic  (1).jpg");
        SourceFile source;
        QVERIFY(source.make(from + "/" + name, "picture"));
        FileServices files(TestTemporaryPrefix);
        QVERIFY(files.fileExists(source.path));
        QCOMPARE(files.copyFile(source.path, to + "/" + name).result, FileResult::Done);
        QCOMPARE(allEntries(to), QStringList { name });
        QCOMPARE(files.moveFile(source.path, to + "/" + name + " moved").result, FileResult::Done);
        QCOMPARE(allEntries(to), (QStringList { name, name + " moved" }));
        QCOMPARE(files.deleteFile(to + "/" + name).result, FileResult::Done);
        QCOMPARE(allEntries(to), QStringList { name + " moved" });
    }

    void veryLongPathsAreUsedWhole()
    {
        QString from = freshFolder();
        QString to = freshFolder();
        // Five levels of 60 letters and a slash add 305 characters to each path, so it passes 255
        // as a whole while each single name stays below that limit. The letters run from a to e
        // and from v to z, so no two levels are alike.
        for (int level = 0; level < 5; ++level) {
            from += "/" + QString(60, QChar(u'a' + level));
            to += "/" + QString(60, QChar(u'v' + level));
        }
        QVERIFY(QDir().mkpath(from));
        QVERIFY(QDir().mkpath(to));
        const QString name = QString(200, u'p') + ".jpg";
        SourceFile source;
        QVERIFY(source.make(from + "/" + name, randomBytes(4096, 31)));
        // Confirms the premise, so that the test does not lose its meaning if the names above are
        // shortened.
        QVERIFY(source.path.size() > 255);
        FileServices files(TestTemporaryPrefix);
        QVERIFY(files.fileExists(source.path));
        QVERIFY(files.directoryExists(to));
        QCOMPARE(files.copyFile(source.path, to + "/" + name).result, FileResult::Done);
        QCOMPARE(allEntries(to), QStringList { name });
        QVERIFY(readFile(to + "/" + name) == source.bytes);
        QCOMPARE(files.moveFile(source.path, to + "/x" + name).result, FileResult::Done);
        QCOMPARE(allEntries(from), QStringList());
        // The order of this expected list matters: the name starting with p comes before the one
        // starting with x.
        QCOMPARE(allEntries(to), (QStringList { name, "x" + name }));
        QCOMPARE(files.deleteFile(to + "/" + name).result, FileResult::Done);
        QCOMPARE(allEntries(to), QStringList { "x" + name });
        // A name longer than a file system allows is an error, never shortened.
        const FileOutcome tooLong = files.copyFile(to + "/x" + name, to + "/" + QString(300, u'n'));
        QCOMPARE(tooLong.result, FileResult::Failed);
        QCOMPARE(tooLong.errorText, sysText(ENAMETOOLONG));
        QCOMPARE(allEntries(to), QStringList { "x" + name });
    }

    // The claim route on a real FAT file system, where one can be made here.
    void copyAndMoveOntoVfat()
    {
        // A kernel without FAT cannot be given it by any right of the test.
        if (!LoopMount::kernelHasDriver(QStringLiteral("vfat")))
            QSKIP("this kernel has no FAT driver; the claim route is covered on exFAT and through the seam");
        const QString base = freshFolder();
        LoopMount fat(base,
            LoopMount::kernel(QStringLiteral("mkfs.vfat"), { QStringLiteral("-n"), QStringLiteral("VORNET") },
                QStringLiteral("dosfstools")),
            16 << 20, QStringLiteral("mnt"));
        if (!fat.isValid())
            VORNET_MISSING_FIXTURE(
                fat.error() + QStringLiteral("; the claim route is covered through the seam"));
        const QString mountPoint = fat.path();

        SourceFile source;
        QVERIFY(source.make(base + "/pic.jpg", randomBytes(500000, 37)));
        FileServices files(TestTemporaryPrefix);
        QCOMPARE(files.copyFile(source.path, mountPoint + "/pic.jpg").result, FileResult::Done);
        QVERIFY(readFile(mountPoint + "/pic.jpg") == source.bytes);
        struct stat st;
        QVERIFY(lstatOf(mountPoint + "/pic.jpg", &st));
        QVERIFY(
            qAbs(qint64(st.st_mtim.tv_sec) - qint64(SourceMtime.tv_sec)) <= 2); // FAT keeps 2-second times
        QCOMPARE(files.copyFile(source.path, mountPoint + "/pic.jpg").result, FileResult::TargetExists);
        QCOMPARE(files.moveFile(source.path, mountPoint + "/pic.jpg").result, FileResult::TargetExists);
        QCOMPARE(files.moveFile(source.path, mountPoint + "/moved.jpg").result, FileResult::Done);
        QVERIFY(!QFile::exists(source.path));
        QCOMPARE(
            allEntries(mountPoint), (QStringList { QStringLiteral("moved.jpg"), QStringLiteral("pic.jpg") }));
    }

    // The reflink route on a real btrfs, where one can be made here.
    void copyOnAReflinkFileSystem()
    {
        const QString base = freshFolder();
        LoopMount btrfs(base,
            LoopMount::kernel(
                QStringLiteral("mkfs.btrfs"), { QStringLiteral("-q") }, QStringLiteral("btrfs-progs")),
            128 << 20, QStringLiteral("mnt"));
        if (!btrfs.isValid())
            VORNET_MISSING_FIXTURE(btrfs.error());
        const QString folder = btrfs.path();
        QVERIFY(QDir().mkdir(folder + "/out"));
        SourceFile source;
        QVERIFY(source.make(folder + "/pic.jpg", randomBytes(3 << 20, 41), 0604));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        files.setFaultInjector(&injector);
        QCOMPARE(files.copyFile(source.path, folder + "/out/pic.jpg").result, FileResult::Done);
        QCOMPARE(injector.callCount(Call::Clone), 1);
        QCOMPARE(injector.callCount(Call::CopyRange) + injector.callCount(Call::Write), 0);
        struct stat st;
        QVERIFY(lstatOf(folder + "/out/pic.jpg", &st));
        QCOMPARE(qint64(st.st_mtim.tv_nsec), qint64(SourceMtime.tv_nsec));
        QCOMPARE(int(st.st_mode & 07777), 0604);
        QVERIFY(readFile(folder + "/out/pic.jpg") == source.bytes);

        // A failing fsync after a reflink leaves nothing either.
        injector.reset();
        injector.failNext(Call::Sync, EIO);
        const FileOutcome outcome = files.copyFile(source.path, folder + "/out/again.jpg");
        QCOMPARE(outcome.result, FileResult::Failed);
        QCOMPARE(outcome.errorText, sysText(EIO));
        QCOMPARE(allEntries(folder + "/out"), QStringList { QStringLiteral("pic.jpg") });
        QVERIFY(source.intact());
    }

    // The tags and ratings of desktop tools and the ACL go with the picture,
    // by whichever route the copy is made; a move in one file system renames.
    void copyAndMoveKeepExtendedAttributes_data() { addOperationRows(); }
    void copyAndMoveKeepExtendedAttributes()
    {
        QFETCH(int, route);
        QFETCH(QString, operation);
        const QString base = freshFolder();
        AttributeMount one(base, QStringLiteral("one"));
        if (!one.isValid())
            VORNET_MISSING_FIXTURE(one.error());
        AttributeMount two(base, QStringLiteral("two"));
        if (!two.isValid())
            VORNET_MISSING_FIXTURE(two.error());
        const QString toFolder = operation == "rename" ? one.path() + "/filed" : two.path();
        QVERIFY(QDir().mkpath(toFolder));
        const QString dest = toFolder + "/pic.jpg";
        SourceFile source;
        QVERIFY(makeTaggedPicture(&source, one.path() + "/pic.jpg", randomBytes(200000, 41)));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        forceRoute(injector, Route(route), operation == "copy" ? 0 : 1);
        files.setFaultInjector(&injector);
        const FileOutcome outcome
            = operation == "copy" ? files.copyFile(source.path, dest) : files.moveFile(source.path, dest);
        QCOMPARE(outcome.result, FileResult::Done);
        QVERIFY(!outcome.attributesLost);
        if (operation == "rename")
            QCOMPARE(injector.callCount(Call::SetXattr), 0);
        else
            QVERIFY(tookRoute(injector, Route(route)));

        QCOMPARE(tagsOf(dest), PictureTags);
        struct stat st;
        QVERIFY(lstatOf(dest, &st));
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QCOMPARE(qint64(st.st_mtim.tv_nsec), qint64(SourceMtime.tv_nsec));
        QVERIFY(readFile(dest) == source.bytes);
        QCOMPARE(allEntries(toFolder), QStringList { QStringLiteral("pic.jpg") });
        if (operation == "copy") {
            QVERIFY(source.intact());
            QCOMPARE(tagsOf(source.path), PictureTags);
        } else {
            QVERIFY(!QFile::exists(source.path));
        }
    }

    // A drive that cannot hold extended attributes (exFAT) takes the picture
    // whole all the same, as mv does, and the outcome says what stayed behind.
    void attributesStayBehindOnADriveWithout_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("copy") << false << true;
        QTest::newRow("move") << true << true;
        QTest::newRow("copy of an untagged picture") << false << false;
        QTest::newRow("move of an untagged picture") << true << false;
    }
    void attributesStayBehindOnADriveWithout()
    {
        QFETCH(bool, move);
        QFETCH(bool, tagged);
        const QString base = freshFolder();
        AttributeMount one(base, QStringLiteral("one"));
        if (!one.isValid())
            VORNET_MISSING_FIXTURE(one.error());
        LoopMount exfat(base, LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            VORNET_MISSING_FIXTURE(exfat.error());
        SourceFile source;
        const QString path = one.path() + "/pic.jpg";
        const QByteArray bytes = randomBytes(300000, 43);
        QVERIFY(tagged ? makeTaggedPicture(&source, path, bytes) : source.make(path, bytes, 0640));

        FileServices files(TestTemporaryPrefix);
        const QString dest = exfat.path() + "/pic.jpg";
        const FileOutcome outcome
            = move ? files.moveFile(source.path, dest) : files.copyFile(source.path, dest);
        QCOMPARE(outcome.result, FileResult::Done);
        QCOMPARE(outcome.attributesLost, tagged);
        QVERIFY(readFile(dest) == source.bytes);
        QCOMPARE(allEntries(exfat.path()), QStringList { QStringLiteral("pic.jpg") });
        if (move) {
            QVERIFY(!QFile::exists(source.path));
        } else {
            QVERIFY(source.intact());
            if (tagged)
                QCOMPARE(tagsOf(source.path), PictureTags);
        }
    }

    // Reading or writing an attribute fails as reading or writing the bytes
    // does: nothing is published and the source is kept with its attributes.
    // Only a target that cannot hold attributes at all lets the copy go on.
    void attributeErrors_data()
    {
        addRouteColumns();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("lost");
        const struct
        {
            const char *name;
            Call call;
            int error;
            FileResult result;
            bool lost;
        } faults[] = {
            { "fsetxattr EIO", Call::SetXattr, EIO, FileResult::Failed, false },
            { "fsetxattr ENOSPC", Call::SetXattr, ENOSPC, FileResult::Failed, false },
            { "fsetxattr E2BIG", Call::SetXattr, E2BIG, FileResult::Failed, false },
            { "fgetxattr EIO", Call::GetXattr, EIO, FileResult::Failed, false },
            { "flistxattr EIO", Call::ListXattr, EIO, FileResult::Failed, false },
            { "fsetxattr ENOTSUP", Call::SetXattr, ENOTSUP, FileResult::Done, true },
            { "flistxattr ENOTSUP (a source without attributes)", Call::ListXattr, ENOTSUP, FileResult::Done,
                false },
        };
        for (const char *operation : { "copy", "move" }) {
            for (const auto &fault : faults)
                QTest::addRow("%s, %s", operation, fault.name)
                    << int(Route::Unnamed) << operation << int(fault.call) << fault.error << int(fault.result)
                    << fault.lost;
        }
        for (Route route : { Route::Hidden, Route::Claim })
            QTest::addRow("move, %s, fsetxattr EIO", routeName(route))
                << int(route) << "move" << int(Call::SetXattr) << EIO << int(FileResult::Failed) << false;
    }
    void attributeErrors()
    {
        QFETCH(int, route);
        QFETCH(QString, operation);
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(int, result);
        QFETCH(bool, lost);
        const QString base = freshFolder();
        AttributeMount one(base, QStringLiteral("one"));
        if (!one.isValid())
            VORNET_MISSING_FIXTURE(one.error());
        AttributeMount two(base, QStringLiteral("two"));
        if (!two.isValid())
            VORNET_MISSING_FIXTURE(two.error());
        SourceFile source;
        QVERIFY(makeTaggedPicture(&source, one.path() + "/pic.jpg", randomBytes(100000, 47)));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        forceRoute(injector, Route(route), operation == "copy" ? 0 : 1);
        injector.failNext(Call(call), error);
        files.setFaultInjector(&injector);
        const QString dest = two.path() + "/pic.jpg";
        const FileOutcome outcome
            = operation == "copy" ? files.copyFile(source.path, dest) : files.moveFile(source.path, dest);
        QVERIFY(injector.callCount(Call(call)) >= 1);
        QCOMPARE(outcome.result, FileResult(result));
        QCOMPARE(outcome.attributesLost, lost);
        if (FileResult(result) == FileResult::Failed) {
            QCOMPARE(outcome.errorText, sysText(error));
            QCOMPARE(allEntries(two.path()), QStringList());
            QVERIFY(source.intact());
            QCOMPARE(tagsOf(source.path), PictureTags);
        } else {
            QVERIFY(readFile(dest) == source.bytes);
            QCOMPARE(allEntries(two.path()), QStringList { QStringLiteral("pic.jpg") });
            QCOMPARE(QFile::exists(source.path), operation == "copy");
        }
    }

    // Checks the tool the tests above depend on. The two kinds of fault are armed together, one by
    // kind of call and one by overall number, to show that they do not disturb each other.
    void countingInjector()
    {
        CountingFaultInjector injector;
        // Lets one write pass, then fails the next two.
        injector.failNext(Call::Write, ENOSPC, 2, 1);
        // Counts calls of all kinds from 1, so it hits the fifth one.
        injector.failCallNumber(5, EIO);
        // Traced: call 1 is the write let through, 2 fails, 3 is a read and does not use up a
        // write fault, 4 is the second failing write, 5 fails by its number, and 6 passes because
        // both faults are spent. That makes 6 calls, 4 of them writes, and 3 failures.
        QCOMPARE(injector.errorFor(Call::Write), 0);
        QCOMPARE(injector.errorFor(Call::Write), ENOSPC);
        QCOMPARE(injector.errorFor(Call::Read), 0);
        QCOMPARE(injector.errorFor(Call::Write), ENOSPC);
        QCOMPARE(injector.errorFor(Call::Read), EIO);
        QCOMPARE(injector.errorFor(Call::Write), 0);
        QCOMPARE(injector.callCount(), 6);
        QCOMPARE(injector.callCount(Call::Write), 4);
        QCOMPARE(injector.failuresInjected(), 3);
        // The list counts from 0, so index 4 is the fifth call, the read that failed.
        QCOMPARE(injector.calls().at(4), Call::Read);
        injector.reset();
        QCOMPARE(injector.callCount(), 0);
        QCOMPARE(injector.errorFor(Call::Write), 0);
    }
};

VORNET_TEST(TestFileServices)

#include "tst_fileservices.moc"
