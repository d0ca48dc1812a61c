// SPDX-License-Identifier: MIT
// Overwrite with Delete to Trash: the replaced file goes to the trash of its
// volume and the incoming picture takes its name. Where the file system has
// hard links the name holds a whole file at every system call of the
// Overwrite; on exFAT (no links, no exchanging rename) it is empty for a
// moment between the old file's move into the trash and the new copy's
// arrival, and a copy that fails then brings the old file back.
#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/FilingRig.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;
using Call = files::FaultInjector::Call;

namespace {

// Looks at the target's name before every system call of the file services
// and the trash, and remembers whether it was ever found empty.
class NameWatcher : public CountingFaultInjector
{
public:
    explicit NameWatcher(QString path)
        : mPath(QFile::encodeName(path))
    { }
    int errorFor(Call call) override
    {
        struct stat st;
        if (::lstat(mPath.constData(), &st) != 0)
            ++emptyAtCalls;
        return CountingFaultInjector::errorFor(call);
    }
    int emptyAtCalls = 0;

private:
    QByteArray mPath;
};

const QByteArray Existing = "the picture filed before";

struct Volume
{
    QTemporaryDir tmp;
    std::unique_ptr<LoopMount> exfat;
    QString root; // where pics/ and target/ are made
    QString trash; // the trash the replaced file goes to
};

// On the scratch folder's file system (the home trash of the rig), or on a
// fresh exFAT volume (its own .Trash-$uid). False, with the reason, where
// exFAT cannot be mounted here.
bool makeVolume(Volume &volume, bool exfat, QString *why)
{
    volume.root = volume.tmp.path();
    if (exfat) {
        volume.exfat = std::make_unique<LoopMount>(volume.tmp.path(), LoopMount::exfat(), 16 << 20, "exfat");
        if (!volume.exfat->isValid()) {
            *why = volume.exfat->error();
            return false;
        }
        volume.root = volume.exfat->path();
        volume.trash = volume.root + QStringLiteral("/.Trash-") + QString::number(::geteuid());
    }
    return QDir().mkpath(volume.root + QStringLiteral("/pics"))
        && QDir().mkpath(volume.root + QStringLiteral("/target"));
}

} // namespace

class TrashOverwriteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacedFileGoesToTheTrash_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::addColumn<bool>("moveFiles");
        QTest::newRow("hard links, copy") << false << false;
        QTest::newRow("hard links, move") << false << true;
        QTest::newRow("exFAT, copy") << true << false;
        QTest::newRow("exFAT, move") << true << true;
    }
    void replacedFileGoesToTheTrash()
    {
        QFETCH(bool, exfat);
        QFETCH(bool, moveFiles);
        Volume volume;
        QString why;
        if (!makeVolume(volume, exfat, &why))
            QSKIP(qPrintable(why));
        const QString pics = volume.root + QStringLiteral("/pics");
        const QString dest = volume.root + QStringLiteral("/target/b.jpg");
        const QByteArray incoming = randomBytes(100 * 1024, 7);
        QVERIFY(writeFile(pics + QStringLiteral("/b.jpg"), incoming));
        QVERIFY(writeFile(dest, Existing));

        FilingRig rig(pics, volume.root + QStringLiteral("/target"), moveFiles);
        rig.deleteToTrash = true;
        rig.reset(pics);
        const QString trash = exfat ? volume.trash : rig.dataHome + QStringLiteral("/Trash");
        NameWatcher watcher(dest);
        rig.files.setFaultInjector(&watcher);
        rig.trash.setFaultInjector(&watcher);
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        rig.resolver->answer(DuplicateOutcome::Overwrite);
        rig.clickSlot(1);
        rig.files.setFaultInjector(nullptr);
        rig.trash.setFaultInjector(nullptr);

        QCOMPARE(rig.messages.warnings, QStringList());
        QCOMPARE(readFile(dest), incoming);
        QCOMPARE(readFile(trash + QStringLiteral("/files/b.jpg")), Existing);
        const QByteArray info = readFile(trash + QStringLiteral("/info/b.jpg.trashinfo"));
        QVERIFY2(
            info.contains(exfat ? QByteArray("\nPath=target/b.jpg\n") : "\nPath=" + QFile::encodeName(dest)),
            info.constData());
        QCOMPARE(QFile::exists(pics + QStringLiteral("/b.jpg")), !moveFiles);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        // Only exFAT leaves the name empty, and only for a moment.
        QVERIFY(watcher.callCount() > 0);
        if (exfat)
            QVERIFY(watcher.emptyAtCalls > 0);
        else
            QCOMPARE(watcher.emptyAtCalls, 0);
    }

    // On exFAT a copy that fails once the old file is in the trash brings
    // the old file back under its name.
    void failedCopyOnExfatBringsTheOldFileBack()
    {
        Volume volume;
        QString why;
        if (!makeVolume(volume, true, &why))
            QSKIP(qPrintable(why));
        const QString pics = volume.root + QStringLiteral("/pics");
        const QString dest = volume.root + QStringLiteral("/target/b.jpg");
        const QByteArray incoming = randomBytes(100 * 1024, 8);
        QVERIFY(writeFile(pics + QStringLiteral("/b.jpg"), incoming));
        QVERIFY(writeFile(dest, Existing));

        FilingRig rig(pics, volume.root + QStringLiteral("/target"));
        rig.deleteToTrash = true;
        rig.reset(pics);
        CountingFaultInjector faults;
        // The files made before the copy's own: the probe that tells the
        // target from the browsed folder, and two .trashinfo files (one for
        // the link that exFAT refuses, one for the move into the trash).
        faults.failNext(Call::Create, ENOSPC, 1, 3);
        rig.files.setFaultInjector(&faults);
        rig.trash.setFaultInjector(&faults);
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        rig.resolver->answer(DuplicateOutcome::Overwrite);
        rig.clickSlot(1);
        rig.files.setFaultInjector(nullptr);
        rig.trash.setFaultInjector(nullptr);

        QCOMPARE(faults.failuresInjected(), 1);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Copy Failed!", ENOSPC) });
        QCOMPARE(readFile(dest), Existing);
        QCOMPARE(allEntries(volume.trash + QStringLiteral("/files")), QStringList());
        QCOMPARE(allEntries(volume.trash + QStringLiteral("/info")), QStringList());
        QCOMPARE(readFile(pics + QStringLiteral("/b.jpg")), incoming);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
    }
};

VORNET_TEST(TrashOverwriteTest)
#include "tst_trashoverwrite.moc"
