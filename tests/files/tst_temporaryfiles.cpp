// SPDX-License-Identifier: MIT
// The hidden temporary files of copies: each is locked while it is written,
// and the leftovers of a writer that ended without cleaning up are removed
// by the next filing into that folder, and nothing else ever is. The probe
// that tells one folder under two spellings from two folders is such a file.
#include "common/CountingFaultInjector.h"
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "files/FileServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::files;
using namespace vornet::test;
using Call = FaultInjector::Call;

namespace {

// Runs real filings in temporary folders and checks which hidden files are gone, kept or locked
// afterwards. A leftover has to be older than ten minutes, have a fitting name, be a regular file
// and be unlocked before a filing removes it. Age is made by moving the injector's clock ahead, so
// no test waits. LiveWriter holds a lock from outside the filing, and HookInjector runs code in
// the middle of one, at a chosen system call. The last test compares folders through sameDirectory
// and checks that its probe leaves nothing behind.
constexpr long TenMinutes = 10 * 60;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The hidden temporary names in a folder.
QStringList temporaryNames(const QString &folder)
{
    QStringList names;
    for (const QString &name : allEntries(folder)) {
        // Looser than the rule for leftovers, as the part between prefix and ending is not checked
        // for hex digits. That is enough here, where a test looks for the file a running copy has
        // just made.
        if (name.startsWith(TestTemporaryPrefix) && name.endsWith(QLatin1String(".part")))
            names << name;
    }
    return names;
}

// Whether another open file could take an exclusive lock on the file now.
bool lockable(const QString &path)
{
    // O_NOFOLLOW makes the open fail on a symlink, so the lock is tried on the named file itself
    // and not on something it points to.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A file that cannot be opened counts as not lockable, so a caller must know that the file
    // exists before it reads false as "locked".
    if (fd < 0)
        return false;
    // flock belongs to the open file, not to the process, so this fresh open conflicts with a lock
    // held elsewhere in the same process. LOCK_NB returns at once instead of waiting, and the
    // close gives up a lock that was taken.
    const bool got = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return got;
}

// A writer that holds a file open and locked: through another descriptor
// of this process, or in a child process.
class LiveWriter
{
public:
    LiveWriter(const QString &path, bool otherProcess)
    {
        if (!otherProcess) {
            // A second open in this process is enough to conflict with the code under test,
            // because flock locks are held per open file.
            mFd = ::open(encoded(path).constData(), O_RDWR | O_CLOEXEC);
            mReady = mFd >= 0 && ::flock(mFd, LOCK_EX) == 0;
            return;
        }
        // Two pipes join parent and child: ready carries one byte that tells whether the lock was
        // taken, and done keeps the child waiting until the parent closes its end.
        int ready[2];
        int done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0)
            return;
        // Encoded before the fork, so that the child has nothing left to do but system calls.
        const QByteArray file = encoded(path);
        mChild = ::fork();
        // The child leaves through _exit, which skips the destructors and exit handlers of the
        // test program it is a copy of; otherwise it could remove the parent's temporary folder.
        if (mChild == 0) {
            // Only the parent's end may be left to keep the child waiting.
            ::close(done[1]);
            ::close(ready[0]);
            // Opened after the fork, so the lock belongs to the child alone and lasts until the
            // child ends.
            const int fd = ::open(file.constData(), O_RDWR);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char ignored;
            (void)!::read(done[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        // Nothing is written to this end. Closing it gives the child's read an end of file, and
        // that is the signal to finish.
        mDone = done[1];
        // Starts as 'n' so that a failed fork or a child that dies early leaves the writer not
        // ready. In the second case the read returns 0, since the parent has closed its own copy
        // of the writing end.
        char ok = 'n';
        mReady = mChild > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LiveWriter()
    {
        if (mFd >= 0)
            ::close(mFd);
        // Must come before waitpid: the child waits for this close, and the parent would otherwise
        // wait for the child forever.
        if (mDone >= 0)
            ::close(mDone);
        // Once this returns the child is gone, and its lock with it.
        if (mChild > 0)
            ::waitpid(mChild, nullptr, 0);
    }
    bool isReady() const { return mReady; }

private:
    // mFd is used when the lock is held in this process, mDone and mChild when a child holds it;
    // -1 marks what the destructor has to leave alone.
    int mFd = -1;
    int mDone = -1;
    pid_t mChild = -1;
    bool mReady = false;
};

// Calls a function at the first call of one kind, as another program
// acting in the middle of an operation.
class HookInjector : public CountingFaultInjector
{
public:
    HookInjector(Call when, std::function<void()> hook)
        : mWhen(when)
        , mHook(std::move(hook))
    { }
    int errorFor(Call call) override
    {
        // The hook is taken out of mHook before it runs, so it runs once, even if it leads to
        // another call of the same kind.
        if (call == mWhen && mHook)
            std::exchange(mHook, nullptr)();
        // The base class still counts the call and applies failures set with failAlways. The hook
        // has finished by then, so the real call meets whatever the hook changed.
        return CountingFaultInjector::errorFor(call);
    }

private:
    Call mWhen;
    std::function<void()> mHook;
};

// MoveAcross makes the same call as Move; the test gives it a target on another file system.
enum class Filing { Copy, Move, ReplaceByCopy, ReplaceByMove, MoveAcross };

FileOutcome file(const FileServices &files, Filing how, const QString &source, const QString &dest)
{
    switch (how) {
    case Filing::Copy:
        return files.copyFile(source, dest);
    case Filing::Move:
    case Filing::MoveAcross:
        return files.moveFile(source, dest);
    case Filing::ReplaceByCopy:
        return files.replaceByCopy(source, dest);
    case Filing::ReplaceByMove:
        return files.replaceByMove(source, dest);
    }
    // Reached just for a value outside the enum. Without a default case the compiler can warn when
    // a new Filing is not handled above.
    return {};
}

} // namespace

class TemporaryFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a filing into the folder does with each thing found there, ten
    // minutes and more after its last change or before.
    void onlyLeftoversAreRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>(
            "kind"); // "file", "locked", "locked by a process", "symlink", "folder", "fifo"
        // The type has to match the QFETCH(long, age) in the test, which is why the two ages below
        // are long as well.
        QTest::addColumn<long>("age");
        QTest::addColumn<bool>("removed");
        // 660 seconds, and 540 for young: a minute on either side of the limit of 600, so the
        // seconds the test itself takes cannot tip a row over.
        const long old = TenMinutes + 60;
        const long young = TenMinutes - 60;
        QTest::newRow("crashed writer's file") << ".vornet-1a2b3c.part"
                                               << "file" << old << true;
        QTest::newRow("crashed writer's file, hex in capitals") << ".vornet-1A2B.part"
                                                                << "file" << old << true;
        QTest::newRow("young unlocked file") << ".vornet-1a2b3c.part"
                                             << "file" << young << false;
        // The lock outweighs the age: this file is past the limit and stays because someone still
        // holds it.
        QTest::newRow("live writer's file, old") << ".vornet-99.part"
                                                 << "locked" << old << false;
        QTest::newRow("live writer's file, young") << ".vornet-99.part"
                                                   << "locked" << young << false;
        QTest::newRow("live writer in another process, old") << ".vornet-98.part"
                                                             << "locked by a process" << old << false;
        QTest::newRow("not hex") << ".vornet-xyz.part"
                                 << "file" << old << false;
        // At least one hex digit is required between the prefix and the ending.
        QTest::newRow("no digits") << ".vornet-.part"
                                   << "file" << old << false;
        // This row and the next pin down the end of the name: .part has to be the last thing in
        // it, with nothing added.
        QTest::newRow("another ending") << ".vornet-12.partial"
                                        << "file" << old << false;
        QTest::newRow("more after the ending") << ".vornet-12.part.jpg"
                                               << "file" << old << false;
        QTest::newRow("something before the prefix") << "x.vornet-12.part"
                                                     << "file" << old << false;
        // The prefix is compared letter by letter, unlike the hex digits, which count in capitals
        // too.
        QTest::newRow("prefix in other letters") << ".Vornet-12.part"
                                                 << "file" << old << false;
        // The link must be neither removed nor followed; the test also reads the picture it points
        // to.
        QTest::newRow("a symlink under the name") << ".vornet-ab.part"
                                                  << "symlink" << old << false;
        QTest::newRow("a folder under the name") << ".vornet-cd.part"
                                                 << "folder" << old << false;
        // Opening a fifo for reading normally waits for a writer, so a cleanup that opened it
        // without care would hang here instead of failing.
        QTest::newRow("a fifo under the name") << ".vornet-ef.part"
                                               << "fifo" << old << false;
    }
    void onlyLeftoversAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(long, age);
        QFETCH(bool, removed);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        const QString leftover = target + QLatin1Char('/') + name;
        const QString pointedTo = tmp.filePath(QStringLiteral("kept.jpg"));
        QVERIFY(writeFile(pointedTo, "a picture of the user's"));
        if (kind == QLatin1String("symlink"))
            QCOMPARE(::symlink(encoded(pointedTo).constData(), encoded(leftover).constData()), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(leftover));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(encoded(leftover).constData(), 0600), 0);
        else
            QVERIFY(writeFile(leftover, "half a picture"));
        // Declared outside the if so that the lock is held until the test ends, through the copy
        // and the checks.
        std::unique_ptr<LiveWriter> writer;
        // Covers both "locked" and "locked by a process".
        if (kind.startsWith(QLatin1String("locked"))) {
            writer = std::make_unique<LiveWriter>(leftover, kind == QLatin1String("locked by a process"));
            QVERIFY(writer->isReady());
        }
        const QString source = tmp.filePath(QStringLiteral("b.jpg"));
        QVERIFY(writeFile(source, "incoming"));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector clock;
        // The leftover was written a moment ago; moving the clock ahead by age seconds makes it
        // look that old to the filing.
        clock.advanceClock(age);
        files.setFaultInjector(&clock);
        // The copy has to succeed whatever lies in the folder: something that is not removed is no
        // reason to fail.
        QVERIFY(files.copyFile(source, target + QStringLiteral("/b.jpg")).ok());

