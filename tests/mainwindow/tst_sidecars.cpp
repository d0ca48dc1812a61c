// SPDX-License-Identifier: MIT
// Sidecars (.xmp) in the real window: Del, Delete to Trash, filing by a
// number key (copy and move), the duplicate dialog's Overwrite and Rename
// and File › Undo take them along with their picture; one whose name is
// taken in the target stays, nothing is overwritten and the user is told;
// the "<base>.xmp" of a RAW+JPEG pair goes with the last of the pair; and a
// sidecar copy that fails half-way leaves nothing behind.
#include "TrashFixture.h"

#include "common/CountingFaultInjector.h"
#include "common/FormatFixtures.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;

namespace {

const QByteArray Existing = "the picture filed before";
const QByteArray OwnSidecar = "<x:xmpmeta>b.jpg's own</x:xmpmeta>";
const QByteArray BaseSidecar = "<x:xmpmeta>b's</x:xmpmeta>";

QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The files of a folder (hidden ones too, so that a leftover shows), in a
// fixed order; none when it does not exist.
QStringList filesOf(const MainFormRig &rig, const QString &dir)
{
    return sorted(rig.filesIn(dir));
}

// The journal's lines of the sidecars that followed the picture.
QList<QJsonObject> sidecarLines(const MainFormRig &rig, const QString &picture)
{
    QList<QJsonObject> lines;
    for (const QJsonObject &line : journalOf(rig.journalPath)) {
        if (line.value("sidecar_of").toString() == picture)
            lines << line;
    }
    return lines;
}

// A key where the main window's keys go.
bool press(MainFormRig &rig, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A user presses once the picture shown before is there, and waits for
    // the one the key shows.
    if (!rig.waitUntilShown())
        return false;
    // The offscreen platform can go on naming a closed menu or dialog as the
    // active window, which keeps the window's shortcuts from it.
    if (QApplication::activeWindow() != rig.form())
        QApplication::setActiveWindow(rig.form());
    if (QApplication::activeWindow() != rig.form())
        return false;
    QTest::keyClick(rig.keyReceiver(), key, modifiers);
    return rig.waitUntilShown();
}

bool pressCtrlZ(MainFormRig &rig)
{
    return press(rig, Qt::Key_Z, Qt::ControlModifier);
}

void overwriteRows()
{
    QTest::addColumn<bool>("moveFiles");
    QTest::addColumn<bool>("trash");
    QTest::newRow("copy, to the trash") << false << true;
    QTest::newRow("move, to the trash") << true << true;
    QTest::newRow("copy, for good") << false << false;
    QTest::newRow("move, for good") << true << false;
}

} // namespace

class SidecarsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // b.jpg with its own sidecar and one of its base name in another letter
    // case; a.jpg's sidecar is not b's and stays.
    void everyActionTakesThem_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Del") << "Del";
        QTest::newRow("Delete to Trash") << "trash";
        QTest::newRow("copy by key 1") << "copy";
        QTest::newRow("move by key 1") << "move";
    }
    void everyActionTakesThem()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", how == QLatin1String("move"));
        QVERIFY(!keep.isEmpty());
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), OwnSidecar));
        QVERIFY(writeFile(rig.picture("b.XMP"), BaseSidecar));
        QVERIFY(writeFile(rig.picture("a.jpg.xmp"), "a's"));
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        const QStringList everything = filesOf(rig, rig.pics);
        const QStringList withoutB { "a.jpg", "a.jpg.xmp", "c.jpg" };
        const QStringList b { "b.XMP", "b.jpg", "b.jpg.xmp" };
        // The sidecars are no pictures of the list.
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        if (how == QLatin1String("trash")) {
            QVERIFY(turnOnTrash(rig));
            QVERIFY(rig.select(QStringLiteral("b.jpg")));
        }

        if (how == QLatin1String("Del") || how == QLatin1String("trash"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        else
            QTest::keyClick(rig.keyReceiver(), Qt::Key_1);
        QVERIFY(rig.waitUntilShown());

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        const state::LifetimeTotals totals = rig.form()->counters().totals();
        QString action = how;
        if (how == QLatin1String("Del")) {
            action = QStringLiteral("delete");
            QCOMPARE(filesOf(rig, rig.pics), withoutB);
            QCOMPARE(totals.TotalFilesDeleted, 1);
        } else if (how == QLatin1String("trash")) {
            QCOMPARE(filesOf(rig, rig.pics), withoutB);
            QCOMPARE(filesOf(rig, homeTrash(rig, "files")), b);
            QCOMPARE(readFile(homeTrash(rig, "files/b.jpg.xmp")), OwnSidecar);
            QCOMPARE(readFile(homeTrash(rig, "files/b.XMP")), BaseSidecar);
            QCOMPARE(totals.TotalFilesDeleted, 1);
        } else {
            QCOMPARE(filesOf(rig, rig.pics), how == QLatin1String("copy") ? everything : withoutB);
            QCOMPARE(filesOf(rig, keep), b);
            QCOMPARE(readFile(keep + "/b.jpg"), picture);
            QCOMPARE(readFile(keep + "/b.jpg.xmp"), OwnSidecar);
            QCOMPARE(readFile(keep + "/b.XMP"), BaseSidecar);
            // Counted as one picture, of the picture's size.
            QCOMPARE(totals.TotalFilesTransferred, 1);
            QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
            QCOMPARE(
                rig.label("Label6")->text(), QStringLiteral("K Transfered: %1 k").arg(picture.size() / 1024));
        }
        const QList<QJsonObject> lines = sidecarLines(rig, rig.picture("b.jpg"));
        QCOMPARE(lines.size(), 2);
        for (const QJsonObject &line : lines)
            QCOMPARE(line.value("action").toString(), action);
        QCOMPARE(journalOf(rig.journalPath).first().value("source").toString(), rig.picture("b.jpg"));

        if (how == QLatin1String("Del"))
            return; // a delete for good cannot be undone
        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, rig.pics), everything);
        QCOMPARE(readFile(rig.picture("b.jpg.xmp")), OwnSidecar);
        QCOMPARE(readFile(rig.picture("b.XMP")), BaseSidecar);
        QCOMPARE(filesOf(rig, keep), QStringList());
        if (how == QLatin1String("trash"))
            QCOMPARE(filesOf(rig, homeTrash(rig, "files")), QStringList());
        QVERIFY(rig.nothingCounted());
        QCOMPARE(sidecarLines(rig, rig.picture("b.jpg")).size(), 4);
        QCOMPARE(sidecarLines(rig, rig.picture("b.jpg")).last().value("action").toString(),
            QStringLiteral("undo ") + action);
    }

    // The replaced picture's sidecars go where it goes; the incoming
    // picture's take their names.
    void overwriteTakesThem_data() { overwriteRows(); }
    void overwriteTakesThem()
    {
        QFETCH(bool, moveFiles);
        QFETCH(bool, trash);
        MainFormRig rig;
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), OwnSidecar));
        QVERIFY(startWithDuplicate(rig, Existing, moveFiles, trash));
        const QString keep = rig.tmp.filePath("keep");
        QVERIFY(writeFile(keep + "/b.jpg.xmp", "the replaced picture's own"));
        QVERIFY(writeFile(keep + "/b.xmp", "the replaced picture's base"));
        const QByteArray incoming = readFile(rig.picture("b.jpg"));
        ModalScript script;
        clickInDialog(script, "Button3");
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList({ "b.jpg", "b.jpg.xmp" }));
        QCOMPARE(readFile(keep + "/b.jpg"), incoming);
        QCOMPARE(readFile(keep + "/b.jpg.xmp"), OwnSidecar);
        QCOMPARE(filesOf(rig, rig.pics),
            moveFiles ? QStringList({ "a.jpg", "c.jpg" })
                      : QStringList({ "a.jpg", "b.jpg", "b.jpg.xmp", "c.jpg" }));
        if (!trash) {
            QVERIFY(filesOf(rig, homeTrash(rig, "files")).isEmpty());
            return; // the replaced picture is gone for good: no undo
        }
        QCOMPARE(filesOf(rig, homeTrash(rig, "files")), QStringList({ "b.jpg", "b.jpg.xmp", "b.xmp" }));
        QCOMPARE(readFile(homeTrash(rig, "files/b.jpg.xmp")), QByteArray("the replaced picture's own"));
        QCOMPARE(readFile(homeTrash(rig, "files/b.xmp")), QByteArray("the replaced picture's base"));

        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList({ "b.jpg", "b.jpg.xmp", "b.xmp" }));
        QCOMPARE(readFile(keep + "/b.jpg"), Existing);
        QCOMPARE(readFile(keep + "/b.jpg.xmp"), QByteArray("the replaced picture's own"));
        QCOMPARE(readFile(keep + "/b.xmp"), QByteArray("the replaced picture's base"));
        QCOMPARE(filesOf(rig, rig.pics), QStringList({ "a.jpg", "b.jpg", "b.jpg.xmp", "c.jpg" }));
        QCOMPARE(readFile(rig.picture("b.jpg.xmp")), OwnSidecar);
        QCOMPARE(filesOf(rig, homeTrash(rig, "files")), QStringList());
    }

    void renameGivesThemTheNewName()
    {
        MainFormRig rig;
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), OwnSidecar));
        QVERIFY(writeFile(rig.picture("b.xmp"), BaseSidecar));
        QVERIFY(startWithDuplicate(rig, Existing, false, false));
        const QString keep = rig.tmp.filePath("keep");
        ModalScript script;
        script.on("OverForm", [](QDialog *dialog) {
            QLineEdit *name = child<QLineEdit>(dialog, "Edit2");
            name->clear();
            QTest::keyClicks(name, QStringLiteral("b2.jpg"));
            QTest::mouseClick(child<QPushButton>(dialog, "BitBtn1"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList({ "b.jpg", "b2.jpg", "b2.jpg.xmp", "b2.xmp" }));
        QCOMPARE(readFile(keep + "/b.jpg"), Existing);
        QCOMPARE(readFile(keep + "/b2.jpg.xmp"), OwnSidecar);
        QCOMPARE(readFile(keep + "/b2.xmp"), BaseSidecar);
        QCOMPARE(filesOf(rig, rig.pics), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(sidecarLines(rig, rig.picture("b.jpg")).first().value("action").toString(),
            QStringLiteral("rename"));

        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList { "b.jpg" });
        QCOMPARE(filesOf(rig, rig.pics), QStringList({ "a.jpg", "b.jpg", "b.jpg.xmp", "b.xmp", "c.jpg" }));
        QCOMPARE(readFile(rig.picture("b.jpg.xmp")), OwnSidecar);
        QCOMPARE(readFile(rig.picture("b.xmp")), BaseSidecar);
    }

    // The picture is filed and counted; the sidecar whose name the target
    // holds stays, the file there is untouched, and Undo leaves it too.
    void aTakenNameStays_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void aTakenNameStays()
    {
        QFETCH(bool, moveFiles);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", moveFiles);
        QVERIFY(!keep.isEmpty());
        const QByteArray theirs = "another picture's sidecar";
        QVERIFY(writeFile(keep + "/b.jpg.xmp", theirs));
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), OwnSidecar));
        QVERIFY(writeFile(rig.picture("b.xmp"), BaseSidecar));
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));

        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);

        QCOMPARE(readFile(keep + "/b.jpg"), picture);
        QCOMPARE(readFile(keep + "/b.jpg.xmp"), theirs);
        QCOMPARE(readFile(keep + "/b.xmp"), BaseSidecar);
        QCOMPARE(filesOf(rig, keep), QStringList({ "b.jpg", "b.jpg.xmp", "b.xmp" }));
        QCOMPARE(readFile(rig.picture("b.jpg.xmp")), OwnSidecar);
        QCOMPARE(filesOf(rig, rig.pics),
            moveFiles ? QStringList({ "a.jpg", "b.jpg.xmp", "c.jpg" })
                      : QStringList({ "a.jpg", "b.jpg", "b.jpg.xmp", "b.xmp", "c.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.messages.warnings.size(), 1);
        const QString warning = rig.messages.warnings.first();
        QVERIFY2(warning.contains(QStringLiteral("b.jpg.xmp stayed in ") + rig.pics)
                && warning.contains(keep + " holds a file of that name") && !warning.contains("b.xmp"),
            qPrintable(warning));
        QCOMPARE(sidecarLines(rig, rig.picture("b.jpg")).size(), 1);

        rig.messages.clear();
        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList { "b.jpg.xmp" });
        QCOMPARE(readFile(keep + "/b.jpg.xmp"), theirs);
        QCOMPARE(filesOf(rig, rig.pics), QStringList({ "a.jpg", "b.jpg", "b.jpg.xmp", "b.xmp", "c.jpg" }));
        QCOMPARE(readFile(rig.picture("b.xmp")), BaseSidecar);
    }

    // Undo brings the picture back; a sidecar whose old name has been taken
    // since stays in the target, and the file under that name is untouched.
    void undoLeavesASidecarWhoseNameIsTaken()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(!keep.isEmpty());
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), OwnSidecar));
        QVERIFY(writeFile(rig.picture("b.xmp"), BaseSidecar));
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        QVERIFY(press(rig, Qt::Key_1));
        QCOMPARE(filesOf(rig, keep), QStringList({ "b.jpg", "b.jpg.xmp", "b.xmp" }));
        const QByteArray since = "written by a photo tool since";
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), since));

        QVERIFY(pressCtrlZ(rig));
        QCOMPARE(readFile(rig.picture("b.jpg")), picture);
        QCOMPARE(readFile(rig.picture("b.xmp")), BaseSidecar);
        QCOMPARE(readFile(rig.picture("b.jpg.xmp")), since);
        QCOMPARE(filesOf(rig, keep), QStringList { "b.jpg.xmp" });
        QCOMPARE(readFile(keep + "/b.jpg.xmp"), OwnSidecar);
        QVERIFY(rig.nothingCounted());
        QCOMPARE(rig.messages.warnings.size(), 1);
        QVERIFY2(rig.messages.warnings.first().contains(
                     QStringLiteral("The sidecar b.jpg.xmp did not come back to ") + rig.pics),
            qPrintable(rig.messages.warnings.first()));
    }

    // Names are bytes: a Latin-1 picture name and its sidecars, filed by key
    // and brought back by Undo.
    void aNameThatIsNotUtf8()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(!keep.isEmpty());
        const auto cleanup = qScopeGuard([&rig] {
            rig.stop();
            // QTemporaryDir cannot remove names that are not UTF-8 itself.
            removeTree(rig.tmp.path());
        });
        const QString name = files::fromFileName("caf\xe9.jpg");
        QVERIFY(writeImage(rig.tmp.filePath("made.jpg"), makeTestImage(30, 20), "jpg"));
        const QByteArray picture = readFile(rig.tmp.filePath("made.jpg"));
        const QByteArray pics = files::toFileName(rig.pics).value();
        QVERIFY(::rename(QFile::encodeName(rig.tmp.filePath("made.jpg")).constData(),
                    (pics + "/caf\xe9.jpg").constData())
            == 0);
        QVERIFY(writeBytes(pics + "/caf\xe9.jpg.xmp", OwnSidecar));
        QVERIFY(writeBytes(pics + "/caf\xe9.xmp", BaseSidecar));
        // Qt's own decoding would make this name of the picture's.
        QVERIFY(writeBytes(pics + "/caf\xef\xbf\xbd.jpg.xmp", "not this picture's"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(name));
        QVERIFY(press(rig, Qt::Key_1));

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        const QByteArray target = files::toFileName(keep).value();
        QCOMPARE(readBytes(target + "/caf\xe9.jpg"), picture);
        QCOMPARE(readBytes(target + "/caf\xe9.jpg.xmp"), OwnSidecar);
        QCOMPARE(readBytes(target + "/caf\xe9.xmp"), BaseSidecar);
        QCOMPARE(allEntries(rig.pics), QStringList { files::fromFileName("caf\xef\xbf\xbd.jpg.xmp") });

        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(readBytes(pics + "/caf\xe9.jpg"), picture);
        QCOMPARE(readBytes(pics + "/caf\xe9.jpg.xmp"), OwnSidecar);
        QCOMPARE(readBytes(pics + "/caf\xe9.xmp"), BaseSidecar);
        QCOMPARE(allEntries(keep), QStringList());
    }

    // IMG_1.xmp belongs to the pair: it stays while the RAW does, and goes
    // with the RAW, the last of the pair.
    void rawJpegPairSharesTheBaseSidecar()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(!keep.isEmpty());
        const QImage image = makeTestImage(48, 32);
        DngParts raw;
        raw.jpegPreview = jpegBytes(image);
        QVERIFY(writeFile(rig.picture("IMG_1.CR2"), makeDng(raw)));
        QVERIFY(writeImage(rig.picture("IMG_1.JPG"), image, "jpg"));
        QVERIFY(writeFile(rig.picture("IMG_1.xmp"), BaseSidecar));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.chooseByMouse("ExtendedFileFormats1"));
        QCOMPARE(rig.list()->names(), QStringList({ "IMG_1.CR2", "IMG_1.JPG" }));

        QVERIFY(rig.select(QStringLiteral("IMG_1.JPG")));
        QVERIFY(press(rig, Qt::Key_1));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList { "IMG_1.JPG" });
        QCOMPARE(filesOf(rig, rig.pics), QStringList({ "IMG_1.CR2", "IMG_1.xmp" }));

        QVERIFY(rig.select(QStringLiteral("IMG_1.CR2")));
        QVERIFY(press(rig, Qt::Key_1));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList({ "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp" }));
        QCOMPARE(readFile(keep + "/IMG_1.xmp"), BaseSidecar);
        QCOMPARE(filesOf(rig, rig.pics), QStringList());
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 2);
    }

    // The picture's copy is complete; the sidecar's fails after its first
    // megabyte is written: no part of it is in the target, it is whole
    // where it was, and the user hears which file stayed.
    void aSidecarCopyFailingHalfWay()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        const QByteArray sidecar = randomBytes(3 << 20, 7);
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), sidecar));
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        QVERIFY(picture.size() < (1 << 20));
        CountingFaultInjector faults;
        // Through the read/write loop, one write of at most a megabyte at a
        // time: the picture takes one write, the sidecar's second fails.
        faults.failAlways(files::FaultInjector::Call::Clone, EOPNOTSUPP);
        faults.failAlways(files::FaultInjector::Call::CopyRange, ENOSYS);
        faults.failNext(files::FaultInjector::Call::Write, EIO, 1, 2);
        rig.form()->fileServices().setFaultInjector(&faults);
        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);
        rig.form()->fileServices().setFaultInjector(nullptr);

        QCOMPARE(faults.callCount(files::FaultInjector::Call::Write), 3);
        QCOMPARE(filesOf(rig, keep), QStringList { "b.jpg" });
        QCOMPARE(readFile(keep + "/b.jpg"), picture);
        QCOMPARE(readFile(rig.picture("b.jpg.xmp")), sidecar);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.messages.warnings.size(), 1);
        QVERIFY2(rig.messages.warnings.first().contains(QStringLiteral("b.jpg.xmp stayed in ") + rig.pics),
            qPrintable(rig.messages.warnings.first()));
        QVERIFY(sidecarLines(rig, rig.picture("b.jpg")).isEmpty());
    }
};

VORNET_TEST(SidecarsWindowTest)
#include "tst_sidecars.moc"
