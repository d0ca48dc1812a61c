// SPDX-License-Identifier: MIT
// Sidecars (.xmp, RawTherapee's .pp3, DxO's .dop) in the real window: Del,
// Delete to Trash, filing by a number key or a click on the target (copy and
// move), the duplicate dialog's Overwrite and Rename and File › Undo take
// them along with their picture, and a "<base>.pp3" or "<base>.dop" stays;
// one whose name is taken in the target stays, nothing is overwritten and
// the user is told; on exFAT, which ignores letter case, each is taken once,
// under its own name; the "<base>.xmp" of a RAW+JPEG pair goes with the last
// of the pair; and a sidecar copy that fails half-way leaves nothing behind.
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
    // b.jpg with its sidecars of one editor; the files of those endings that
    // are not b.jpg's (a.jpg's, and a "<base>" form of an editor that writes
    // only the whole name) stay.
    void everyActionTakesThem_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("sidecars");
        QTest::addColumn<QStringList>("others");
        struct Kind
        {
            const char *name;
            QStringList sidecars;
            QStringList others;
        };
        const Kind kinds[] = {
            // Its own, and one of its base name in another letter case.
            { "xmp", { "b.jpg.xmp", "b.XMP" }, { "a.jpg.xmp" } },
            // RawTherapee's; b.pp3 is a profile saved under that name.
            { "pp3", { "b.jpg.pp3" }, { "a.jpg.pp3", "b.pp3" } },
            { "dop", { "b.jpg.DOP" }, { "a.jpg.dop", "b.dop" } },
        };
        for (const Kind &kind : kinds) {
            for (const char *how :
                { "Del", "trash", "copy by key 1", "move by key 1", "copy by click", "move by click" })
                QTest::addRow("%s, %s", how, kind.name) << how << kind.sidecars << kind.others;
        }
    }
    void everyActionTakesThem()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, sidecars);
        QFETCH(QStringList, others);
        MainFormRig rig;
        const bool files = how.startsWith(QLatin1String("copy")) || how.startsWith(QLatin1String("move"));
        const bool moves = how.startsWith(QLatin1String("move"));
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", moves);
        QVERIFY(!keep.isEmpty());
        const auto contentOf = [](const QString &name) { return "<edits of " + name.toUtf8() + ">"; };
        for (const QString &name : sidecars + others)
            QVERIFY(writeFile(rig.picture(name), contentOf(name)));
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        const QStringList everything = filesOf(rig, rig.pics);
        const QStringList withoutB = sorted(QStringList({ "a.jpg", "c.jpg" }) + others);
        const QStringList b = sorted(QStringList { "b.jpg" } + sidecars);
        const auto sidecarsAreIn = [&](const QString &dir) {
            for (const QString &name : sidecars) {
                if (readFile(dir + QLatin1Char('/') + name) != contentOf(name))
                    return false;
            }
            return true;
        };
        // The sidecars are no pictures of the list.
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        if (how == QLatin1String("trash")) {
            QVERIFY(turnOnTrash(rig));
            QVERIFY(rig.select(QStringLiteral("b.jpg")));
        }

        if (!files)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        else if (how.endsWith(QLatin1String("click")))
            rig.clickTarget(0);
        else
            QVERIFY(press(rig, Qt::Key_1));
        QVERIFY(rig.waitUntilShown());

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        const state::LifetimeTotals totals = rig.form()->counters().totals();
        QString action = how.section(QLatin1Char(' '), 0, 0);
        if (how == QLatin1String("Del")) {
            action = QStringLiteral("delete");
            QCOMPARE(filesOf(rig, rig.pics), withoutB);
            QCOMPARE(totals.TotalFilesDeleted, 1);
        } else if (how == QLatin1String("trash")) {
            QCOMPARE(filesOf(rig, rig.pics), withoutB);
            QCOMPARE(filesOf(rig, homeTrash(rig, "files")), b);
            QVERIFY(sidecarsAreIn(homeTrash(rig, "files")));
            QCOMPARE(totals.TotalFilesDeleted, 1);
        } else {
            QCOMPARE(filesOf(rig, rig.pics), moves ? withoutB : everything);
            QCOMPARE(filesOf(rig, keep), b);
            QCOMPARE(readFile(keep + "/b.jpg"), picture);
            QVERIFY(sidecarsAreIn(keep));
            // Counted as one picture, of the picture's size.
            QCOMPARE(totals.TotalFilesTransferred, 1);
            QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
            QCOMPARE(
                rig.label("Label6")->text(), QStringLiteral("K Transfered: %1 k").arg(picture.size() / 1024));
        }
        for (const QString &name : others)
            QCOMPARE(readFile(rig.picture(name)), contentOf(name));
        // The picture first, then its sidecars, its own form first.
        QCOMPARE(journalOf(rig.journalPath).first().value("source").toString(), rig.picture("b.jpg"));
        const QList<QJsonObject> lines = sidecarLines(rig, rig.picture("b.jpg"));
        QCOMPARE(lines.size(), sidecars.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].value("action").toString(), action);
            QCOMPARE(lines[i].value("source").toString(), rig.picture(sidecars[i]));
            if (files)
                QCOMPARE(lines[i].value("target").toString(), keep + QLatin1Char('/') + sidecars[i]);
            if (how == QLatin1String("trash"))
                QCOMPARE(lines[i].value("trash").toString(), homeTrash(rig, "files/" + sidecars[i]));
        }

        if (how == QLatin1String("Del"))
            return; // a delete for good cannot be undone
        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, rig.pics), everything);
        QVERIFY(sidecarsAreIn(rig.pics));
        QCOMPARE(filesOf(rig, keep), QStringList());
        if (how == QLatin1String("trash"))
            QCOMPARE(filesOf(rig, homeTrash(rig, "files")), QStringList());
        QVERIFY(rig.nothingCounted());
        const QList<QJsonObject> undone = sidecarLines(rig, rig.picture("b.jpg")).mid(sidecars.size());
        QCOMPARE(undone.size(), sidecars.size());
        for (const QJsonObject &line : undone)
            QCOMPARE(line.value("action").toString(), QStringLiteral("undo ") + action);
    }

    // On exFAT, which ignores letter case, each sidecar goes once, under its
    // own name: the file system answers every other spelling of it too.
    void onAFileSystemThatIgnoresLetterCase_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Del") << "Del";
        QTest::newRow("copy by key 1") << "copy";
        QTest::newRow("move by key 1") << "move";
    }
    void onAFileSystemThatIgnoresLetterCase()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        LoopMount exfat(rig.tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            QSKIP(qPrintable(exfat.error()));
        const auto stop = qScopeGuard([&rig] { rig.stop(); });
        rig.pics = exfat.path() + QStringLiteral("/Pictures");
        const QString keep = exfat.path() + QStringLiteral("/Keep");
        QVERIFY(QDir().mkpath(rig.pics) && QDir().mkpath(keep));
        QVERIFY(writeFile(rig.settingsPath,
            "[Options]\nUse Targets=1\n[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n[Targets]\n"
                + (how == QLatin1String("move") ? "Move Files=1\n" : "")
                + "Target 1 Name=Keep\nTarget 1 Directory=" + keep.toUtf8() + "\n"));
        QVERIFY(writeFile(rig.picture("b.jpg.xmp"), OwnSidecar));
        QVERIFY(writeFile(rig.picture("b.XMP"), BaseSidecar));
        QVERIFY(writeFile(rig.picture("a.jpg.xmp"), "a's"));
        QVERIFY(QFileInfo(rig.picture("b.jpg.XmP")).isFile());
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        const QStringList everything = filesOf(rig, rig.pics);
        const QStringList withoutB { "a.jpg", "a.jpg.xmp", "c.jpg" };

        if (how == QLatin1String("Del"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        else
            QVERIFY(press(rig, Qt::Key_1));

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, rig.pics), how == QLatin1String("copy") ? everything : withoutB);
        if (how == QLatin1String("Del")) {
            QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
            QCOMPARE(sidecarLines(rig, rig.picture("b.jpg")).size(), 2);
            return;
        }
        QCOMPARE(filesOf(rig, keep), QStringList({ "b.XMP", "b.jpg", "b.jpg.xmp" }));
        QCOMPARE(readFile(keep + "/b.jpg"), picture);
        QCOMPARE(readFile(keep + "/b.jpg.xmp"), OwnSidecar);
        QCOMPARE(readFile(keep + "/b.XMP"), BaseSidecar);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
        const QList<QJsonObject> lines = sidecarLines(rig, rig.picture("b.jpg"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].value("target").toString(), keep + QStringLiteral("/b.jpg.xmp"));
        QCOMPARE(lines[1].value("target").toString(), keep + QStringLiteral("/b.XMP"));

        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, rig.pics), everything);
        QCOMPARE(readFile(rig.picture("b.jpg.xmp")), OwnSidecar);
        QCOMPARE(readFile(rig.picture("b.XMP")), BaseSidecar);
        QCOMPARE(filesOf(rig, keep), QStringList());
        QVERIFY(rig.nothingCounted());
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

    // b.jpg filed as b2.jpg; a "<base>" form of an editor that writes only
    // the whole name is no sidecar and stays.
    void renameGivesThemTheNewName_data()
    {
        QTest::addColumn<QStringList>("sidecars");
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<QStringList>("others");
        using L = QStringList;
        QTest::newRow("xmp") << L { "b.jpg.xmp", "b.xmp" } << L { "b2.jpg.xmp", "b2.xmp" } << L {};
        QTest::newRow("pp3") << L { "b.jpg.pp3" } << L { "b2.jpg.pp3" } << L { "b.pp3" };
        QTest::newRow("dop, and the others")
            << L { "b.jpg.dop", "b.jpg.pp3", "b.jpg.xmp" } << L { "b2.jpg.dop", "b2.jpg.pp3", "b2.jpg.xmp" }
            << L { "b.dop" };
    }
    void renameGivesThemTheNewName()
    {
        QFETCH(QStringList, sidecars);
        QFETCH(QStringList, renamed);
        QFETCH(QStringList, others);
        MainFormRig rig;
        for (const QString &name : sidecars + others)
            QVERIFY(writeFile(rig.picture(name), "<edits of " + name.toUtf8() + ">"));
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
        QCOMPARE(filesOf(rig, keep), sorted(QStringList({ "b.jpg", "b2.jpg" }) + renamed));
        QCOMPARE(readFile(keep + "/b.jpg"), Existing);
        for (qsizetype i = 0; i < sidecars.size(); ++i)
            QCOMPARE(
                readFile(keep + QLatin1Char('/') + renamed[i]), "<edits of " + sidecars[i].toUtf8() + ">");
        QCOMPARE(filesOf(rig, rig.pics), sorted(QStringList({ "a.jpg", "c.jpg" }) + others));
        const QList<QJsonObject> lines = sidecarLines(rig, rig.picture("b.jpg"));
        QCOMPARE(lines.size(), sidecars.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].value("action").toString(), QStringLiteral("rename"));
            QCOMPARE(lines[i].value("target").toString(), keep + QLatin1Char('/') + renamed[i]);
        }

        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList { "b.jpg" });
        QCOMPARE(
            filesOf(rig, rig.pics), sorted(QStringList({ "a.jpg", "b.jpg", "c.jpg" }) + sidecars + others));
        for (const QString &name : sidecars)
            QCOMPARE(readFile(rig.picture(name)), "<edits of " + name.toUtf8() + ">");
    }

    // The picture is filed and counted; the sidecar whose name the target
    // holds stays, the file there is untouched, and Undo leaves it too.
    void aTakenNameStays_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("follows");
        for (const bool move : { false, true }) {
            const char *way = move ? "move" : "copy";
            QTest::addRow("%s, xmp", way) << move << "b.jpg.xmp"
                                          << "b.xmp";
            QTest::addRow("%s, pp3", way) << move << "b.jpg.pp3"
                                          << "b.jpg.xmp";
            QTest::addRow("%s, dop", way) << move << "b.jpg.dop"
                                          << "b.jpg.pp3";
        }
    }
    void aTakenNameStays()
    {
        QFETCH(bool, moveFiles);
        QFETCH(QString, taken);
        QFETCH(QString, follows);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", moveFiles);
        QVERIFY(!keep.isEmpty());
        const QByteArray theirs = "another picture's sidecar";
        QVERIFY(writeFile(keep + QLatin1Char('/') + taken, theirs));
        QVERIFY(writeFile(rig.picture(taken), OwnSidecar));
        QVERIFY(writeFile(rig.picture(follows), BaseSidecar));
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        const QStringList before = filesOf(rig, rig.pics);

        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);

        QCOMPARE(readFile(keep + "/b.jpg"), picture);
        QCOMPARE(readFile(keep + QLatin1Char('/') + taken), theirs);
        QCOMPARE(readFile(keep + QLatin1Char('/') + follows), BaseSidecar);
        QCOMPARE(filesOf(rig, keep), sorted({ "b.jpg", taken, follows }));
        QCOMPARE(readFile(rig.picture(taken)), OwnSidecar);
        QCOMPARE(filesOf(rig, rig.pics), moveFiles ? sorted({ "a.jpg", taken, "c.jpg" }) : before);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.messages.warnings.size(), 1);
        const QString warning = rig.messages.warnings.first();
        QVERIFY2(warning.contains(taken + QStringLiteral(" stayed in ") + rig.pics)
                && warning.contains(keep + " holds a file of that name") && !warning.contains(follows),
            qPrintable(warning));
        const QList<QJsonObject> lines = sidecarLines(rig, rig.picture("b.jpg"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("source").toString(), rig.picture(follows));

        rig.messages.clear();
        QVERIFY(pressCtrlZ(rig));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(filesOf(rig, keep), QStringList { taken });
        QCOMPARE(readFile(keep + QLatin1Char('/') + taken), theirs);
        QCOMPARE(filesOf(rig, rig.pics), before);
        QCOMPARE(readFile(rig.picture(follows)), BaseSidecar);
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
