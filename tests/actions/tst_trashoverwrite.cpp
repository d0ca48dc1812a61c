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
#include "common/MissingFixture.h"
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

// b.jpg in pics/ and an older b.jpg in target/, on the scratch folder's file
// system (the rig's home trash takes the old one) or on a fresh exFAT volume
// (its own .Trash-$uid), with the file actions ready to file by Overwrite
// with Delete to Trash on.
struct OverwriteCase
{
    // False, with the reason, where exFAT cannot be mounted here.
    bool setUp(bool onExfat, bool moveFiles, QString *why)
    {
        QString root = tmp.path();
        if (onExfat) {
            exfat = std::make_unique<LoopMount>(tmp.path(), LoopMount::exfat(), 16 << 20, "exfat");
            if (!exfat->isValid()) {
                *why = exfat->error();
                return false;
            }
            root = exfat->path();
        }
        pics = root + QStringLiteral("/pics");
        dest = root + QStringLiteral("/target/b.jpg");
        if (!QDir().mkpath(pics) || !QDir().mkpath(root + QStringLiteral("/target"))
            || !writeFile(pics + QStringLiteral("/b.jpg"), incoming) || !writeFile(dest, Existing))
            return false;
        rig = std::make_unique<FilingRig>(pics, root + QStringLiteral("/target"), moveFiles);
        rig->deleteToTrash = true;
        rig->reset(pics);
        trash = onExfat ? root + QStringLiteral("/.Trash-") + QString::number(::geteuid())
                        : rig->dataHome + QStringLiteral("/Trash");
        return true;
    }
    // Files b.jpg into the target, the dialog answering Overwrite, with
    // the injector on the file services and the trash.
    void overwrite(files::FaultInjector *injector)
    {
        rig->files.setFaultInjector(injector);
        rig->trash.setFaultInjector(injector);
        QVERIFY(rig->view->select(QStringLiteral("b.jpg")));
        rig->resolver->answer(DuplicateOutcome::Overwrite);
        rig->clickSlot(1);
        rig->files.setFaultInjector(nullptr);
        rig->trash.setFaultInjector(nullptr);
    }

    QTemporaryDir tmp;
    std::unique_ptr<LoopMount> exfat;
    QByteArray incoming = randomBytes(100 * 1024, 7);
    QString pics;
    QString dest;
    QString trash; // where the replaced file goes
    std::unique_ptr<FilingRig> rig;
};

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
        OverwriteCase overwrite;
        QString why;
        if (!overwrite.setUp(exfat, moveFiles, &why))
            VORNET_MISSING_FIXTURE(why);
        NameWatcher watcher(overwrite.dest);
        overwrite.overwrite(&watcher);
        const FilingRig &rig = *overwrite.rig;

        QCOMPARE(rig.messages.warnings, QStringList());
        QCOMPARE(readFile(overwrite.dest), overwrite.incoming);
        QCOMPARE(readFile(overwrite.trash + QStringLiteral("/files/b.jpg")), Existing);
        const QByteArray info = readFile(overwrite.trash + QStringLiteral("/info/b.jpg.trashinfo"));
        QVERIFY2(info.contains(exfat ? QByteArray("\nPath=target/b.jpg\n")
                                     : "\nPath=" + QFile::encodeName(overwrite.dest)),
            info.constData());
        QCOMPARE(QFile::exists(overwrite.pics + QStringLiteral("/b.jpg")), !moveFiles);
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
        OverwriteCase overwrite;
        QString why;
        if (!overwrite.setUp(true, false, &why))
            VORNET_MISSING_FIXTURE(why);
        CountingFaultInjector faults;
        // The files made before the copy's own: the probe that tells the
        // target from the browsed folder, two .trashinfo files (one for the
        // link that exFAT refuses, one for the move into the trash) and the
        // claim of the name in the trash's files/ (exFAT has no
        // RENAME_NOREPLACE).
        faults.failNext(Call::Create, ENOSPC, 1, 4);
        overwrite.overwrite(&faults);
        const FilingRig &rig = *overwrite.rig;

        QCOMPARE(faults.failuresInjected(), 1);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Copy Failed!", ENOSPC) });
        QCOMPARE(readFile(overwrite.dest), Existing);
        QCOMPARE(allEntries(overwrite.trash + QStringLiteral("/files")), QStringList());
        QCOMPARE(allEntries(overwrite.trash + QStringLiteral("/info")), QStringList());
        QCOMPARE(readFile(overwrite.pics + QStringLiteral("/b.jpg")), overwrite.incoming);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
    }
};

VORNET_TEST(TrashOverwriteTest)
#include "tst_trashoverwrite.moc"