        QStringList expected { QStringLiteral("b.jpg") };
        if (!removed)
            expected << name;
        // The leftover can sort before b.jpg, as .vornet-99.part does, or after it, as
        // x.vornet-12.part does.
        expected.sort();
        QCOMPARE(allEntries(target), expected);
        QCOMPARE(readFile(pointedTo), QByteArray("a picture of the user's"));
        // Folders and fifos are left out because they have no content to compare, and reading a
        // fifo could block. Through the symlink the user's picture is read.
        if (!removed && kind != QLatin1String("folder") && kind != QLatin1String("fifo"))
            QCOMPARE(readFile(leftover),
                kind == QLatin1String("symlink") ? QByteArray("a picture of the user's")
                                                 : QByteArray("half a picture"));
    }

    // Every filing cleans up the folder it files into, and only that one.
    void everyFilingCleansUp_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("copy") << int(Filing::Copy);
        QTest::newRow("move (and Rename)") << int(Filing::Move);
        QTest::newRow("move to another file system") << int(Filing::MoveAcross);
        QTest::newRow("Overwrite, copy") << int(Filing::ReplaceByCopy);
        QTest::newRow("Overwrite, move") << int(Filing::ReplaceByMove);
    }
    void everyFilingCleansUp()
    {
        QFETCH(int, how);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        std::unique_ptr<TmpfsMount> other;
        if (Filing(how) == Filing::MoveAcross) {
            other = std::make_unique<TmpfsMount>(tmp.path(), 4 << 20, QStringLiteral("other"));
            if (!other->isValid())
                VORNET_MISSING_FIXTURE(other->error());
            target = other->path();
        }
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        QVERIFY(QDir().mkpath(pics));
        QVERIFY(writeFile(pics + QStringLiteral("/b.jpg"), "incoming"));
        QVERIFY(writeFile(pics + QStringLiteral("/.vornet-77.part"), "left in the source folder"));
        QVERIFY(writeFile(target + QStringLiteral("/.vornet-5e.part"), "left behind"));
        if (Filing(how) == Filing::ReplaceByCopy || Filing(how) == Filing::ReplaceByMove)
            QVERIFY(writeFile(target + QStringLiteral("/b.jpg"), "old"));

        FileServices files(TestTemporaryPrefix);
        CountingFaultInjector clock;
        clock.advanceClock(TenMinutes + 1);
        files.setFaultInjector(&clock);
        QVERIFY(file(files, Filing(how), pics + QStringLiteral("/b.jpg"), target + QStringLiteral("/b.jpg"))
                    .ok());
        QCOMPARE(allEntries(target), QStringList { QStringLiteral("b.jpg") });
        QCOMPARE(readFile(target + QStringLiteral("/b.jpg")), QByteArray("incoming"));
        QVERIFY(allEntries(pics).contains(QStringLiteral(".vornet-77.part")));
    }

    // A copy's own hidden file is locked from its creation on, so that a
    // cleanup of another instance, however late its clock, passes over it.
    void ownTemporaryFileIsLockedAndSurvivesACleanup_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("copy, hidden name") << false << false;
        QTest::newRow("Overwrite, hidden name") << true << false;
        QTest::newRow("Overwrite, unnamed file linked to a hidden name") << true << true;
    }
    void ownTemporaryFileIsLockedAndSurvivesACleanup()
    {
        QFETCH(bool, replace);
        QFETCH(bool, unnamed);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        const QByteArray incoming = randomBytes(256 * 1024, 3);
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("b.jpg")), incoming));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("c.jpg")), "another"));
        if (replace)
            QVERIFY(writeFile(target + QStringLiteral("/b.jpg"), "old"));

        QStringList seen;
        // This and second start with the values that fail the checks below, so a hook that did not
        // run cannot pass for a success.
        bool wasLockable = true;
        FileOutcome second { FileResult::Failed, {} };
        // A hidden name is written to before the rename; an unnamed file has
        // its hidden name only just before the rename.
        HookInjector hook(unnamed ? Call::Rename : Call::Sync, [&] {
            // Runs while the outer filing is stopped in the middle, with its hidden file in the
            // folder.
            seen = temporaryNames(target);
            if (seen.size() == 1)
                wasLockable = lockable(target + QLatin1Char('/') + seen.front());
            // A second instance with the same prefix and its own injector, so its calls neither
            // set off the hook nor add to its counts.
            FileServices otherInstance(TestTemporaryPrefix);
            CountingFaultInjector lateClock;
            // A day is 86400 seconds against a limit of 600: age cannot protect the hidden file
            // here, so its lock has to.
            lateClock.advanceClock(24 * 60 * 60);
            otherInstance.setFaultInjector(&lateClock);
            second = otherInstance.copyFile(
                tmp.filePath(QStringLiteral("c.jpg")), target + QStringLiteral("/c.jpg"));
        });
        // Makes unnamed files look unsupported, which forces the copy to create its file under a
        // hidden name.
        if (!unnamed)
            hook.failAlways(Call::OpenTmpFile, EOPNOTSUPP);
        FileServices files(TestTemporaryPrefix);
        files.setFaultInjector(&hook);
        const QString dest = target + QStringLiteral("/b.jpg");
        const FileOutcome outcome = replace ? files.replaceByCopy(tmp.filePath(QStringLiteral("b.jpg")), dest)
                                            : files.copyFile(tmp.filePath(QStringLiteral("b.jpg")), dest);

        // Checked here and not in the hook, where a failing QCOMPARE would return from the lambda
        // while the test went on.
        QCOMPARE(seen.size(), 1);
        QVERIFY(!wasLockable);
        QVERIFY(second.ok());
        QVERIFY(outcome.ok());
        QCOMPARE(readFile(dest), incoming);
        QCOMPARE(allEntries(target), QStringList({ QStringLiteral("b.jpg"), QStringLiteral("c.jpg") }));
    }

    // Between the creation of a hidden file and its lock, another program
    // put something else under its name: the copy starts over under a new
    // name and leaves that file alone.
    void nameTakenBeforeTheLockStartsOver()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("b.jpg")), "incoming"));
        QString taken;
        HookInjector hook(Call::Lock, [&] {
            const QStringList names = temporaryNames(target);
            // Returning without setting taken is caught after the copy by the check that it is not
            // empty.
            if (names.size() != 1)
                return;
            taken = names.front();
            const QString path = target + QLatin1Char('/') + taken;
            // The copy's open descriptor follows the file to "moved away", while the old name now
            // leads to a different file. Locking the descriptor still works, so the lock alone
            // does not show that the name was lost.
            QFile::rename(path, target + QStringLiteral("/moved away"));
            writeFile(path, "someone else's");
        });
        // Needed for the copy to use a named file at all; an unnamed one has no name to take at
        // this point.
        hook.failAlways(Call::OpenTmpFile, EOPNOTSUPP);
        FileServices files(TestTemporaryPrefix);
        files.setFaultInjector(&hook);
        QVERIFY(
            files.copyFile(tmp.filePath(QStringLiteral("b.jpg")), target + QStringLiteral("/b.jpg")).ok());

        QVERIFY(!taken.isEmpty());
        // One creation for the file that lost its name and one for the new start.
        QCOMPARE(hook.callCount(Call::Create), 2);
        QCOMPARE(readFile(target + QStringLiteral("/b.jpg")), QByteArray("incoming"));
        QCOMPARE(readFile(target + QLatin1Char('/') + taken), QByteArray("someone else's"));
        // The copy's first file stays as "moved away": it no longer has the name it was created
        // under.
        QStringList expected { QStringLiteral("b.jpg"), QStringLiteral("moved away"), taken };
        expected.sort();
        QCOMPARE(allEntries(target), expected);
    }

    // Where one volume gives a folder other inode numbers under other
    // spellings, the probe tells it; it is removed at once, and a folder
    // where it cannot be made counts as another.
    void sameDirectoryByProbe_data()
    {
        QTest::addColumn<QString>("volume"); // "exfat", "local", "read-only"
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("same");
        QTest::newRow("exFAT, one folder in two letter cases") << "exfat"
                                                               << "Dir"
                                                               << "dir" << true;
        QTest::newRow("exFAT, one folder in two letter cases, other way") << "exfat"
                                                                          << "dir"
                                                                          << "Dir" << true;
        QTest::newRow("exFAT, two folders") << "exfat"
                                            << "Dir"
                                            << "Other" << false;
        QTest::newRow("local, two folders") << "local"
                                            << "Dir"
                                            << "Other" << false;
        QTest::newRow("read-only mount of the folder itself") << "read-only"
                                                              << "ro"
                                                              << "Dir" << true;
        QTest::newRow("read-only target: no probe, another folder") << "read-only"
                                                                    << "ro"
                                                                    << "Other" << false;
    }
    void sameDirectoryByProbe()
    {
        QFETCH(QString, volume);
        QFETCH(QString, target);
        QFETCH(QString, source);
        QFETCH(bool, same);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        std::unique_ptr<LoopMount> exfat;
        std::unique_ptr<ReadOnlyBindMount> readOnly;
        QString base = tmp.path();
        if (volume == QLatin1String("exfat")) {
            exfat = std::make_unique<LoopMount>(
                tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
            if (!exfat->isValid())
                VORNET_MISSING_FIXTURE(exfat->error());
            base = exfat->path();
        }
        QVERIFY(
            QDir().mkpath(base + QStringLiteral("/Dir")) && QDir().mkpath(base + QStringLiteral("/Other")));
        QVERIFY(writeFile(base + QStringLiteral("/Dir/a.jpg"), "a"));
        if (volume == QLatin1String("read-only")) {
            readOnly = std::make_unique<ReadOnlyBindMount>(base + QStringLiteral("/Dir"), base);
            if (!readOnly->isValid())
                VORNET_MISSING_FIXTURE(readOnly->error());
        }
        FileServices files(TestTemporaryPrefix);
        QCOMPARE(
            files.sameDirectory(base + QLatin1Char('/') + target, base + QLatin1Char('/') + source), same);
        QCOMPARE(allEntries(base + QStringLiteral("/Dir")), QStringList { QStringLiteral("a.jpg") });
        QCOMPARE(allEntries(base + QStringLiteral("/Other")), QStringList());
    }
};

VORNET_TEST(TemporaryFilesTest)
#include "tst_temporaryfiles.moc"
