// SPDX-License-Identifier: MIT
// Filing by move across file systems in the real window while another
// program replaces the original (cp other.jpg .t && mv .t big.jpg, run as a
// program of its own at the moment the original is to be removed): both
// pictures stay, the filing counts and is journalled as a copy, and the user
// is told. The same for Undo of such a move, for an Overwrite and for a
// sidecar; and, where the trash's drive has no RENAME_NOREPLACE, a name
// another program takes meanwhile is never replaced by the trash. A copy
// whose unnamed file cannot be linked says why.
#include "TrashFixture.h"

#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/OtherProgram.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;
using Call = files::FaultInjector::Call;
using Moment = files::FaultInjector::Moment;

namespace {

const QString Big = QStringLiteral("big.jpg");
const QByteArray Older = "the picture filed before";

// The window on a folder of a.jpg, big.jpg and c.jpg on one volume, with
// target 1 "Keep" on another, and another program's picture other.jpg
// outside both.
struct AcrossRig
{
    // False, with the reason, where the volumes cannot be had here.
    bool setUp(TwoVolumes::Kind kind, bool moveFiles, QString *why, const QByteArray &existing = {})
    {
        volumes = std::make_unique<TwoVolumes>(rig.tmp.path(), kind);
        if (!volumes->isValid()) {
            *why = volumes->error();
            return false;
        }
        rig.pics = volumes->from() + QStringLiteral("/pics");
        keep = rig.withOneTarget(
            QDir(rig.tmp.path()).relativeFilePath(volumes->to() + QStringLiteral("/keep")), "Keep",
            moveFiles);
        other = rig.tmp.filePath(QStringLiteral("other.jpg"));
        if (keep.isEmpty() || !QDir().mkpath(rig.pics) || !writeImage(other, makeTestImage(30, 20, 9), "jpg"))
            return false;
        for (const QString &name : { QStringLiteral("a.jpg"), Big, QStringLiteral("c.jpg") }) {
            if (!writeImage(rig.picture(name), makeTestImage(64, 48, quint32(name.size())), "jpg"))
                return false;
        }
        if (!existing.isNull() && !writeFile(keep + QLatin1Char('/') + Big, existing))
            return false;
        picture = readFile(rig.picture(Big));
        otherBytes = readFile(other);
        rig.start();
        return QTest::qWaitForWindowActive(rig.form()) && rig.select(Big);
    }

    // Another program replaces the file at path with other.jpg at the
    // which-th removal after a copy (counting from 1) of what the window does next.
    void replaceAtRemoval(const QString &path, int which = 1)
    {
        meddler.whenReached = [this, path, which](Moment moment) {
            if (moment == Moment::SourceRemoval && ++removals == which)
                replaced = replaceByAnotherProgram(path, other);
        };
        rig.form()->fileServices().setFaultInjector(&meddler);
    }
    void leaveAlone()
    {
        rig.form()->fileServices().setFaultInjector(nullptr);
        meddler.whenReached = nullptr;
    }

    // Ctrl+Z as the user gives it, where the keys go, once the picture
    // shown before is there; then the wait for the one it shows.
    bool undo()
    {
        if (!rig.waitUntilShown())
            return false;
        if (QApplication::activeWindow() != rig.form())
            QApplication::setActiveWindow(rig.form());
        if (QApplication::activeWindow() != rig.form())
            return false;
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Z, Qt::ControlModifier);
        return rig.waitUntilShown();
    }
    // The number key of target 1; then the wait for the picture it shows.
    bool fileByKey()
    {
        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);
        return rig.waitUntilShown();
    }

    QString lastAction() const
    {
        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        return journal.isEmpty() ? QString() : journal.last().value("action").toString();
    }
    QString kTransferred() const { return QStringLiteral("K Transfered: %1 k").arg(picture.size() / 1024); }

    MainFormRig rig;
    std::unique_ptr<TwoVolumes> volumes;
    QString keep;
    QString other;
    QByteArray picture;
    QByteArray otherBytes;
    CountingFaultInjector meddler;
    int removals = 0;
    bool replaced = false;
};

