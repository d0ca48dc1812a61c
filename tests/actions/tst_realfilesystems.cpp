// SPDX-License-Identifier: MIT
// Filing onto real file systems that behave unlike the local one: a
// case-insensitive exFAT volume without extended attributes, a read-only
// mount, and volumes that are out of space or out of inodes. Each skips
// cleanly where it cannot be mounted.
#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;
using Call = files::FaultInjector::Call;

namespace {

// Answers "not there" to the stats that look at the destination name before
// copying, as when the name is taken only after those looks: the step that
// publishes the copy must refuse it by itself.
class MissedLookInjector : public test::CountingFaultInjector
{
public:
    explicit MissedLookInjector(QList<int> statNumbers)
        : mMissed(std::move(statNumbers))
    { }
    int errorFor(Call call) override
    {
        const int error = CountingFaultInjector::errorFor(call);
        if (call == Call::Stat && mMissed.contains(callCount(Call::Stat))) {
            ++mMisses;
            return ENOENT;
        }
        return error;
    }
    int misses() const { return mMisses; }

private:
    QList<int> mMissed;
    int mMisses = 0;
};

} // namespace

class RealFileSystemsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caseInsensitiveVolumeShowsTheDuplicate_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("targetAfter");
        QTest::newRow("copy, cancelled") << false << int(DuplicateOutcome::Cancel) << QStringList { "a.JPG" };
        QTest::newRow("move, cancelled") << true << int(DuplicateOutcome::Cancel) << QStringList { "a.JPG" };
        QTest::newRow("copy, renamed")
            << false << int(DuplicateOutcome::Rename) << QStringList { "A-2.jpg", "a.JPG" };
    }
    void caseInsensitiveVolumeShowsTheDuplicate()
    {
        QFETCH(bool, moveFiles);
        QFETCH(int, outcome);
        QFETCH(QStringList, targetAfter);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        LoopMount exfat(tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            VORNET_MISSING_FIXTURE(exfat.error());
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        QVERIFY(QDir().mkpath(pics));
        const QByteArray incoming(70 * 1024, 'i');
        const QByteArray filed = "the picture filed first";
        QVERIFY(writeFile(pics + QStringLiteral("/A.jpg"), incoming));
        QVERIFY(writeFile(exfat.path() + QStringLiteral("/a.JPG"), filed));

        FilingRig rig(pics, exfat.path(), moveFiles);
        rig.resolver->answer(DuplicateOutcome(outcome), QStringLiteral("A-2.jpg"));
        QVERIFY(rig.select(QStringLiteral("A.jpg")));
        rig.clickSlot(1);

        QCOMPARE(rig.resolver->prepared, QStringList { exfat.path() + QStringLiteral("/A.jpg") });
        QCOMPARE(allEntries(exfat.path()), targetAfter);
        QCOMPARE(readFile(exfat.path() + QStringLiteral("/a.JPG")), filed);
        QVERIFY(rig.messages.warnings.isEmpty());
        const bool renamed = DuplicateOutcome(outcome) == DuplicateOutcome::Rename;
        if (renamed)
            QCOMPARE(readFile(exfat.path() + QStringLiteral("/A-2.jpg")), incoming);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, renamed ? 1 : 0);
        // Rename moves, even in copy mode.
        QCOMPARE(QFile::exists(pics + QStringLiteral("/A.jpg")), !renamed);
    }

    // Where the dialog is never reached (the name was free at the first look),
    // the copy still never replaces the other spelling.
    void caseInsensitiveVolumeRefusesAtPublishing_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void caseInsensitiveVolumeRefusesAtPublishing()
    {
        QFETCH(bool, move);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        LoopMount exfat(tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            VORNET_MISSING_FIXTURE(exfat.error());
        const QString source = tmp.filePath(QStringLiteral("A.jpg"));
        const QByteArray incoming(90 * 1024, 'j');
        QVERIFY(writeFile(source, incoming));
        QVERIFY(writeFile(exfat.path() + QStringLiteral("/a.JPG"), "filed first"));

        files::FileServices files(TestTemporaryPrefix);
        // A copy looks at the source, then at the destination; a move between
        // two file systems looks at both itself and then copies.
        MissedLookInjector injector(move ? QList<int> { 2, 4 } : QList<int> { 2 });
        files.setFaultInjector(&injector);
        const files::FileOutcome outcome = move
            ? files.moveFile(source, exfat.path() + QStringLiteral("/A.jpg"))
            : files.copyFile(source, exfat.path() + QStringLiteral("/A.jpg"));
        QCOMPARE(injector.misses(), move ? 2 : 1);
        QCOMPARE(int(outcome.result), int(files::FileResult::TargetExists));
        QCOMPARE(allEntries(exfat.path()), QStringList { QStringLiteral("a.JPG") });
        QCOMPARE(readFile(exfat.path() + QStringLiteral("/a.JPG")), QByteArray("filed first"));
        QCOMPARE(readFile(source), incoming);
    }

    void readOnlyTarget_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("dialogShown");
        QTest::newRow("copy") << false << false << 0 << "Copy Failed!" << 0;
        QTest::newRow("move") << true << false << 0 << "Copy Failed!" << 0;
        // The deletion fails, so the dialog comes up again (and is cancelled).
        QTest::newRow("overwrite") << false << true << int(DuplicateOutcome::Overwrite) << "" << 2;
        QTest::newRow("rename") << true << true << int(DuplicateOutcome::Rename) << "Rename Failed!" << 1;
    }
    void readOnlyTarget()
    {
        QFETCH(bool, moveFiles);
        QFETCH(bool, duplicate);
        QFETCH(int, outcome);
        QFETCH(QString, warning);
        QFETCH(int, dialogShown);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        const QString folder = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(pics) && QDir().mkpath(folder));
        const QByteArray incoming(50 * 1024, 'r');
        QVERIFY(writeFile(pics + QStringLiteral("/b.jpg"), incoming));
        if (duplicate)
            QVERIFY(writeFile(folder + QStringLiteral("/b.jpg"), "filed first"));
        const QStringList before = allEntries(folder);
        ReadOnlyBindMount readOnly(folder, tmp.path());
        if (!readOnly.isValid())
            VORNET_MISSING_FIXTURE(readOnly.error());

        FilingRig rig(pics, readOnly.path(), moveFiles);
        if (duplicate)
            rig.resolver->answer(DuplicateOutcome(outcome), QStringLiteral("b2.jpg"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        rig.clickSlot(1);

        // A read-only volume says so.
        QCOMPARE(rig.messages.warnings,
            warning.isEmpty() ? QStringList() : QStringList { failedBecause(qPrintable(warning), EROFS) });
        QCOMPARE(int(rig.resolver->prepared.size()), dialogShown);
        QCOMPARE(allEntries(folder), before);
        if (duplicate)
            QCOMPARE(readFile(folder + QStringLiteral("/b.jpg")), QByteArray("filed first"));
        QCOMPARE(readFile(pics + QStringLiteral("/b.jpg")), incoming);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered:"));
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
    }

    // Beyond the copy that does not fit (tst_fileactions): a rename into a
    // full volume, and a volume whose inodes are used up, where the copy
    // fails at creating its file rather than at writing it.
    void exhaustedTarget_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no space, rename") << QByteArray("size=128k") << false << true << "Rename Failed!";
        QTest::newRow("no inodes, copy")
            << QByteArray("size=4m,nr_inodes=2") << false << false << "Copy Failed!";
        QTest::newRow("no inodes, move")
            << QByteArray("size=4m,nr_inodes=2") << true << false << "Copy Failed!";
    }
    void exhaustedTarget()
    {
        QFETCH(QByteArray, options);
        QFETCH(bool, moveFiles);
        QFETCH(bool, duplicate);
        QFETCH(QString, warning);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        TmpfsMount small(tmp.path(), options, QStringLiteral("limited"));
        if (!small.isValid())
            VORNET_MISSING_FIXTURE(small.error());
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        QVERIFY(QDir().mkpath(pics));
        const QByteArray incoming(200 * 1024, 'f');
        QVERIFY(writeFile(pics + QStringLiteral("/b.jpg"), incoming));
        // The one file the volume holds: a small one of the same name, or
        // one that takes the last inode.
        QVERIFY(
            writeFile(small.path() + (duplicate ? QStringLiteral("/b.jpg") : QStringLiteral("/other.jpg")),
                "there first"));
        const QStringList before = allEntries(small.path());

        FilingRig rig(pics, small.path(), moveFiles);
        rig.resolver->answer(DuplicateOutcome::Rename, QStringLiteral("b2.jpg"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        rig.clickSlot(1);

        // Used-up inodes and used-up blocks are both "no space" to the system.
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause(qPrintable(warning), ENOSPC) });
        QCOMPARE(allEntries(small.path()), before);
        QCOMPARE(readFile(pics + QStringLiteral("/b.jpg")), incoming);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
        QCOMPARE(rig.view->label6, QStringLiteral("K Transfered:"));
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
    }

    // exFAT holds no extended attributes: tagged pictures are filed there
    // whole all the same, and the user hears once in a run that their tags
    // stayed behind; an untagged picture says nothing.
    void tagsLeftBehindAreToldOncePerRun_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void tagsLeftBehindAreToldOncePerRun()
    {
        QFETCH(bool, moveFiles);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        AttributeMount pics(tmp.path(), QStringLiteral("pics"));
        if (!pics.isValid())
            VORNET_MISSING_FIXTURE(pics.error());
        LoopMount exfat(tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            VORNET_MISSING_FIXTURE(exfat.error());
        const QStringList names { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
            QStringLiteral("d.jpg") };
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(writeFile(pics.path() + QLatin1Char('/') + names[i], QByteArray(1024 * (i + 2), 'p')));
        QVERIFY(setAttribute(pics.path() + QStringLiteral("/a.jpg"), "user.xdg.tags", "holiday"));
        QVERIFY(setAttribute(pics.path() + QStringLiteral("/b.jpg"), "user.xdg.tags", "beach"));
        QVERIFY(setAttribute(pics.path() + QStringLiteral("/b.jpg"), "user.baloo.rating", "8"));
        QVERIFY(setAttribute(pics.path() + QStringLiteral("/d.jpg"), "user.xdg.tags", "family"));
        const QString told
            = QStringLiteral("Tags and other extended attributes could not be kept on this drive.");

        FilingRig rig(pics.path(), exfat.path(), moveFiles);
        QVERIFY(rig.select(QStringLiteral("c.jpg")));
        rig.clickSlot(1);
        QCOMPARE(rig.messages.warnings, QStringList());
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        rig.clickSlot(1);
        QCOMPARE(rig.messages.warnings, QStringList { told });
        QCOMPARE(rig.messages.warningButtons.at(0), actions::MessageService::WarningButtons::Ok);
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        rig.clickSlot(1);
        QCOMPARE(rig.messages.warnings, QStringList { told });
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 3);

        // The next run tells it again.
        rig.reset(pics.path());
        QVERIFY(rig.select(QStringLiteral("d.jpg")));
        rig.clickSlot(1);
        QCOMPARE(rig.messages.warnings, (QStringList { told, told }));
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 4);

        QCOMPARE(allEntries(exfat.path()), names);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(readFile(exfat.path() + QLatin1Char('/') + names[i]), QByteArray(1024 * (i + 2), 'p'));
            QCOMPARE(QFile::exists(pics.path() + QLatin1Char('/') + names[i]), !moveFiles);
        }
    }
};

VORNET_TEST(RealFileSystemsTest)
#include "tst_realfilesystems.moc"
