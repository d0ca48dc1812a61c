// SPDX-License-Identifier: MIT
// Overwrite in the file services: the incoming picture takes the name of an
// existing file in one rename once it is complete, so that the name holds the
// old file whole until it holds the new one whole; a failure leaves the old
// file untouched and nothing beside it.
#include "CopyRoutes.h"
#include "common/CountingFaultInjector.h"
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "files/FileServices.h"
#include "files/SystemError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::files;
using namespace vornet::test;
using Call = FaultInjector::Call;

namespace {

// Sets up a source and, in most cases, something already under the target name, runs the
// replacement through replace() and then looks at the result, the target folder and the source.
// Three tests steer the file services with a CountingFaultInjector, which forces a route or makes
// a chosen system call fail with a chosen errno. The last test has no injector and provokes the
// same outcomes with real mounts and file attributes. Old is the content of the file to be
// replaced, so finding it again means that nothing was overwritten.
const QByteArray Old = QByteArrayLiteral("the picture that was there first");

// Uses lstat, so for a symlink the link itself is described and not its target. That also makes it
// work for a dangling link, where stat would fail.
bool lstatOf(const QString &path, struct stat *st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// False as well when nothing exists under the name.
bool isSymlink(const QString &path)
{
    struct stat st;
    return lstatOf(path, &st) && S_ISLNK(st.st_mode);
}

bool makeSymlink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Lets one test body serve both operations, so that copy and move are held to the same
// expectations.
FileOutcome replace(const FileServices &files, bool move, const QString &source, const QString &dest)
{
    return move ? files.replaceByMove(source, dest) : files.replaceByCopy(source, dest);
}

// Forces a route of the copy; without hard links an unnamed replacing copy
// starts over under a hidden name, which is then renamed over the name.
void forceReplaceRoute(CountingFaultInjector &injector, Route route)
{
    // EPERM is what Linux reports for link() on a file system without hard links, and every
    // attempt gets it.
    if (route == Route::UnnamedNoLinks)
        injector.failAlways(Call::Link, EPERM);
    else
        forceRoute(injector, route);
}

} // namespace

class ReplaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replaces_data()
    {
        QTest::addColumn<QString>("operation"); // "copy", "move" (within one file system), "move across"
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("existing"); // "file", "symlink", "dangling", "none"
        for (const char *existing : { "file", "symlink", "dangling", "none" }) {
            QTest::addRow("copy, unnamed, %s", existing) << "copy" << int(Route::Unnamed) << existing;
            QTest::addRow("copy, hidden, %s", existing) << "copy" << int(Route::Hidden) << existing;
            QTest::addRow("move, %s", existing) << "move" << int(Route::Unnamed) << existing;
            QTest::addRow("move across, hidden, %s", existing)
                << "move across" << int(Route::Hidden) << existing;
        }
        QTest::newRow("copy, no links, file") << "copy" << int(Route::UnnamedNoLinks) << "file";
        QTest::newRow("copy, read-write, file") << "copy" << int(Route::ReadWrite) << "file";
        QTest::newRow("move across, unnamed, file") << "move across" << int(Route::Unnamed) << "file";
    }
    void replaces()
    {
        QFETCH(QString, operation);
        QFETCH(int, route);
        QFETCH(QString, existing);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(pics) && QDir().mkpath(target));
        std::unique_ptr<TmpfsMount> other;
        if (operation == QLatin1String("move across")) {
            other = std::make_unique<TmpfsMount>(tmp.path(), 8 << 20, QStringLiteral("other"));
            if (!other->isValid())
                VORNET_MISSING_FIXTURE(other->error());
            target = other->path();
        }
        const QByteArray incoming = randomBytes(300 * 1024, 7);
        const QString source = pics + QStringLiteral("/b.jpg");
        const QString dest = target + QStringLiteral("/b.jpg");
        const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere.jpg"));
        QVERIFY(writeFile(source, incoming));
        QVERIFY(writeFile(elsewhere, Old));
        if (existing == QLatin1String("file"))
            QVERIFY(writeFile(dest, Old));
        else if (existing == QLatin1String("symlink"))
            QVERIFY(makeSymlink(elsewhere, dest));
        else if (existing == QLatin1String("dangling"))
            QVERIFY(makeSymlink(tmp.filePath(QStringLiteral("nothing.jpg")), dest));
        struct stat sourceBefore;
        QVERIFY(lstatOf(source, &sourceBefore));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        forceReplaceRoute(injector, Route(route));
        files.setFaultInjector(&injector);
        const bool move = operation != QLatin1String("copy");
        const FileOutcome outcome = replace(files, move, source, dest);