void addVolumeRows()
{
    QTest::addColumn<int>("volumes");
    for (TwoVolumes::Kind kind : { TwoVolumes::Kind::Tmpfs, TwoVolumes::Kind::BtrfsToExfat })
        QTest::addRow("%s", TwoVolumes::name(kind)) << int(kind);
}

} // namespace

class ChangedOriginalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aMoveKeepsAnOriginalReplacedMeanwhile_data()
    {
        QTest::addColumn<int>("volumes");
        QTest::addColumn<bool>("byKey"); // the key 1, else a click on the target's cell
        for (TwoVolumes::Kind kind : { TwoVolumes::Kind::Tmpfs, TwoVolumes::Kind::BtrfsToExfat }) {
            QTest::addRow("%s, key 1", TwoVolumes::name(kind)) << int(kind) << true;
            QTest::addRow("%s, click", TwoVolumes::name(kind)) << int(kind) << false;
        }
    }
    void aMoveKeepsAnOriginalReplacedMeanwhile()
    {
        QFETCH(int, volumes);
        QFETCH(bool, byKey);
        AcrossRig across;
        MainFormRig &rig = across.rig;
        QString why;
        if (!across.setUp(TwoVolumes::Kind(volumes), true, &why))
            QSKIP(qPrintable(why));

        across.replaceAtRemoval(rig.picture(Big));
        if (byKey)
            QVERIFY(across.fileByKey());
        else
            rig.clickTarget(0);
        across.leaveAlone();

        QVERIFY(across.replaced);
        QCOMPARE(rig.messages.warnings, QStringList { sourceChangedText(Big) });
        // Both pictures stay: the filed one in the target, the other
        // program's under the original's name, listed and selected.
        QCOMPARE(readFile(across.keep + QLatin1Char('/') + Big), across.picture);
        QCOMPARE(rig.filesIn(across.keep), QStringList { Big });
        QCOMPARE(readFile(rig.picture(Big)), across.otherBytes);
        QCOMPARE(rig.list()->names(), (QStringList { "a.jpg", Big, "c.jpg" }));
        QCOMPARE(rig.selectedName(), Big);
        // Counted as a copy.
        const state::LifetimeTotals totals = rig.form()->counters().totals();
        QCOMPARE(totals.TotalFilesTransferred, 1);
        QCOMPARE(totals.TotalFilesDeleted, 0);
        QCOMPARE(rig.label("Label6")->text(), across.kTransferred());
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal[0].value("action").toString(), QStringLiteral("copy"));
        QCOMPARE(journal[0].value("source").toString(), rig.picture(Big));
        QCOMPARE(journal[0].value("target").toString(), across.keep + QLatin1Char('/') + Big);
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Copy of big.jpg to Keep"));

        // Undo takes the copy back out of the target and leaves the other
        // program's picture alone.
        rig.messages.clear();
        QVERIFY(across.undo());
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(rig.filesIn(across.keep), QStringList());
        QCOMPARE(readFile(rig.picture(Big)), across.otherBytes);
        QVERIFY(rig.nothingCounted());
        QCOMPARE(across.lastAction(), QStringLiteral("undo copy"));
        rig.stop();
    }

    // Undo of a move across file systems copies the picture back; a file
    // another program put in the target meanwhile stays there.
    void undoOfAMoveKeepsAFileReplacedMeanwhile_data() { addVolumeRows(); }
    void undoOfAMoveKeepsAFileReplacedMeanwhile()
    {
        QFETCH(int, volumes);
        AcrossRig across;
        MainFormRig &rig = across.rig;
        QString why;
        if (!across.setUp(TwoVolumes::Kind(volumes), true, &why))
            QSKIP(qPrintable(why));
        QVERIFY(across.fileByKey());
        QVERIFY(rig.messages.warnings.isEmpty());
        QVERIFY(!QFile::exists(rig.picture(Big)));
        const QString filed = across.keep + QLatin1Char('/') + Big;

        across.replaceAtRemoval(filed);
        QVERIFY(across.undo());
        across.leaveAlone();

        QVERIFY(across.replaced);
        QCOMPARE(rig.messages.warnings,
            QStringList {
                QStringLiteral("big.jpg is back in %1, but the file in %2 was changed meanwhile and was kept")
                    .arg(rig.pics, across.keep) });
        QCOMPARE(readFile(rig.picture(Big)), across.picture);
        QCOMPARE(readFile(filed), across.otherBytes);
        QCOMPARE(rig.selectedName(), Big);
        QVERIFY(rig.nothingCounted());
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo"));
        rig.stop();
    }

    // Overwrite by move across file systems: the incoming picture replaces
    // the one in the target, and an original replaced meanwhile stays; with
    // Delete to Trash, the replaced picture is in the target volume's trash
    // and Undo brings it back.
    void anOverwriteKeepsAnOriginalReplacedMeanwhile_data()
    {
        QTest::addColumn<int>("volumes");
        QTest::addColumn<bool>("trash");
        QTest::newRow("tmpfs to tmpfs, the replaced one deleted") << int(TwoVolumes::Kind::Tmpfs) << false;
        QTest::newRow("tmpfs to tmpfs, the replaced one linked into the trash")
            << int(TwoVolumes::Kind::Tmpfs) << true;
        QTest::newRow("btrfs to exFAT, the replaced one moved into the trash")
            << int(TwoVolumes::Kind::BtrfsToExfat) << true;
    }
    void anOverwriteKeepsAnOriginalReplacedMeanwhile()
    {
        QFETCH(int, volumes);
        QFETCH(bool, trash);
        AcrossRig across;
        MainFormRig &rig = across.rig;
        QString why;
        if (!across.setUp(TwoVolumes::Kind(volumes), true, &why, Older))
            QSKIP(qPrintable(why));
        if (trash)
            QVERIFY(turnOnTrash(rig));
        QVERIFY(rig.select(Big));
        const QString filed = across.keep + QLatin1Char('/') + Big;
        const QString trashed
            = across.volumes->to() + QStringLiteral("/.Trash-%1/files/").arg(::geteuid()) + Big;

        across.replaceAtRemoval(rig.picture(Big));
        ModalScript script;
        clickInDialog(script, "Button3");
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        across.leaveAlone();

        QVERIFY(across.replaced);
        QCOMPARE(rig.messages.warnings, QStringList { sourceChangedText(Big) });
        QCOMPARE(readFile(filed), across.picture);
        QCOMPARE(readFile(rig.picture(Big)), across.otherBytes);
        QCOMPARE(rig.selectedName(), Big);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
        QCOMPARE(across.lastAction(), QStringLiteral("overwrite"));
        if (!trash) {
            QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Overwrite of big.jpg in Keep"));
            rig.stop();
            return;
        }
        QCOMPARE(readFile(trashed), Older);

        // Taken back as the copy it was: the filed picture goes, the replaced
        // one comes back, and the other program's picture stays.
        rig.messages.clear();
        QVERIFY(across.undo());
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(readFile(filed), Older);
        QVERIFY(!QFile::exists(trashed));
        QCOMPARE(readFile(rig.picture(Big)), across.otherBytes);
        QVERIFY(rig.nothingCounted());
        rig.stop();
    }

    // A sidecar moved across file systems, replaced by another program at
    // its removal (when filed, or when Undo brings it back), stays where it
    // is; the picture's move is not affected.
    void aSidecarReplacedMeanwhileStays_data()
    {
        QTest::addColumn<bool>("undone");
        QTest::newRow("filed") << false;
        QTest::newRow("undone") << true;
    }
    void aSidecarReplacedMeanwhileStays()
    {
        QFETCH(bool, undone);
        AcrossRig across;
        MainFormRig &rig = across.rig;
        const QString sidecar = QStringLiteral("big.xmp");
        const QByteArray tags = "<x:xmpmeta>rating 5</x:xmpmeta>";
        QString why;
        if (!across.setUp(TwoVolumes::Kind::Tmpfs, true, &why))
            QSKIP(qPrintable(why));
        QVERIFY(writeFile(rig.picture(sidecar), tags));
        const QString filedSidecar = across.keep + QLatin1Char('/') + sidecar;
        // The picture's removal comes first, then its sidecar's.
        if (!undone)
            across.replaceAtRemoval(rig.picture(sidecar), 2);
        QVERIFY(across.fileByKey());
        across.leaveAlone();
        if (undone) {
            QVERIFY(rig.messages.warnings.isEmpty());
            across.replaceAtRemoval(filedSidecar, 2);
            QVERIFY(across.undo());
            across.leaveAlone();
        }

        QVERIFY(across.replaced);
        const QString warning = undone
            ? QStringLiteral(
                "The sidecar big.xmp is back in %1, but the file in %2 was changed meanwhile and was kept")
                  .arg(rig.pics, across.keep)
            : QStringLiteral("The sidecar big.xmp stayed in %1: its copy is in %2, but it was changed here "
                             "meanwhile and was kept")
                  .arg(rig.pics, across.keep);
        QCOMPARE(rig.messages.warnings, QStringList { warning });
        QCOMPARE(readFile(undone ? rig.picture(sidecar) : filedSidecar), tags);
        QCOMPARE(readFile(undone ? filedSidecar : rig.picture(sidecar)), across.otherBytes);
        QCOMPARE(readFile(undone ? rig.picture(Big) : across.keep + QLatin1Char('/') + Big), across.picture);
        QCOMPARE(QFile::exists(rig.picture(Big)), undone);
        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        QCOMPARE(journal.size(), undone ? 4 : 2);
        QCOMPARE(journal[0].value("action").toString(), QStringLiteral("move"));
        QCOMPARE(
            journal[1].value("action").toString(), undone ? QStringLiteral("move") : QStringLiteral("copy"));
        QCOMPARE(journal[1].value("sidecar_of").toString(), rig.picture(Big));
        rig.stop();
    }

    // Without /proc, the unnamed copy is linked by its descriptor; when that
    // link fails, the box gives its own reason.
    void aCopyWhoseLinkFailsSaysWhy_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("no space") << ENOSPC;
        QTest::newRow("quota") << EDQUOT;
    }
    void aCopyWhoseLinkFailsSaysWhy()
    {
        QFETCH(int, error);
        AcrossRig across;
        MainFormRig &rig = across.rig;
        QString why;
        if (!across.setUp(TwoVolumes::Kind::Tmpfs, false, &why))
            QSKIP(qPrintable(why));
        struct NoProc : CountingFaultInjector
        {
            int second = 0;
            int errorFor(Call call) override
            {
                const int planned = CountingFaultInjector::errorFor(call);
                if (call != Call::Link)
                    return planned;
                return callCount(Call::Link) == 1 ? ENOENT : callCount(Call::Link) == 2 ? second : planned;
            }
        } noProc;
        noProc.second = error;
        rig.form()->fileServices().setFaultInjector(&noProc);
        QVERIFY(across.fileByKey());
        rig.form()->fileServices().setFaultInjector(nullptr);

        QCOMPARE(noProc.callCount(Call::Link), 2);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Copy Failed!", error) });
        QCOMPARE(rig.filesIn(across.keep), QStringList());
        QCOMPARE(readFile(rig.picture(Big)), across.picture);
        QVERIFY(rig.nothingCounted());
        rig.stop();
    }

    // On exFAT (no RENAME_NOREPLACE) Del puts the picture into the volume's
    // trash and Ctrl+Z takes it back out; a name another program takes
    // meanwhile, in the trash or in the folder, is never replaced.
    void theTrashOnExfatReplacesNothing_data()
    {
        QTest::addColumn<bool>("intruder");
        QTest::newRow("nobody else") << false;
        QTest::newRow("another program takes the names") << true;
    }
    void theTrashOnExfatReplacesNothing()
    {
        QFETCH(bool, intruder);
        MainFormRig rig;
        LoopMount exfat(rig.tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            QSKIP(qPrintable(exfat.error()));
        rig.pics = exfat.path() + QStringLiteral("/pics");
        QVERIFY(QDir().mkpath(rig.pics));
        QVERIFY(writeFile(rig.settingsPath, "[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n"));
        QVERIFY(startOnB(rig));
        QVERIFY(turnOnTrash(rig));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        const QString trash = exfat.path() + QStringLiteral("/.Trash-%1").arg(::geteuid());

        // Before each step after the first rename (which exFAT refuses),
        // another program puts its file under the name if it is free.
        struct Intruder : CountingFaultInjector
        {
            QString path;
            bool on = false;
            int renames = 0;
            int errorFor(Call call) override
            {
                const bool afterFirstRename = renames >= 1;
                if (call == Call::Rename)
                    ++renames;
                if (on && afterFirstRename && (call == Call::Create || call == Call::Rename)
                    && !QFile::exists(path))
                    writeFile(path, "stray");
                return CountingFaultInjector::errorFor(call);
            }
        } watcher;
        watcher.on = intruder;
        watcher.path = trash + QStringLiteral("/files/b.jpg");
        rig.form()->trash().setFaultInjector(&watcher);
        pressDelete(rig, QStringLiteral("Del"));
        rig.form()->trash().setFaultInjector(nullptr);

        QVERIFY(rig.messages.warnings.isEmpty());
        QVERIFY(watcher.renames > 1);
        const QString trashed
            = trash + (intruder ? QStringLiteral("/files/b.2.jpg") : QStringLiteral("/files/b.jpg"));
        QCOMPARE(readFile(trashed), picture);
        const QStringList inFiles = intruder ? QStringList { "b.2.jpg", "b.jpg" } : QStringList { "b.jpg" };
        QCOMPARE(allEntries(trash + QStringLiteral("/files")), inFiles);
        QCOMPARE(allEntries(trash + QStringLiteral("/info")),
            QStringList { intruder ? "b.2.jpg.trashinfo" : "b.jpg.trashinfo" });
        if (intruder)
            QCOMPARE(readFile(watcher.path), QByteArray("stray"));
        QCOMPARE(rig.filesIn(rig.pics), (QStringList { "a.jpg", "c.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);

        watcher.reset();
        watcher.renames = 0;
        watcher.path = rig.picture("b.jpg");
        rig.form()->trash().setFaultInjector(&watcher);
        if (QApplication::activeWindow() != rig.form())
            QApplication::setActiveWindow(rig.form());
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Z, Qt::ControlModifier);
        rig.form()->trash().setFaultInjector(nullptr);
        // The old name was claimed: RENAME_NOREPLACE was refused.
        QVERIFY(watcher.callCount(Call::Create) >= 1);
        if (intruder) {
            QCOMPARE(rig.messages.warnings,
                QStringList {
                    QStringLiteral("Cannot undo the Delete of b.jpg: %1 holds a file of that name now")
                        .arg(rig.pics) });
            QCOMPARE(readFile(rig.picture("b.jpg")), QByteArray("stray"));
            QCOMPARE(readFile(trashed), picture);
            QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        } else {
            QVERIFY(rig.messages.warnings.isEmpty());
            QCOMPARE(readFile(rig.picture("b.jpg")), picture);
            QCOMPARE(allEntries(trash + QStringLiteral("/files")), QStringList());
            QCOMPARE(allEntries(trash + QStringLiteral("/info")), QStringList());
            QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
            QVERIFY(rig.nothingCounted());
        }
        QCOMPARE(rig.filesIn(rig.pics), (QStringList { "a.jpg", "b.jpg", "c.jpg" }));
        rig.stop();
    }
};

VORNET_TEST(ChangedOriginalTest)
#include "tst_changedoriginal.moc"
