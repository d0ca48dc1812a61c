// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/ImageFixtures.h"
#include "common/MissingFixture.h"
#include "common/PcxWriter.h"
#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "controls/Gauge.h"
#include "controls/ImageView.h"
#include "controls/StringGrid.h"
#include "dialogs/DialogFixtures.h"
#include "files/SystemError.h"
#include "imaging/DecodeBudget.h"
#include "imaging/ImageLoader.h"
#include "imaging/PreviewCache.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <QScopeGuard>

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;

namespace {

// The result is meant for QVERIFY at the call: a write that failed unnoticed would show up later
// as a list entry that is not there. The size is passed on to writeImage, where the tests use it
// to get a file of a known length.
bool writeJpeg(const QString &path, int width, int height, bool progressive = false, qint64 size = 0)
{
    return writeImage(path, makeTestImage(width, height), "jpg", progressive, size);
}

} // namespace

class MainFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpWithoutSettings()
    {
        MainFormRig rig({}, false);
        rig.start();
        TMainForm *form = rig.form();
        QCOMPARE(form->windowTitle(), QStringLiteral("Vornet 1.25e-32"));
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(100, 100));
        // This is the size with both the targets and the statistics hidden; layoutRules comes back
        // to it after switching both off.
        QCOMPARE(form->centralWidget()->size(), QSize(354, 253));
        // The layout's coordinates count from the central widget, so the menu bar must sit above
        // it and not cover its first rows.
        QVERIFY(form->centralWidget()->geometry().top() >= form->menuBar()->height());
        QLabel *targetsCaption = rig.label("Label5");
        // A 354 pixel wide area shows x from 0 to 353. The caption may therefore be hidden or lie
        // at 354 or beyond; either way the user does not see it.
        QVERIFY(!targetsCaption->isVisibleTo(form) || targetsCaption->x() >= 354);
        // Without settings the four targets have no names, and the grid, two columns by two rows,
        // says so in each cell.
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < 2; ++row)
                QCOMPARE(rig.grid()->cellText(col, row), QStringLiteral("None"));
        QCOMPARE(rig.grid()->columnWidth(0), 80);
        QCOMPARE(rig.grid()->rowHeight(0), 18);
        // With no saved folder, the home folder opens.
        QCOMPARE(rig.control<controls::DirectoryListBox>("DirectoryListBox1")->directory(), QDir::homePath());
        QVERIFY(rig.messages.errors.isEmpty());
    }

    void controlsWhereTheLayoutPutsThem_data()
    {
        // QWidget::geometry() is relative to the widget's parent, so a row for a nested control is
        // not in the form's coordinates. StringGrid1 and Panel3 start beyond x = 354, and Panel2
        // and Panel3 beyond y = 253: these are the parts that the plain window size leaves out and
        // that layoutRules brings in.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("DriveComboBox1") << "DriveComboBox1" << QRect(0, 2, 145, 21);
        QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << QRect(0, 24, 145, 95);
        QTest::newRow("FileListBox1") << "FileListBox1" << QRect(0, 120, 145, 129);
        QTest::newRow("Gauge1") << "Gauge1" << QRect(150, 4, 199, 18);
        QTest::newRow("Panel1") << "Panel1" << QRect(150, 24, 201, 197);
        QTest::newRow("PMultiImage1") << "PMultiImage1" << QRect(4, 5, 191, 188);
        QTest::newRow("Delete") << "Delete" << QRect(152, 225, 199, 26);
        QTest::newRow("Panel2") << "Panel2" << QRect(2, 255, 351, 43);
        QTest::newRow("StringGrid1") << "StringGrid1" << QRect(356, 88, 165, 41);
        QTest::newRow("Panel3") << "Panel3" << QRect(357, 255, 164, 43);
    }
    void controlsWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        MainFormRig rig;
        rig.start(false);
        // Looking the control up as a plain QWidget lets one test body serve controls of different
        // classes. A wrong name gives null, which the next check turns into a failure before the
        // pointer is used.
        auto *w = rig.form()->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
    }

    void tabOrder()
    {
        MainFormRig rig;
        rig.start();
        TMainForm *form = rig.form();
        // Tab passes over hidden widgets, so the targets have to be shown before StringGrid1 can
        // take its place in the order.
        rig.action("UseTargets1")->trigger();
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // loop below sends its keys to that widget.
        QVERIFY(QTest::qWaitForWindowActive(form));
        // The first name stands again at the end to check that Tab wraps round from the grid to
        // the drive selector.
        const QStringList expected { "DriveComboBox1", "DirectoryListBox1", "FileListBox1", "Delete",
            "StringGrid1", "DriveComboBox1" };
        rig.control<QWidget>("DriveComboBox1")->setFocus();
        // Index 0 was focused by hand, so the first Tab is compared with entry 1. Each key goes to
        // the widget the previous Tab reached, which makes one wrong step fail at that step.
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected[i]);
            QCOMPARE(QApplication::focusWidget()->window(), form);
        }
        // The preview takes the focus neither by Tab nor by a click, so a click on the picture
        // does not take the keys away from the list.
        QCOMPARE(rig.preview()->focusPolicy(), Qt::NoFocus);
    }

    // The two switches work independently: the targets add 169 pixels of width (354 to 523) and
    // the statistics 47 of height (253 to 300). Switching them off in the order they were switched
    // on passes through all four combinations: targets alone, both, statistics alone, neither.
    void layoutRules()
    {
        MainFormRig rig;
        rig.start();
        TMainForm *form = rig.form();
        rig.action("UseTargets1")->trigger();
        QCOMPARE(form->centralWidget()->size(), QSize(523, 253));
        rig.action("ShowStatistics1")->trigger();
        QCOMPARE(form->centralWidget()->size(), QSize(523, 300));
        QVERIFY(rig.action("UseTargets1")->isChecked() && rig.action("ShowStatistics1")->isChecked());
        rig.action("UseTargets1")->trigger();
        QCOMPARE(form->centralWidget()->size(), QSize(354, 300));
        rig.action("ShowStatistics1")->trigger();
        QCOMPARE(form->centralWidget()->size(), QSize(354, 253));
        QVERIFY(!rig.action("UseTargets1")->isChecked() && !rig.action("ShowStatistics1")->isChecked());
        // The window cannot be resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());
    }

    void maskRuleRereadsTheList()
    {
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 20, 20));
        // The PNG is in the folder from the start, so its later appearance in the list can come
        // only from the changed mask and not from a new file.
        QVERIFY(writeImage(rig.picture("b.png"), makeTestImage(20, 20), "png"));
        rig.start();
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        QVERIFY(rig.select("a.jpg"));
        // The spy is made after the selection, so it counts just the signal that the change of
        // mask causes.
        QSignalSpy changes(rig.list(), &controls::FileListBox::selectedFileChanged);
        rig.action("ExtendedFileFormats1")->trigger();
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "b.png" }));
        // a.jpg is still in the new list, yet the selection is not carried over: rereading ends
        // with no file selected, and listeners hear of that once.
        QCOMPARE(rig.list()->selectedIndex(), -1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 2"));
    }

    void infoPanelTexts()
    {
        MainFormRig rig;
        // The file is made 51200 bytes long, which is 50 × 1024 and so reads as 50 k. With a
        // length left to the encoder the text could not be compared exactly.
        QVERIFY(writeImage(rig.picture("photo.jpg"), makeSmoothImage(640, 480), "jpg", false, 51200));
        rig.start();
        QVERIFY(rig.select("photo.jpg"));
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 1"));
        QCOMPARE(rig.label("Label2")->text(), QStringLiteral("Image size        : 50 k"));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 640 x 480"));
        // Labels size themselves to their text.
        QCOMPARE(rig.label("Label3")->width(), rig.label("Label3")->sizeHint().width());
    }

    void folderWithoutPictures()
    {
        MainFormRig rig;
        // The folder is not empty, which shows that the total counts pictures that match the mask
        // and not the folder's entries.
        QVERIFY(writeFile(rig.picture("notes.txt"), "x"));
        rig.start();
        QCOMPARE(rig.list()->count(), 0);
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 0"));
    }

    // With nothing selected, or the selected file gone, the info panel shows
    // only its captions and the preview is empty: the figures of the picture
    // shown before describe nothing.
    void nothingSelectedShowsNoFigures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("an empty folder opened") << "empty folder";
        QTest::newRow("a folder of pictures opened") << "other folder";
        QTest::newRow("the last picture deleted") << "last deleted";
        QTest::newRow("a picture gone before it was picked") << "gone";
    }
    void nothingSelectedShowsNoFigures()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 64, 48));
        if (how == QLatin1String("gone"))
            QVERIFY(writeJpeg(rig.picture("b.jpg"), 20, 20));
        const QString sub = rig.picture("sub");
        QVERIFY(QDir().mkpath(sub));
        if (how == QLatin1String("other folder"))
            QVERIFY(writeJpeg(sub + QStringLiteral("/inner.jpg"), 20, 20));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select("a.jpg"));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 64 x 48"));
        QVERIFY(!rig.preview()->picture().isNull());

        int count = 0;
        if (how == QLatin1String("last deleted")) {
            QTest::keyClick(rig.keyReceiver(), Qt::Key_Delete);
            QCOMPARE(rig.filesIn(rig.pics), QStringList());
        } else if (how == QLatin1String("gone")) {
            QVERIFY(QFile::remove(rig.picture("b.jpg")));
            QVERIFY(clickRow(rig, QStringLiteral("b.jpg")));
            count = 2;
        } else {
            QVERIFY(browseTo(rig.control<controls::DirectoryListBox>("DirectoryListBox1"), sub));
            QCOMPARE(rig.list()->selectedIndex(), -1);
            count = how == QLatin1String("other folder") ? 1 : 0;
        }
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: %1").arg(count));
        QCOMPARE(rig.label("Label2")->text(), QStringLiteral("Image size        : "));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: "));
        QVERIFY(rig.preview()->picture().isNull());
    }

    void delKeyDeletesAndSelectsTheNext_data()
    {
        // The modifiers travel through the table as an int, a type the test data can hold as it
        // is, and are turned back into Qt::KeyboardModifiers where the key is sent.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("byButton"); // a click on Delete instead of the key
        QTest::newRow("Del") << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+Del") << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Del") << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+Del") << int(Qt::AltModifier) << false;
        QTest::newRow("Delete button") << int(Qt::NoModifier) << true;
    }
    // The middle one of three files is deleted, so the outcome tells the directions apart: c.jpg
    // selected means the next file was taken, a.jpg would mean the previous one.
    void delKeyDeletesAndSelectsTheNext()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, byButton);
        MainFormRig rig;
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
            QVERIFY(writeJpeg(rig.picture(name), 64, 48));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select("b.jpg"));
        // The keys go where the user's would, so the list must hold the focus after a selection;
        // otherwise Del would be tested on some other widget.
        QCOMPARE(QApplication::focusWidget(), rig.list());
        if (byButton)
            QTest::mouseClick(rig.control<QPushButton>("Delete"), Qt::LeftButton);
        else
            QTest::keyClick(rig.keyReceiver(), Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));
        // The folder on disk is checked before the form's own view of it. The selection, the
        // preview and the total must then all agree with that folder, because a delete has to
        // update each of them.
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        QCOMPARE(rig.preview()->fileName(), rig.picture("c.jpg"));
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 2"));
        // Only the start of the text is compared, since the length of b.jpg depends on the JPEG
        // encoder.
        QVERIFY(rig.label("Label4")->text().startsWith(QLatin1String("Space saved: ")));
    }

    void escapeDeletesShiftEscapeDoesNot()
    {
        MainFormRig rig;
        for (const char *name : { "a.jpg", "b.jpg" })
            QVERIFY(writeJpeg(rig.picture(name), 64, 48));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select("a.jpg"));
        QCOMPARE(QApplication::focusWidget(), rig.list());
        // Shift+Escape comes first, while both files exist. The plain Escape after it goes to the
        // same receiver and does delete, which shows that the first key was refused and not merely
        // lost.
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Escape, Qt::ShiftModifier);
        QCOMPARE(rig.filesIn(rig.pics).size(), 2);
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Escape);
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "b.jpg" });
        // a.jpg was the first entry, so the file that followed it moves up and becomes the
        // selected one.
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
    }

    void f5RefreshesOnce()
    {
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 20, 20));
        rig.start();
        // Written after the start, so the list does not know this file until F5 makes it read the
        // folder again.
        QVERIFY(writeJpeg(rig.picture("new.jpg"), 20, 20));
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select("a.jpg"));
        QSignalSpy changes(rig.list(), &controls::FileListBox::selectedFileChanged);
        QTest::keyClick(rig.keyReceiver(), Qt::Key_F5);
        // Two signals would mean that one key press refreshed the list twice.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "new.jpg" }));
    }

    void filingByClickAndByArrowKey()
    {
        const QString t1 = QStringLiteral("t1"), t2 = QStringLiteral("t2");
        MainFormRig rig;
        const QString dir1 = rig.tmp.filePath(t1), dir2 = rig.tmp.filePath(t2);
        // The target folders are made before the start and differ from the picture folder, so a
        // filed copy can be told from its source.
        QVERIFY(QDir().mkpath(dir1) && QDir().mkpath(dir2));
        // The settings must be in place before rig.start(), which is when the form reads them.
        // Current Directory is given too, as a start without a saved folder opens the home folder
        // instead of the test's pictures.
        QVERIFY(writeFile(rig.settingsPath,
            "[Other]\nCurrent Directory=" + rig.pics.toUtf8()
                + "\n[Options]\nUse Targets=1\n[Targets]\nTarget 1 Name=One\n"
                  "Target 1 Directory="
                + dir1.toUtf8() + "\nTarget 2 Name=Two\nTarget 2 Directory=" + dir2.toUtf8() + "\n"));
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
            QVERIFY(writeJpeg(rig.picture(name), 32, 32));
        rig.start();
        QCOMPARE(rig.grid()->cellText(0, 0), QStringLiteral("One"));
        QCOMPARE(rig.grid()->cellText(1, 0), QStringLiteral("Two"));

        QVERIFY(rig.select("a.jpg"));
        rig.clickTarget(0);
        QCOMPARE(rig.filesIn(dir1), QStringList { "a.jpg" });
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
        // In copy mode the picture stays in its folder and stays selected, so the arrow key below
        // files the same picture again.
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));

        // The click gave the grid the focus; Right moves its current cell to
        // slot 2 and files there.
        QCOMPARE(QApplication::focusWidget(), rig.grid());
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Right);
        QCOMPARE(rig.filesIn(dir2), QStringList { "a.jpg" });
        // The counter counts filings, not different pictures: a.jpg went to two targets and gives
        // 2.
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 2"));

        // Move mode: filing selects the next file.
        rig.form()->targets().setMoveFiles(true);
        QVERIFY(rig.select("b.jpg"));
        rig.clickTarget(0);
        QCOMPARE(rig.filesIn(dir1), QStringList({ "a.jpg", "b.jpg" }));
        // a.jpg is still here because it was filed in copy mode, while b.jpg was moved and is
        // gone. The two results side by side show that the mode applies from the moment it is set.
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // Each arrow key moves the grid's current cell and files the picture into
    // the target it moves to; one that cannot move files nothing. The grid
    // takes the focus with the click on the first target.
    void arrowKeysFileIntoTheTargetTheyMoveTo_data()
    {
        QTest::addColumn<QPoint>("clickedCell"); // column, row
        QTest::addColumn<int>("clickedSlot");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("arrowSlot"); // 0: the key files nothing
        // Slots 1 and 2 are the top row, 3 and 4 the bottom one.
        QTest::newRow("Right") << QPoint(0, 0) << 1 << int(Qt::Key_Right) << 2;
        // Slots are numbered row by row, slot = row × 2 + column + 1. Down from column 0, row 0
        // reaches row 1, which is 1 × 2 + 0 + 1 = 3.
        QTest::newRow("Down") << QPoint(0, 0) << 1 << int(Qt::Key_Down) << 3;
        QTest::newRow("Left") << QPoint(1, 1) << 4 << int(Qt::Key_Left) << 3;
        QTest::newRow("Up") << QPoint(1, 1) << 4 << int(Qt::Key_Up) << 2;
        // At an edge the current cell has nowhere to go. The key must then file nothing, and in
        // particular must not file a second time into the clicked target or wrap round to the
        // other side.
        QTest::newRow("Left at the left edge") << QPoint(0, 1) << 3 << int(Qt::Key_Left) << 0;
        QTest::newRow("Up at the top") << QPoint(1, 0) << 2 << int(Qt::Key_Up) << 0;
    }
    void arrowKeysFileIntoTheTargetTheyMoveTo()
    {
        QFETCH(QPoint, clickedCell);
        QFETCH(int, clickedSlot);
        QFETCH(int, key);
        QFETCH(int, arrowSlot);
        MainFormRig rig;
        QByteArray targets = "[Targets]\n";
        // Each of the four slots gets its own existing folder, t1 to t4, so a picture filed into a
        // wrong slot shows up there instead of ending in a warning.
        for (int slot = 1; slot <= 4; ++slot) {
            const QByteArray n = QByteArray::number(slot);
            QVERIFY(QDir().mkpath(rig.tmp.filePath("t" + n)));
            targets += "Target " + n + " Name=T" + n + "\nTarget " + n
                + " Directory=" + rig.tmp.filePath("t" + n).toUtf8() + "\n";
        }
        QVERIFY(writeFile(rig.settingsPath,
            "[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n[Options]\nUse Targets=1\n" + targets));
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 32, 32));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select("a.jpg"));
        rig.clickTarget(clickedCell.x(), clickedCell.y());
        QCOMPARE(QApplication::focusWidget(), rig.grid());
        QTest::keyClick(rig.keyReceiver(), Qt::Key(key));
        for (int slot = 1; slot <= 4; ++slot) {
            // All four folders are checked, so the picture must be in the expected ones and in no
            // other. An arrowSlot of 0 matches none, because the slots run from 1 to 4.
            const bool filed = slot == clickedSlot || slot == arrowSlot;
            QCOMPARE(rig.filesIn(rig.tmp.filePath(QStringLiteral("t%1").arg(slot))),
                filed ? QStringList { "a.jpg" } : QStringList());
        }
        // The click always counts as one filing; the arrow key adds a second only if it moved the
        // cell.
        QCOMPARE(rig.label("Label7")->text(),
            arrowSlot ? QStringLiteral("# Transfered: 2") : QStringLiteral("# Transfered: 1"));
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // Choosing a volume in the selector's dropped-down list opens its mount
    // point in the folder list, and the file list follows.
    void driveSelectorOpensTheChosenVolume()
    {
        MainFormRig rig;
        TmpfsMount volume(rig.tmp.path(), 4 * 1024 * 1024, QStringLiteral("card"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        QVERIFY(writeJpeg(volume.path() + QStringLiteral("/on-card.jpg"), 20, 20));
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 20, 20));
        rig.start();
        auto *drives = rig.control<controls::DriveComboBox>("DriveComboBox1");
        QVERIFY(drives->drive() != volume.path());
        QVERIFY(chooseFromList(drives, volume.path()));
        QCOMPARE(drives->drive(), volume.path());
        QCOMPARE(rig.control<controls::DirectoryListBox>("DirectoryListBox1")->directory(), volume.path());
        QCOMPARE(rig.list()->names(), QStringList { "on-card.jpg" });
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 1"));
        QVERIFY(rig.messages.errors.isEmpty());
    }

    // The selected picture decodes on a worker: the window is busy from the
    // click until the picture shows, and its own thread runs on meanwhile.
    void aDecodingDrivesTheBusyState()
    {
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 640, 480));
        rig.start();
        TMainForm *form = rig.form();
        auto *gauge = rig.control<controls::Gauge>("Gauge1");
        WidgetChanges changes;
        changes.watch({ rig.control<QWidget>("DirectoryListBox1"), rig.control<QWidget>("DriveComboBox1"),
            rig.grid(), rig.control<QWidget>("Delete"), rig.list() });
        HeldDecodes decodes;

        QVERIFY(pickWhileHeld(rig, decodes, "a.jpg"));
        QVERIFY(gauge->isVisible());
        QVERIFY(gauge->progress() < 100);
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
            Qt::WaitCursor);
        QCOMPARE(changes.seen,
            QStringList(
                { "DirectoryListBox1-", "DriveComboBox1-", "StringGrid1-", "Delete-", "FileListBox1-" }));
        // The figures come with the picture.
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: "));
        // Timers and paints go on while it decodes.
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        QTRY_VERIFY(fired);
        QVERIFY(form->isBusy());

        changes.seen.clear();
        decodes.release();
        QVERIFY(rig.waitUntilShown());
        QVERIFY(gauge->isHidden());
        QCOMPARE(changes.seen,
            QStringList(
                { "FileListBox1+", "DirectoryListBox1+", "DriveComboBox1+", "StringGrid1+", "Delete+" }));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(QApplication::focusWidget(), rig.list());
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 640 x 480"));
    }

    // Del, Escape and F5 given while the picture decodes are dropped, not
    // kept for later; once it shows, Del deletes it.
    void delDuringDecodingDeletesNothing()
    {
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 20, 20));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, "a.jpg"));
        // Del and Escape go where the keys go while the list is disabled.
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Delete);
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Escape);
        // The list's key handler refuses too, whatever the key, called as
        // the list calls it (its own guard; the keys above are the user's).
        rig.form()->FileListBox1KeyDown(nullptr);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        rig.form()->FileListBox1KeyDown(&del);
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "a.jpg" });
        // Refresh is refused while busy, by its command and by F5.
        QSignalSpy changes(rig.list(), &controls::FileListBox::selectedFileChanged);
        rig.action("Refresh1")->trigger();
        QTest::keyClick(rig.keyReceiver(), Qt::Key_F5);
        QCOMPARE(changes.count(), 0);
        decodes.release();
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "a.jpg" });
        // The end of the busy state gives the list the focus back.
        QCOMPARE(QApplication::focusWidget(), rig.list());
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Delete);
        QVERIFY(rig.filesIn(rig.pics).isEmpty());
    }

    // Enter in the list, F11 and a double-click on the preview open the
    // large view at once, while the picture still decodes; it shows the
    // picture once it is there, and the preview takes a copy.
    void largeViewOpensWhileThePictureDecodes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("F11") << "F11";
        QTest::newRow("double-click on the preview") << "double-click";
    }
    void largeViewOpensWhileThePictureDecodes()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 640, 480));
        QVERIFY(writeJpeg(rig.picture("b.jpg"), 64, 48));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, "a.jpg"));
        if (how == "Enter")
            QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        else if (how == "F11")
            QTest::keyClick(rig.keyReceiver(), Qt::Key_F11);
        else
            QTest::mouseDClick(rig.preview(), Qt::LeftButton);
        TLargeView *view = rig.form()->largeView();
        QVERIFY(view->isOpen());
        QVERIFY(view->isDecoding());
        QVERIFY(rig.form()->isBusy());
        QCOMPARE(view->fileName(), rig.picture("a.jpg"));
        // Keys in the view wait for the picture as the window's do.
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));

        decodes.release();
        QVERIFY(rig.waitUntilShown());
        QVERIFY(view->isOpen());
        QCOMPARE(view->loadStatus(), imaging::LoadStatus::Loaded);
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 640 x 480"));
        QCOMPARE(rig.preview()->fileName(), rig.picture("a.jpg"));
        QVERIFY(!rig.preview()->picture().isNull());
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg" }));
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!view->isOpen());
        QTRY_COMPARE(imaging::DecodeBudget::shared().bytesInUse(), qint64(0));
    }

    // The selection moved on before its picture was decoded (as a delete's
    // reselection moves it): the older picture never shows.
    void aPictureNoLongerWantedIsDropped()
    {
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 640, 480));
        QVERIFY(writeJpeg(rig.picture("b.jpg"), 320, 200));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, "a.jpg"));
        QSignalSpy loaded(rig.preview(), &controls::ImageView::loaded);
        rig.form()->setSelectedIndex(1);
        rig.form()->FileListBox1Change();
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(rig.preview()->fileName(), rig.picture("b.jpg"));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 320 x 200"));

        decodes.release();
        QTRY_COMPARE(decodes.waiting(), 0);
        QTRY_COMPARE(imaging::DecodeBudget::shared().bytesInUse(), qint64(0));
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(rig.preview()->info().width, 320);
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 320 x 200"));
        QVERIFY(!rig.form()->isBusy());
        // What a delete acts on is the picture shown.
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Delete);
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "a.jpg" });
    }

    void secondQueuedDelWaitsForThePicture()
    {
        MainFormRig rig;
        // Large enough that b decodes for a while when it is not read ahead.
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
            QVERIFY(writeJpeg(rig.picture(name), 1600, 1200, true));
        rig.start();
        QVERIFY(rig.select("a.jpg"));
        rig.list()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        // Two Del presses arrive together; the second one is handled while b decodes.
        QApplication::postEvent(rig.list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        QApplication::postEvent(rig.list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        // The first Del removes a.jpg and selects b.jpg. Decoding b.jpg handles waiting events,
        // and so meets the second Del while the form is busy. The second call gives anything still
        // queued its turn before the result is checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!rig.filesIn(rig.pics).contains(QStringLiteral("a.jpg")));
        QVERIFY(rig.filesIn(rig.pics).contains(QStringLiteral("b.jpg")));
        // Had the second Del been obeyed, b.jpg would be gone and c.jpg selected.
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
    }

    // Menu commands that would start work of their own in the middle of a
    // decoding are refused, as by their shortcuts; the decoding goes on.
    void menuCommandsWhileAPictureDecodes_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : { "Refresh1", "ConfigureTargets1", "About1", "Contents1" })
            QTest::newRow(command) << command;
    }
    void menuCommandsWhileAPictureDecodes()
    {
        QFETCH(QString, command);
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 640, 480));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, "a.jpg"));
        QSignalSpy rereads(rig.list(), &controls::FileListBox::selectedFileChanged);
        // A dialog that came up would be closed and named a failure.
        ModalScript noDialog;
        QVERIFY(rig.chooseByMouse(qPrintable(command)));
        QVERIFY2(noDialog.finished(), qPrintable(noDialog.failure()));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(rereads.count(), 0);
        QVERIFY(rig.help.requests.isEmpty());
        QVERIFY(rig.form()->isBusy());
        decodes.release();
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 640 x 480"));
    }

    // Exit in the middle of a decoding stops it and saves at once.
    void closeDuringDecodingSavesAtOnce()
    {
        MainFormRig rig;
        QVERIFY(writeJpeg(rig.picture("a.jpg"), 640, 480));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, "a.jpg"));
        QFile::remove(rig.settingsPath);
        QTest::keyClick(rig.keyReceiver(), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(QFileInfo::exists(rig.settingsPath));
        QVERIFY(rig.form()->isTerminating());
        QVERIFY(!rig.form()->isVisible());
        QVERIFY(!rig.preview()->isLoading());
        decodes.release();
        QTRY_COMPARE(decodes.waiting(), 0);
        QTRY_COMPARE(imaging::DecodeBudget::shared().bytesInUse(), qint64(0));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: "));
    }

    void widePictureCentredOnBlack()
    {
        MainFormRig rig;
        QImage wide(400, 100, QImage::Format_RGB32);
        wide.fill(Qt::white);
        // PNG keeps the white exact. JPEG could shift it a little, and the pixels below are
        // compared for equality. It also means the settings must turn the extended formats on, or
        // the file would not be listed.
        QVERIFY(writeImage(rig.picture("wide.png"), wide, "png"));
        QVERIFY(writeFile(rig.settingsPath,
            "[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n[Options]\nExtended File Formats=1\n"));
        rig.start();
        QVERIFY(rig.select("wide.png"));
        QCOMPARE(rig.preview()->picture().size(), QSize(191, 48));
        const QImage shot = rig.preview()->grab().toImage();
        // grab() gives device pixels, so this also makes sure that the points below count in the
        // same pixels as the layout. Of the 188 rows 48 are picture, which leaves (188 - 48) / 2 =
        // 70 black ones above and 70 below.
        QCOMPARE(shot.size(), QSize(191, 188));
        // 191 wide: the picture is 191 × 48 (47.75 rounded), rows 70 to 117.
        for (const QPoint black : { QPoint(95, 5), QPoint(95, 69), QPoint(95, 118), QPoint(95, 183) })
            QCOMPARE(QColor(shot.pixel(black)), QColor(Qt::black));
        // Rows 70 and 117 are the first and last of the picture, next to the black rows 69 and 118
        // checked above. Columns 0 and 190 are its outermost, which shows that it fills the width
        // with no border at the sides.
        for (const QPoint white : { QPoint(95, 70), QPoint(95, 117), QPoint(0, 94), QPoint(190, 94) })
            QCOMPARE(QColor(shot.pixel(white)), QColor(Qt::white));
    }

    void everyFormatShows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("jpg") << "p.jpg";
        QTest::newRow("gif") << "p.gif";
        QTest::newRow("bmp") << "p.bmp";
        QTest::newRow("png") << "p.png";
        QTest::newRow("tif") << "p.tif";
        // The PCX rows differ in how a pixel's bits are split between bits per pixel and colour
        // planes; the test body picks the encoder's options by file name.
        QTest::newRow("pcx 1-bit") << "p1.pcx";
        QTest::newRow("pcx 4-bit planar") << "p4.pcx";
        QTest::newRow("pcx 4-bit packed") << "p4p.pcx";
        QTest::newRow("pcx 8-bit") << "p8.pcx";
        QTest::newRow("pcx 24-bit") << "p24.pcx";
    }
    void everyFormatShows()
    {
        QFETCH(QString, name);
        MainFormRig rig(QByteArray("[Options]\nExtended File Formats=1\n"));
        // Written again here because the picture folder's path is known only once the rig exists,
        // and the settings have to name it.
        QVERIFY(writeFile(rig.settingsPath,
            "[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n[Options]\nExtended File Formats=1\n"));
        const QImage img = makeTestImage(60, 40);
        if (name.endsWith(QLatin1String(".pcx"))) {
            // p8.pcx matches no branch and so uses the options as they are by default. p4 and p4p
            // both have four bits a pixel, one as 4 planes of 1 bit and the other as 1 plane of 4.
            PcxWriteOptions options;
            if (name == QLatin1String("p1.pcx"))
                options.bitsPerPixel = 1;
            else if (name == QLatin1String("p4.pcx"))
                options.bitsPerPixel = 1, options.planes = 4;
            else if (name == QLatin1String("p4p.pcx"))
                options.bitsPerPixel = 4;
            else if (name == QLatin1String("p24.pcx"))
                options.planes = 3;
            QVERIFY(writeFile(rig.picture(name), encodePcx(img, options)));
        } else {
            // The part of the name after the dot, such as tif from p.tif, serves as the format to
            // write.
            QVERIFY(writePicture(rig.picture(name), img, qPrintable(name.section(QLatin1Char('.'), 1))));
        }
        rig.start();
        QVERIFY(rig.select(name));
        // A picture that cannot be read is reported as an information, so an empty list means that
        // decoding succeeded.
        QVERIFY(rig.messages.informations.isEmpty());
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 60 x 40"));
        QVERIFY(!rig.preview()->picture().isNull());
    }

    void damagedPicturesAreReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // the program's own second line, if any
        QTest::addColumn<int>("error"); // the system's text for it is the second line; 0: none
        QTest::newRow("truncated") << "truncated"
                                   << "" << 0;
        QTest::newRow("zero bytes") << "empty"
                                    << "" << 0;
        // The header claims 60000 × 60000, which is 3600 million pixels and far over the 268
        // million of the message.
        QTest::newRow("enormous header") << "enormous"
                                         << "The picture is larger than 268 megapixels" << 0;
        QTest::newRow("one scan repeated 5000 times") << "scan bomb"
                                                      << "too many scans" << 0;
        // 16384 × 16384 is 268,435,456 pixels, about the limit of the row for the enormous header.
        // The reason expected here is a different one, so this picture is turned down for what
        // decoding it would take and not for its dimensions.
        QTest::newRow("coefficients of 16384 x 16384") << "coefficient bomb"
                                                       << "too large to decode" << 0;
        // Put in the picture's place by another program after the list was read.
        QTest::newRow("a fifo in its place") << "fifo"
                                             << "" << EINVAL;
        QTest::newRow("a loop of links in its place") << "loop"
                                                      << "" << ELOOP;
    }
    void damagedPicturesAreReported()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(int, error);
        MainFormRig rig;
        const QString path = rig.picture("bad.jpg");
        if (kind == QLatin1String("truncated")) {
            QVERIFY(writeJpeg(path, 300, 200));
            QByteArray bytes = readFile(path);
            // Half of a valid file still starts like a JPEG, so the failure comes while the
            // picture is being read and not from its name or first bytes.
            QVERIFY(writeFile(path, bytes.left(bytes.size() / 2)));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(writeFile(path, QByteArray()));
        } else if (kind == QLatin1String("enormous")) {
            QVERIFY(writeJpeg(path, 16, 16, true));
            QByteArray bytes = readFile(path);
            // The file stays as small as its 16 × 16 picture; only the stated size is changed. The
            // refusal therefore has to come from the header, before memory for such a picture is
            // taken.
            QVERIFY(setJpegFrameSize(bytes, 60000, 60000));
            QVERIFY(writeFile(path, bytes));
        } else if (kind == QLatin1String("scan bomb")) {
            QVERIFY(writeFile(path, progressiveScanBomb(rig.tmp.filePath("scratch.jpg"), 5000)));
        } else if (kind == QLatin1String("coefficient bomb")) {
            QVERIFY(writeFile(path, progressiveCoefficientBomb(rig.tmp.filePath("scratch.jpg"))));
        } else {
            // The fifo and the loop start out as a proper picture, so that the list includes the
            // name when it reads the folder.
            QVERIFY(writeJpeg(path, 16, 16));
        }
        QVERIFY(writeJpeg(rig.picture("good.jpg"), 20, 20));
        rig.start();
        if (kind == QLatin1String("fifo")) {
            // The swap takes place after the start, while the list still shows bad.jpg. An
            // ordinary blocking open of a fifo without a writer would wait for ever, so getting a
            // message at all is part of the test.
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("loop")) {
            QVERIFY(QFile::remove(path));
            // A link that points to itself can never be resolved, and the system answers ELOOP.
            QVERIFY(QFile::link(path, path));
        }
        QVERIFY(rig.select("bad.jpg"));
        // At most one of the two is set in a row. With neither, the message is its first line
        // alone, with no line break at the end.
        const QString secondLine = error != 0 ? files::systemErrorText(error) : reason;
        const QString failed = QStringLiteral("Reading jpg file failed");
        // The whole list is compared, so one failed picture must give exactly one message.
        QCOMPARE(rig.messages.informations,
            QStringList { secondLine.isEmpty() ? failed : failed + QLatin1Char('\n') + secondLine });
        // A failed load has to end the busy state like a finished one; otherwise Delete and the
        // lists would stay disabled and the next picture could not be chosen.
        QVERIFY(!rig.form()->isBusy());
        QVERIFY(rig.control<QPushButton>("Delete")->isEnabled());
        QVERIFY(rig.select("good.jpg"));
        QVERIFY(!rig.preview()->picture().isNull());
    }

    // An entry that cannot be opened shows an empty preview and only the
    // captions of the info panel; its info is 0 x 0 with the length stat
    // reports, which a delete counts.
    void unopenableEntryShowsOnlyTheCaptions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("spaceSaved"); // after Del; empty: the delete fails
        // The folder is within the system's limit, its entry's full path is not.
        QTest::newRow("path over 4096 bytes") << "long path" << ENAMETOOLONG << qint64(0) << "";
        // Listed, but no descriptor is left to open it with.
        QTest::newRow("no descriptor left")
            << "descriptors" << EMFILE << qint64(20480) << "Space saved: 20 k";
    }
    void unopenableEntryShowsOnlyTheCaptions()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QFETCH(qint64, size);
        QFETCH(QString, spaceSaved);
        MainFormRig rig;
        QStringList levels;
        QString folder = rig.pics;
        if (kind == QLatin1String("long path")) {
            while (folder.size() < 3850) {
                folder += QLatin1Char('/') + QString(200, QLatin1Char('d'));
                levels << folder;
            }
            QVERIFY(QDir().mkpath(folder));
        }
        const QString name = QString(250, QLatin1Char('x')) + QStringLiteral(".jpg");
        // A path that long is made and removed from inside its folder.
        auto inside = [&](auto work) {
            CurrentFolderGuard guard;
            return guard.enter(folder) && work();
        };
        QVERIFY(inside([&] { return writeFile(name, QByteArray(int(size), 'x')); }));
        const auto removeLongName = qScopeGuard([&] { inside([&] { return QFile::remove(name) || true; }); });
        QVERIFY(
            writeImage(folder + QStringLiteral("/a.jpg"), makeSmoothImage(640, 480), "jpg", false, 51200));
        rig.start();
        // Down to the folder the way a user goes, a double-click a level.
        auto *dirs = rig.control<controls::DirectoryListBox>("DirectoryListBox1");
        for (const QString &level : levels) {
            const int row = rowOf(dirs, level);
            QVERIFY(row >= 0);
            dirs->scrollToItem(dirs->item(row));
            const QPoint at = dirs->visualItemRect(dirs->item(row)).center();
            QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(dirs->directory(), level);
        }
        QVERIFY(rig.messages.errors.isEmpty());
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", name }));
        QVERIFY(rig.select("a.jpg"));
        QCOMPARE(rig.label("Label2")->text(), QStringLiteral("Image size        : 50 k"));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 640 x 480"));

        if (kind == QLatin1String("descriptors")) {
            // Read-ahead's worker is up before: a thread that starts needs
            // descriptors of its own, and GLib ends the process without them.
            QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
            // Every descriptor below the lowest free one is in use.
            struct rlimit saved;
            QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
            const int lowestFree = ::dup(0);
            QVERIFY(lowestFree >= 0);
            ::close(lowestFree);
            struct rlimit tight = saved;
            tight.rlim_cur = rlim_t(lowestFree);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
            const bool selected = rig.select(name);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
            QVERIFY(selected);
        } else {
            QVERIFY(rig.select(name));
        }
        QCOMPARE(rig.messages.informations,
            QStringList { QStringLiteral("Reading jpg file failed\n") + files::systemErrorText(error) });
        QVERIFY(rig.preview()->picture().isNull());
        QCOMPARE(rig.preview()->info(), (imaging::ImageInfo { 0, 0, size }));
        QCOMPARE(rig.label("Label2")->text(), QStringLiteral("Image size        : "));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: "));

        const QString spaceBefore = rig.label("Label4")->text();
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Delete);
        if (spaceSaved.isEmpty()) {
            // The system will not take the name to delete it either.
            QCOMPARE(rig.messages.warnings,
                QStringList { QStringLiteral("Delete Failed!\n") + files::systemErrorText(error) });
            QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", name }));
            QCOMPARE(rig.label("Label4")->text(), spaceBefore);
        } else {
            QVERIFY(rig.messages.warnings.isEmpty());
            QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
            QCOMPARE(rig.label("Label4")->text(), spaceSaved);
        }
    }

    void openingFoldersFromTheDirectoryList()
    {
        MainFormRig rig;
        const QString sub = rig.picture("sub");
        QVERIFY(QDir().mkpath(sub));
        // Each folder holds one picture of its own, so the file list shows which folder it belongs
        // to while the total stays 1 in both.
        QVERIFY(writeJpeg(sub + QStringLiteral("/inner.jpg"), 20, 20));
        QVERIFY(writeJpeg(rig.picture("outer.jpg"), 20, 20));
        rig.start();
        QVERIFY(rig.select("outer.jpg"));
        auto *dirs = rig.control<controls::DirectoryListBox>("DirectoryListBox1");
        const int row = rowOf(dirs, sub);
        QVERIFY(row >= 0);

        // A double-click gives the file list the focus, then opens the folder.
        const QRect rect = dirs->visualItemRect(dirs->item(row));
        QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(dirs->directory(), rig.pics); // a single click only highlights
        QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(dirs->directory(), sub);
        QCOMPARE(rig.list()->names(), QStringList { "inner.jpg" });
        // outer.jpg was selected before; a newly opened folder starts with nothing selected.
        QCOMPARE(rig.list()->selectedIndex(), -1);
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 1"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rig.list()));
        QCOMPARE(rig.control<controls::DriveComboBox>("DriveComboBox1")->drive(), QStringLiteral("/"));

        // Enter opens the folder a click highlighted and leaves the focus in
        // the folder list.
        const int parentRow = rowOf(dirs, rig.pics);
        QVERIFY(parentRow >= 0);
        // The click moves the focus from the file list to the folder list, where Enter must
        // arrive. The folder it highlights is not opened yet.
        QTest::mouseClick(
            dirs->viewport(), Qt::LeftButton, {}, dirs->visualItemRect(dirs->item(parentRow)).center());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dirs));
        QCOMPARE(dirs->directory(), sub);
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        QCOMPARE(dirs->directory(), rig.pics);
        // This differs from the double-click, which hands the focus to the file list: with Enter
        // the user can go on through the folders by keyboard.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dirs));
        QCOMPARE(rig.list()->names(), QStringList { "outer.jpg" });
        QVERIFY(rig.messages.errors.isEmpty());
    }

    void helpContents()
    {
        MainFormRig rig;
        rig.start();
        rig.action("Contents1")->trigger();
        // The rig records the request, so the test can compare the file, expected beside the
        // program, and the number passed with it.
        QCOMPARE(rig.help.requests.size(), 1);
        QCOMPARE(rig.help.requests[0].first, QCoreApplication::applicationDirPath() + "/vornet32.hlp");
        QCOMPARE(rig.help.requests[0].second, 5);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it; without that the meta-object code would be missing when the program
// is linked.
VORNET_TEST(MainFormTest)
#include "tst_mainform.moc"