        QCOMPARE(int(outcome.result), int(FileResult::Done));
        QVERIFY(!isSymlink(dest));
        QCOMPARE(readFile(dest), incoming);
        QCOMPARE(allEntries(target), QStringList { QStringLiteral("b.jpg") });
        // A symlink under the name is replaced itself, never what it points to.
        QCOMPARE(readFile(elsewhere), Old);
        QCOMPARE(QFile::exists(source), !move);
        if (!move)
            QCOMPARE(readFile(source), incoming);
        struct stat after;
        QVERIFY(lstatOf(dest, &after));
        // Within one file system a move is one rename: the same file, no copy.
        QCOMPARE(after.st_ino == sourceBefore.st_ino, operation == QLatin1String("move"));
        if (operation == QLatin1String("move"))
            QCOMPARE(injector.callCount(Call::Write) + injector.callCount(Call::CopyRange), 0);
    }

    // A failure while the copy is written (full disk, I/O error) leaves the
    // old file as it was and nothing beside it.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("route");
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("after"); // calls of that kind let through first
        // clang-format off
        QTest::newRow("write ENOSPC")               << int(Route::ReadWrite) << false << int(Call::Write) << ENOSPC << 0;
        QTest::newRow("copy_file_range ENOSPC")     << int(Route::Unnamed) << false << int(Call::CopyRange) << ENOSPC << 0;
        QTest::newRow("fsync EIO")                  << int(Route::Unnamed) << false << int(Call::Sync) << EIO << 0;
        QTest::newRow("link to the hidden name EIO") << int(Route::Unnamed) << false << int(Call::Link) << EIO << 0;
        QTest::newRow("hidden: fsync EIO")          << int(Route::Hidden) << false << int(Call::Sync) << EIO << 0;
        // The first close is that of the folder looked through for leftovers.
        QTest::newRow("hidden: close EIO")          << int(Route::Hidden) << false << int(Call::Close) << EIO << 1;
        QTest::newRow("hidden: rename EIO")         << int(Route::Hidden) << false << int(Call::Rename) << EIO << 0;
        QTest::newRow("move across: write ENOSPC")  << int(Route::ReadWrite) << true << int(Call::Write) << ENOSPC << 0;
        QTest::newRow("move across: rename EIO")    << int(Route::Unnamed) << true << int(Call::Rename) << EIO << 0;
        // clang-format on
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, route);
        QFETCH(bool, move);
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(int, after);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        TmpfsMount target(tmp.path(), 8 << 20, QStringLiteral("target"));
        if (!target.isValid())
            VORNET_MISSING_FIXTURE(target.error());
        const QByteArray incoming = randomBytes(300 * 1024, 8);
        const QString source = tmp.filePath(QStringLiteral("b.jpg"));
        const QString dest = target.path() + QStringLiteral("/b.jpg");
        QVERIFY(writeFile(source, incoming));
        QVERIFY(writeFile(dest, Old));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        forceReplaceRoute(injector, Route(route));
        // A move across file systems tries its rename first (EXDEV).
        injector.failNext(Call(call), error, 1, after + (move && Call(call) == Call::Rename ? 1 : 0));
        files.setFaultInjector(&injector);
        const FileOutcome outcome = replace(files, move, source, dest);

        QCOMPARE(int(outcome.result), int(FileResult::Failed));
        QCOMPARE(outcome.errorText, systemErrorText(error));
        QCOMPARE(readFile(dest), Old);
        QCOMPARE(allEntries(target.path()), QStringList { QStringLiteral("b.jpg") });
        QCOMPARE(readFile(source), incoming);
    }

    // The folder refuses the names (an immutable file, a read-only folder):
    // nothing changed, and the caller hears it as a refusal.
    void refusedRenameKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("error");
        // strerrorname_np() is a glibc function that gives the symbolic name, such as "EPERM", for
        // the row's title.
        for (int error : { EPERM, EACCES, EROFS }) {
            QTest::addRow("copy, %s", strerrorname_np(error)) << false << error;
            QTest::addRow("move, %s", strerrorname_np(error)) << true << error;
        }
    }
    void refusedRenameKeepsTheOldFile()
    {
        QFETCH(bool, move);
        QFETCH(int, error);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        const QByteArray incoming = randomBytes(100 * 1024, 9);
        // Source and target are on one file system, so a move meets the refusal at its very first
        // rename.
        const QString source = tmp.filePath(QStringLiteral("b.jpg"));
        const QString dest = target + QStringLiteral("/b.jpg");
        QVERIFY(writeFile(source, incoming));
        QVERIFY(writeFile(dest, Old));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector injector;
        // Fails every rename and not just one, so a second attempt by another way cannot succeed
        // either.
        injector.failAlways(Call::Rename, error);
        files.setFaultInjector(&injector);
        const FileOutcome outcome = replace(files, move, source, dest);

        // A result of its own, apart from Failed, by which the caller can tell a refused name from
        // a broken write.
        QCOMPARE(int(outcome.result), int(FileResult::ReplaceRefused));
        QCOMPARE(outcome.errorText, systemErrorText(error));
        QCOMPARE(readFile(dest), Old);
        // By the time a copy is refused its data has been written, so the temporary file has to be
        // gone again.
        QCOMPARE(allEntries(target), QStringList { QStringLiteral("b.jpg") });
        QCOMPARE(readFile(source), incoming);
    }

    // rename() cannot put a file over a folder. The result is TargetExists, not ReplaceRefused,
    // and the folder stays.
    void folderUnderTheNameIsNeverReplaced()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString source = tmp.filePath(QStringLiteral("b.jpg"));
        QVERIFY(writeFile(source, "incoming"));
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("target/b.jpg"))));
        FileServices files(TestTemporaryPrefix);
        // Both passes share one source. That works because the refused copy and the refused move
        // leave it alone.
        for (bool move : { false, true }) {
            const FileOutcome outcome
                = replace(files, move, source, tmp.filePath(QStringLiteral("target/b.jpg")));
            QCOMPARE(int(outcome.result), int(FileResult::TargetExists));
            QCOMPARE(
                allEntries(tmp.filePath(QStringLiteral("target"))), QStringList { QStringLiteral("b.jpg") });
            QCOMPARE(readFile(source), QByteArray("incoming"));
        }
    }

    // Real file systems: a full one, exFAT (no O_TMPFILE, no hard links, no
    // RENAME_NOREPLACE, but a plain rename over a file), an immutable file and
    // a read-only mount.
    void onRealFileSystems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("error");
        for (bool move : { false, true }) {
            const char *how = move ? "move" : "copy";
            QTest::addRow("full tmpfs, %s", how) << "full" << move << int(FileResult::Failed) << ENOSPC;
            QTest::addRow("exFAT, %s", how) << "exfat" << move << int(FileResult::Done) << 0;
            QTest::addRow("immutable file, %s", how)
                << "immutable" << move << int(FileResult::ReplaceRefused) << EPERM;
            QTest::addRow("read-only mount, %s", how)
                << "read-only" << move << int(FileResult::ReplaceRefused) << EROFS;
        }
    }
    void onRealFileSystems()
    {
        QFETCH(QString, kind);
        QFETCH(bool, move);
        QFETCH(int, result);
        QFETCH(int, error);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QByteArray incoming = randomBytes(200 * 1024, 10);
        const QString source = tmp.filePath(QStringLiteral("b.jpg"));
        QVERIFY(writeFile(source, incoming));
        std::unique_ptr<TmpfsMount> full;
        std::unique_ptr<LoopMount> exfat;
        std::unique_ptr<ReadOnlyBindMount> readOnly;
        std::unique_ptr<ImmutableFile> immutable;
        const FolderMount *mount = nullptr;
        QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        if (kind == QLatin1String("full")) {
            full = std::make_unique<TmpfsMount>(tmp.path(), QByteArray("size=128k"), QStringLiteral("full"));
            mount = full.get();
        } else if (kind == QLatin1String("exfat")) {
            exfat = std::make_unique<LoopMount>(
                tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
            mount = exfat.get();
        } else if (kind == QLatin1String("read-only")) {
            QVERIFY(writeFile(target + QStringLiteral("/b.jpg"), Old));
            readOnly = std::make_unique<ReadOnlyBindMount>(target, tmp.path());
            mount = readOnly.get();
        }
        if (mount) {
            if (!mount->isValid())
                VORNET_MISSING_FIXTURE(mount->error());
            target = mount->path();
        }
        const QString dest = target + QStringLiteral("/b.jpg");
        if (kind != QLatin1String("read-only"))
            QVERIFY(writeFile(dest, Old));
        if (kind == QLatin1String("immutable")) {
            immutable = std::make_unique<ImmutableFile>(dest);
            if (!immutable->isValid())
                VORNET_MISSING_FIXTURE(immutable->error());
        }

        FileServices files(TestTemporaryPrefix);
        const FileOutcome outcome = replace(files, move, source, dest);

        QCOMPARE(int(outcome.result), result);
        QCOMPARE(allEntries(target), QStringList { QStringLiteral("b.jpg") });
        if (FileResult(result) == FileResult::Done) {
            QCOMPARE(readFile(dest), incoming);
            QCOMPARE(QFile::exists(source), !move);
        } else {
            QCOMPARE(outcome.errorText, systemErrorText(error));
            QCOMPARE(readFile(dest), Old);
            QCOMPARE(readFile(source), incoming);
        }
    }
};

VORNET_TEST(ReplaceTest)
#include "tst_replace.moc"
