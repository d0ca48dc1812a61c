// SPDX-License-Identifier: MIT
// Options › RAW+JPEG as One in the real window: a RAW and the JPEG (or HEIC)
// of the same shot listed as one entry, partners of another letter case and
// lone halves as entries of their own; the info panel's size of both; every
// way of deleting and filing acting on both files, the JPEG first, each with
// its sidecars, counted and journalled file by file; a name taken in the
// target by either file; Rename; Undo of a pair as one step, and of one
// file alone where the other cannot come back; a second file that fails;
// and the settings key written only once the option was on.
#include "TrashFixture.h"

#include "common/CountingFaultInjector.h"
#include "common/FormatFixtures.h"
#include "common/TestRegistry.h"
#include "mainwindow/TLargeView.h"
#include "state/Counters.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>

using namespace vornet;
using namespace vornet::test;

namespace {

const QString Jpeg = QStringLiteral("IMG_1.JPG");
const QString Raw = QStringLiteral("IMG_1.DNG");

QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// A DNG the RAW reader takes, made as large as a RAW file is beside its JPEG.
QByteArray rawBytes(qsizetype size = 48 * 1024 + 300)
{
    QByteArray dng = makeDng({});
    dng.append(QByteArray(qMax<qsizetype>(0, size - dng.size()), '\0'));
    return dng;
}

// The settings: the extended formats on (the RAW formats are listed only
// then), the targets shown, and target 1 "Keep" at keep.
QByteArray settingsFor(const MainFormRig &rig, const QString &keep, bool moveFiles, bool extended = true)
{
    return "[Options]\nUse Targets=1\nExtended File Formats=" + QByteArray(extended ? "1" : "0")
        + "\n[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n[Targets]\n"
        + (moveFiles ? "Move Files=1\n" : "") + "Target 1 Name=Keep\nTarget 1 Directory=" + keep.toUtf8()
        + "\n";
}

// A key where the main window's keys go.
bool press(MainFormRig &rig, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QApplication::activeWindow() != rig.form())
        QApplication::setActiveWindow(rig.form());
    if (QApplication::activeWindow() != rig.form())
        return false;
    QTest::keyClick(rig.keyReceiver(), key, modifiers);
    // A user goes on once the picture the key brought up is there.
    return rig.waitUntilShown();
}

bool choosePairs(MainFormRig &rig)
{
    return rig.mainWindowActive() && rig.chooseByMouse("RawJpegAsOne1")
        && rig.action("RawJpegAsOne1")->isChecked();
}

// a.jpg, the pair IMG_1.JPG + IMG_1.DNG and z.jpg, with the option chosen
// and the pair picked; target 1 "Keep" at <tmp>/keep.
bool startOnPair(MainFormRig &rig, bool moveFiles = false, bool trash = false)
{
    const auto failed = [](const char *step) {
        qWarning("starting on the pair: %s", step);
        return false;
    };
    const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
    if (!QDir().mkpath(keep) || !writeFile(rig.settingsPath, settingsFor(rig, keep, moveFiles)))
        return failed("settings");
    for (const char *name : { "a.jpg", "z.jpg" }) {
        if (!writeImage(rig.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg"))
            return failed("pictures");
    }
    if (!writeImage(rig.picture(Jpeg), makeTestImage(320, 240), "jpg")
        || !writeFile(rig.picture(Raw), rawBytes()))
        return failed("the pair");
    rig.start();
    // The user starts in the list, as on any folder.
    if (!QTest::qWaitForWindowActive(rig.form()) || !clickRow(rig, QStringLiteral("a.jpg"))
        || !choosePairs(rig))
        return failed("the option");
    if (trash && !turnOnTrash(rig))
        return failed("the trash");
    // The offscreen platform can go on naming the closed menu as the active
    // window; the window system would give the main window back.
    if (!rig.mainWindowActive() || !rig.select(Jpeg) || !rig.mainWindowActive()
        || QApplication::focusWidget() != rig.list())
        return failed("picking the pair");
    return true;
}

QString keepOf(const MainFormRig &rig)
{
    return rig.tmp.filePath(QStringLiteral("keep"));
}

QString nameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

// The journal's sources, in order, of the lines that are not a sidecar's.
QStringList pictureLines(const MainFormRig &rig, const QString &action = {})
{
    QStringList sources;
    for (const QJsonObject &line : journalOf(rig.journalPath)) {
        if (!line.contains("sidecar_of") && (action.isEmpty() || line.value("action").toString() == action))
            sources << nameOf(line.value("source").toString());
    }
    return sources;
}

QString sidecarOwner(const MainFormRig &rig, const QString &sidecar)
{
    for (const QJsonObject &line : journalOf(rig.journalPath)) {
        if (line.value("source").toString().endsWith(QLatin1Char('/') + sidecar))
            return nameOf(line.value("sidecar_of").toString());
    }
    return {};
}

} // namespace

class RawJpegPairsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theOptionIsAfterDeleteToTrash()
    {
        MainFormRig rig;
        rig.start();
        QAction *item = rig.action("RawJpegAsOne1");
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("RAW+JPEG as One"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        const QList<QAction *> items = menuOf(item)->actions();
        QCOMPARE(items.indexOf(item), items.indexOf(rig.action("DeleteToTrash1")) + 1);
    }

    // The list as the option makes it, through the real menu; with the
    // extended formats off there are no RAW files listed, so nothing changes.
    void theList_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("a pair is one entry, the JPEG's") << QStringList { "a.jpg", "IMG_1.CR3", "IMG_1.JPG",
            "z.png" } << true << QStringList { "a.jpg", "IMG_1.JPG", "z.png" };
        QTest::newRow("a HEIC beside its RAW")
            << QStringList { "IMG_2.ARW", "IMG_2.heic" } << true << QStringList { "IMG_2.heic" };
        QTest::newRow("partners of another letter case are two entries")
            << QStringList { "img_3.CR3", "IMG_3.JPG" } << true << QStringList { "img_3.CR3", "IMG_3.JPG" };
        QTest::newRow("the extension in any letter case")
            << QStringList { "IMG_4.nef", "IMG_4.jpg" } << true << QStringList { "IMG_4.jpg" };
        QTest::newRow("lone halves") << QStringList { "IMG_5.CR2", "IMG_6.JPG" } << true
                                     << QStringList { "IMG_5.CR2", "IMG_6.JPG" };
        QTest::newRow("without the extended formats")
            << QStringList { "IMG_1.CR3", "IMG_1.JPG" } << false << QStringList { "IMG_1.JPG" };
    }
    void theList()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, extended);
        QFETCH(QStringList, listed);
        MainFormRig rig;
        QVERIFY(writeFile(rig.settingsPath, settingsFor(rig, rig.tmp.path(), false, extended)));
        for (const QString &name : files)
            QVERIFY(writeFile(rig.picture(name), "bytes of " + name.toUtf8()));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        const QStringList before = rig.list()->names();
        QVERIFY(choosePairs(rig));
        QCOMPARE(rig.list()->names(), listed);
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: %1").arg(listed.size()));
        // Off again, every file is an entry of its own.
        QVERIFY(rig.chooseByMouse("RawJpegAsOne1"));
        QCOMPARE(rig.list()->names(), before);
    }

    // The size of both files, and "+ RAW", within the info panel: a pair of
    // some 100 MB too.
    void theInfoPanel()
    {
        MainFormRig rig;
        QVERIFY(startOnPair(rig));
        QVERIFY(rig.control<QAction>("ShowStatistics1") && rig.chooseByMouse("ShowStatistics1"));
        const qint64 both = sizeOf(rig.picture(Jpeg)) + sizeOf(rig.picture(Raw));
        QLabel *size = rig.label("Label2");
        QCOMPARE(
            size->text(), QStringLiteral("Image size: %1 k + RAW").arg(state::Counters::kilobytes(both)));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 320 x 240"));
        QVERIFY(size->geometry().right() < size->parentWidget()->width() - 2);
        // A picture alone is shown as ever.
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QVERIFY(size->text().startsWith(QLatin1String("Image size        : ")));
        QVERIFY(!size->text().contains(QLatin1String("RAW")));
        // A large pair still fits.
        QVERIFY(writeFile(rig.picture(Raw), rawBytes(99'000'000)));
        QVERIFY(rig.select(Jpeg));
        QCOMPARE(size->text(),
            QStringLiteral("Image size: %1 k + RAW")
                .arg(state::Counters::kilobytes(sizeOf(rig.picture(Jpeg)) + sizeOf(rig.picture(Raw)))));
        QVERIFY(size->geometry().right() < size->parentWidget()->width() - 2);
    }

    // Every way of deleting takes both, the JPEG first, each with its own
    // sidecars; the shared "<base>.xmp" goes with the RAW.
    void deleteTakesBoth_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("trash");
        for (const char *how : { "Del", "Escape", "button" }) {
            QTest::addRow("%s", how) << how << false;
            QTest::addRow("%s, to the trash", how) << how << true;
        }
    }
    void deleteTakesBoth()
    {
        QFETCH(QString, how);
        QFETCH(bool, trash);
        MainFormRig rig;
        for (const QString &sidecar : { Jpeg + ".xmp", Raw + ".xmp", QStringLiteral("IMG_1.xmp") })
            QVERIFY(writeFile(rig.picture(sidecar), "edits in " + sidecar.toUtf8()));
        QVERIFY(startOnPair(rig, false, trash));
        const qint64 jpeg = sizeOf(rig.picture(Jpeg));
        const qint64 raw = sizeOf(rig.picture(Raw));
        const QStringList all = sorted(rig.filesIn(rig.pics));

        pressDelete(rig, how);

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "z.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 2);
        QCOMPARE(
            rig.label("Label4")->text(), QStringLiteral("Space saved: %1 k").arg(jpeg / 1024 + raw / 1024));
        QCOMPARE(pictureLines(rig), QStringList({ Jpeg, Raw }));
        QCOMPARE(sidecarOwner(rig, Jpeg + ".xmp"), Jpeg);
        QCOMPARE(sidecarOwner(rig, Raw + ".xmp"), Raw);
        QCOMPARE(sidecarOwner(rig, QStringLiteral("IMG_1.xmp")), Raw);
        // The entry that followed the pair.
        QCOMPARE(rig.selectedName(), QStringLiteral("z.jpg"));
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "z.jpg" }));
        if (!trash)
            return;
        QCOMPARE(sorted(rig.filesIn(homeTrash(rig, "files"))),
            sorted({ Jpeg, Raw, Jpeg + ".xmp", Raw + ".xmp", "IMG_1.xmp" }));

        // One step brings both back, with their sidecars and counts.
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Delete of IMG_1.JPG + RAW"));
        QVERIFY(press(rig, Qt::Key_Z, Qt::ControlModifier));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(sorted(rig.filesIn(rig.pics)), all);
        QVERIFY(rig.nothingCounted());
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", Jpeg, "z.jpg" }));
        QCOMPARE(rig.selectedName(), Jpeg);
        QCOMPARE(pictureLines(rig, "undo trash"), QStringList({ Raw, Jpeg }));
        QVERIFY(!rig.action("Undo1")->isEnabled());
    }

    // Filing by a number key and by a click on the target takes both, each
    // counted with its own size.
    void filingTakesBoth_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("copy by key 1") << false << true;
        QTest::newRow("move by key 1") << true << true;
        QTest::newRow("copy by click") << false << false;
        QTest::newRow("move by click") << true << false;
    }
    void filingTakesBoth()
    {
        QFETCH(bool, moveFiles);
        QFETCH(bool, byKey);
        MainFormRig rig;
        QVERIFY(writeFile(rig.picture(Raw + ".xmp"), "the RAW's edits"));
        QVERIFY(writeFile(rig.picture("IMG_1.xmp"), "the shot's edits"));
        QVERIFY(startOnPair(rig, moveFiles));
        const QString keep = keepOf(rig);
        const QByteArray jpeg = readFile(rig.picture(Jpeg));
        const QByteArray raw = readFile(rig.picture(Raw));
        const QStringList all = sorted(rig.filesIn(rig.pics));

        if (byKey)
            QVERIFY(press(rig, Qt::Key_1));
        else
            rig.clickTarget(0);
        QVERIFY(rig.waitUntilShown());

        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(sorted(rig.filesIn(keep)), sorted({ Jpeg, Raw, Raw + ".xmp", "IMG_1.xmp" }));
        QCOMPARE(readFile(keep + '/' + Jpeg), jpeg);
        QCOMPARE(readFile(keep + '/' + Raw), raw);
        QCOMPARE(sorted(rig.filesIn(rig.pics)), moveFiles ? QStringList({ "a.jpg", "z.jpg" }) : all);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 2);
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 2"));
        QCOMPARE(rig.label("Label6")->text(),
            QStringLiteral("K Transfered: %1 k").arg(jpeg.size() / 1024 + raw.size() / 1024));
        QCOMPARE(pictureLines(rig), QStringList({ Jpeg, Raw }));
        QCOMPARE(sidecarOwner(rig, QStringLiteral("IMG_1.xmp")), Raw);
        QCOMPARE(rig.selectedName(), moveFiles ? QStringLiteral("z.jpg") : Jpeg);

        QCOMPARE(rig.action("Undo1")->text(),
            QStringLiteral("Undo %1 of IMG_1.JPG + RAW to Keep").arg(moveFiles ? "Move" : "Copy"));
        QVERIFY(press(rig, Qt::Key_Z, Qt::ControlModifier));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(rig.filesIn(keep), QStringList());
        QCOMPARE(sorted(rig.filesIn(rig.pics)), all);
        QVERIFY(rig.nothingCounted());
        QCOMPARE(rig.selectedName(), Jpeg);
    }

    // The large view names both, and its keys act on both.
    void theLargeView_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Del") << int(Qt::Key_Delete);
        QTest::newRow("1") << int(Qt::Key_1);
    }
    void theLargeView()
    {
        QFETCH(int, key);
        MainFormRig rig;
        QVERIFY(startOnPair(rig, true));
        const qint64 both = sizeOf(rig.picture(Jpeg)) + sizeOf(rig.picture(Raw));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        TLargeView *view = rig.form()->largeView();
        QVERIFY(QTest::qWaitForWindowActive(view));
        QTRY_COMPARE(view->fileName(), rig.picture(Jpeg));
        QTRY_VERIFY2(
            view->barText().startsWith(
                QStringLiteral("IMG_1.JPG + IMG_1.DNG    2 / 3    %1 k    320 x 240").arg(both / 1024)),
            qPrintable(view->barText()));
        // Keys act once the sharp picture shows, not over a stand-in.
        QTRY_VERIFY(!view->showsStandIn() && !view->isDecoding());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "z.jpg" }));
        if (key == Qt::Key_1)
            QCOMPARE(sorted(rig.filesIn(keepOf(rig))), QStringList({ Raw, Jpeg }));
        QCOMPARE(pictureLines(rig), QStringList({ Jpeg, Raw }));
        QTRY_COMPARE(view->fileName(), rig.picture("z.jpg"));
    }

    // A name taken in the target by either file brings up the dialog once,
    // and its choice is for both.
    void aNameTakenInTheTarget_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QStringList>("inKeep");
        QTest::addColumn<QStringList>("inPics");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("transferred");
        const QStringList both { "IMG_1.DNG", "IMG_1.JPG" };
        const QStringList others { "a.jpg", "z.jpg" };
        const QStringList all { "IMG_1.DNG", "IMG_1.JPG", "a.jpg", "z.jpg" };
        for (const QStringList &taken : { QStringList { Jpeg }, QStringList { Raw }, both }) {
            const QByteArray which = taken.size() == 2 ? "both" : taken.first().toUtf8();
            QTest::addRow("%s taken, Overwrite", which.constData())
                << taken << QByteArray("Button3") << both << all << 0 << 2;
            QTest::addRow("%s taken, Delete", which.constData())
                << taken << QByteArray("Button1") << taken << others << 2 << 0;
            QTest::addRow("%s taken, closed", which.constData())
                << taken << QByteArray() << taken << all << 0 << 0;
        }
    }
    void aNameTakenInTheTarget()
    {
        QFETCH(QStringList, taken);
        QFETCH(QByteArray, button);
        QFETCH(QStringList, inKeep);
        QFETCH(QStringList, inPics);
        QFETCH(int, deleted);
        QFETCH(int, transferred);
        MainFormRig rig;
        const QString keep = keepOf(rig);
        QVERIFY(QDir().mkpath(keep));
        for (const QString &name : taken)
            QVERIFY(writeFile(keep + '/' + name, "filed before"));
        QVERIFY(startOnPair(rig));
        const QByteArray jpeg = readFile(rig.picture(Jpeg));
        int shown = 0;
        ModalScript script;
        script.on("OverForm", [&button, &shown](QDialog *dialog) {
            ++shown;
            if (button.isEmpty())
                dialog->reject();
            else
                QTest::mouseClick(child<QPushButton>(dialog, button.constData()), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY(rig.waitUntilShown());
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(shown, 1);
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(sorted(rig.filesIn(keep)), inKeep);
        QCOMPARE(sorted(rig.filesIn(rig.pics)), inPics);
        if (button == "Button3")
            QCOMPARE(readFile(keep + '/' + Jpeg), jpeg);
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, deleted);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, transferred);
        QCOMPARE(pictureLines(rig), deleted + transferred ? QStringList({ Jpeg, Raw }) : QStringList());
    }

    // Rename gives both the new base name, whichever name was taken; a new
    // name the RAW cannot take moves neither.
    void rename_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("alsoTaken");
        QTest::newRow("the JPEG's name taken") << Jpeg << QString();
        QTest::newRow("the RAW's name taken") << Raw << QString();
        QTest::newRow("the RAW's new name taken too") << Jpeg << QStringLiteral("Summer.DNG");
    }
    void rename()
    {
        QFETCH(QString, taken);
        QFETCH(QString, alsoTaken);
        MainFormRig rig;
        const QString keep = keepOf(rig);
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeFile(keep + '/' + taken, "filed before"));
        if (!alsoTaken.isEmpty())
            QVERIFY(writeFile(keep + '/' + alsoTaken, "another shot"));
        QVERIFY(writeFile(rig.picture(Jpeg + ".xmp"), "the JPEG's edits"));
        QVERIFY(startOnPair(rig));
        const QStringList before = sorted(rig.filesIn(keep));
        ModalScript script;
        script.on("OverForm", [](QDialog *dialog) {
            QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
            QLineEdit *name = child<QLineEdit>(dialog, "Edit2");
            name->clear();
            QTest::keyClicks(name, QStringLiteral("Summer.JPG"));
            QTest::mouseClick(child<QPushButton>(dialog, "BitBtn1"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY(rig.waitUntilShown());
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        if (!alsoTaken.isEmpty()) {
            QCOMPARE(rig.messages.warnings.size(), 1);
            QVERIFY(rig.messages.warnings.first().startsWith(QLatin1String("Rename Failed!")));
            QVERIFY(rig.messages.warnings.first().contains(alsoTaken));
            QCOMPARE(sorted(rig.filesIn(keep)), before);
            QVERIFY(rig.nothingCounted());
            return;
        }
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(sorted(rig.filesIn(keep)), sorted({ taken, "Summer.JPG", "Summer.DNG", "Summer.JPG.xmp" }));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "z.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 2);
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Rename of IMG_1.JPG + RAW to Summer.JPG"));
        QVERIFY(press(rig, Qt::Key_Z, Qt::ControlModifier));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(sorted(rig.filesIn(keep)), QStringList { taken });
        QVERIFY(QFile::exists(rig.picture(Jpeg)) && QFile::exists(rig.picture(Raw)));
        QVERIFY(QFile::exists(rig.picture(Jpeg + ".xmp")));
        QVERIFY(rig.nothingCounted());
    }

    // Where one file cannot come back, the other does alone, the reason is
    // said, and the one that stayed is still counted and can be undone later.
    void undoOfOneFileAlone()
    {
        MainFormRig rig;
        QVERIFY(startOnPair(rig, false, true));
        const qint64 raw = sizeOf(rig.picture(Raw));
        pressDelete(rig, QStringLiteral("Del"));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 2);
        QVERIFY(writeFile(rig.picture(Raw), "another file under the RAW's name"));
        QVERIFY(press(rig, Qt::Key_Z, Qt::ControlModifier));
        QCOMPARE(rig.messages.warnings.size(), 1);
        QVERIFY2(
            rig.messages.warnings.first().startsWith(QLatin1String("Cannot undo the Delete of IMG_1.DNG")),
            qPrintable(rig.messages.warnings.first()));
        QVERIFY(QFile::exists(rig.picture(Jpeg)));
        QCOMPARE(readFile(rig.picture(Raw)), QByteArray("another file under the RAW's name"));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        QCOMPARE(rig.label("Label4")->text(), QStringLiteral("Space saved: %1 k").arg(raw / 1024));
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Delete of IMG_1.DNG"));

        // Once its name is free, the RAW comes back too.
        QVERIFY(QFile::remove(rig.picture(Raw)));
        rig.messages.clear();
        QVERIFY(press(rig, Qt::Key_Z, Qt::ControlModifier));
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QCOMPARE(sizeOf(rig.picture(Raw)), raw);
        QVERIFY(rig.nothingCounted());
        QVERIFY(!rig.action("Undo1")->isEnabled());
    }

    // The JPEG that cannot be acted on keeps its RAW with it; a RAW that
    // fails after its JPEG went is named, with the reason, and stays listed.
    void aFileThatFails_data()
    {
        QTest::addColumn<int>("failingUnlink"); // which unlink of the delete fails
        QTest::newRow("the JPEG") << 1;
        QTest::newRow("the RAW") << 2;
    }
    void aFileThatFails()
    {
        QFETCH(int, failingUnlink);
        MainFormRig rig;
        QVERIFY(startOnPair(rig));
        CountingFaultInjector faults;
        faults.failNext(files::FaultInjector::Call::Unlink, EACCES, 1, failingUnlink - 1);
        rig.form()->fileServices().setFaultInjector(&faults);
        pressDelete(rig, QStringLiteral("Del"));
        rig.form()->fileServices().setFaultInjector(nullptr);
        QCOMPARE(faults.failuresInjected(), 1);
        QCOMPARE(rig.messages.warnings.size(), 1);
        const QString warning = rig.messages.warnings.first();
        QVERIFY2(warning.contains(QLatin1String("Permission denied")), qPrintable(warning));
        if (failingUnlink == 1) {
            QVERIFY(warning.startsWith(QLatin1String("Delete Failed!")));
            QVERIFY(QFile::exists(rig.picture(Jpeg)) && QFile::exists(rig.picture(Raw)));
            QVERIFY(rig.nothingCounted());
            QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", Jpeg, "z.jpg" }));
            QCOMPARE(rig.selectedName(), Jpeg);
            return;
        }
        QVERIFY2(
            warning.startsWith(QStringLiteral("IMG_1.DNG stayed in %1 without IMG_1.JPG.\n").arg(rig.pics)),
            qPrintable(warning));
        QVERIFY(!QFile::exists(rig.picture(Jpeg)));
        QVERIFY(QFile::exists(rig.picture(Raw)));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        QCOMPARE(pictureLines(rig), QStringList { Jpeg });
        // The RAW is an entry of its own now, and picked.
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", Raw, "z.jpg" }));
        QCOMPARE(rig.selectedName(), Raw);
    }

    // The key is written once the option was on, or when the file has it.
    void theSettingsKey_data()
    {
        QTest::addColumn<bool>("turnOn");
        QTest::newRow("never turned on") << false;
        QTest::newRow("turned on") << true;
    }
    void theSettingsKey()
    {
        QFETCH(bool, turnOn);
        MainFormRig rig;
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        if (turnOn)
            QVERIFY(choosePairs(rig));
        rig.form()->close();
        rig.stop();
        const QByteArray saved = readFile(rig.settingsPath);
        QCOMPARE(saved.contains("RAW JPEG As One"), turnOn);
        if (!turnOn)
            return;
        QVERIFY(saved.contains("Delete To Trash=0\nRAW JPEG As One=1\n")
            || saved.contains("Extended File Formats=0\nRAW JPEG As One=1\n"));
        // Read back at the next start; turned off, the key stays and says so.
        rig.start();
        QVERIFY(rig.action("RawJpegAsOne1")->isChecked());
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.mainWindowActive() && rig.chooseByMouse("RawJpegAsOne1"));
        rig.form()->close();
        rig.stop();
        QVERIFY(readFile(rig.settingsPath).contains("RAW JPEG As One=0\n"));
    }
};

VORNET_TEST(RawJpegPairsWindowTest)
#include "tst_rawjpegpairs.moc"
