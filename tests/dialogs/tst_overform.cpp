// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/FailureTexts.h"
#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "controls/ImageView.h"
#include "controls/StringGrid.h"
#include "dialogs/TOverForm.h"
#include "mainwindow/MainFormFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <cerrno>

using namespace vornet;
using namespace vornet::test;

namespace {

// Drives the duplicate dialog with clicks and key presses, then checks the files, counters and
// warnings that result. DuplicateRig prepares two folders with clashing names and starts the main
// window. A test that shows the dialog registers a ModalScript first and then calls
// fileIntoKeep(), whose click runs the dialog modally while the script acts inside it. The choice
// made comes out as the number QDialog::finished carries. One dialog object serves all showings of
// a rig, so what was typed in one is still there in the next.
const QString InUse = QStringLiteral("ALREADY IN USE");

// The main window on a folder holding beach.png (2048 bytes, 800 x 600) and
// more, with target 1 "Keep" already holding a beach.png of its own (1024
// bytes, 640 x 480) and other.png.
struct DuplicateRig
{
    // QVERIFY can be used here because a constructor, like a void method, may return without a
    // value. The files are written before rig.start() so that the main window finds them.
    DuplicateRig()
    {
        // Has to be set first: inKeep() builds its paths from it.
        keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep + QStringLiteral("/sub")));
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep } })));
        QVERIFY(writeSizedPng(rig.picture("beach.png"), 800, 600, 2048));
        QVERIFY(writeSizedPng(rig.picture("forest.png"), 300, 200, 1500));
        QVERIFY(writeSizedPng(inKeep("beach.png"), 640, 480, 1024, true));
        QVERIFY(writeSizedPng(inKeep("forest.png"), 30, 20, 700, true));
        QVERIFY(writeSizedPng(inKeep("other.png"), 10, 10, 500));
        // The link's target does not exist, so a test that follows links would call the name free.
        // It is there to show that such a name still counts as taken.
        QVERIFY(QFile::link(QStringLiteral("/nowhere/at/all"), inKeep("link.png")));
        // The bytes before anything is filed. The tests compare against them to tell whose picture
        // ended up under a name.
        incoming = readFile(rig.picture("beach.png"));
        existing = readFile(inKeep("beach.png"));
        rig.start();
        dialog = rig.windows->overForm;
    }

    QString inKeep(const QString &name) const { return keep + QLatin1Char('/') + name; }

    // A click on target 1's cell with the named picture selected.
    void fileIntoKeep(const QString &name)
    {
        QVERIFY(rig.select(name));
        // Returns only when the dialog this opens has closed, so callers can check the results
        // straight away.
        rig.clickTarget(0);
    }

    // The duplicate dialog's controls, by their objectNames.
    QPushButton *button(const char *name) const { return child<QPushButton>(dialog, name); }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(dialog, name); }
    QLabel *label(const char *name) const { return child<QLabel>(dialog, name); }
    controls::ImageView *view(const char *name) const { return child<controls::ImageView>(dialog, name); }

    MainFormRig rig;
    QString keep;
    QByteArray incoming;
    QByteArray existing;
    // Set once the rig has started. The rig keeps the dialog; this is only a shortcut to it.
    TOverForm *dialog = nullptr;
};

} // namespace

class OverFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsBothPicturesWithTheirFigures()
    {
        DuplicateRig d;
        TMainForm *form = d.rig.form();
        QVERIFY(d.rig.select("beach.png"));
        // Watching begins after the picture is selected, so the changes recorded come from the
        // filing and not from loading the preview.
        WidgetChanges busy;
        busy.watch({ d.rig.control<QWidget>("Delete") });
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            TOverForm *f = d.dialog;
            // Decoding the existing file ran the main window's busy state;
            // it is over before the dialog shows.
            QVERIFY(busy.seen.contains(QStringLiteral("Delete-")));
            QVERIFY(!form->isBusy());
            // The preview still describes the incoming file, although the existing one has been
            // decoded in the meantime.
            QCOMPARE(d.rig.preview()->info(), (imaging::ImageInfo { 800, 600, 2048 }));
            QCOMPARE(f->windowTitle(), QStringLiteral("Duplicate Filename Encountered"));
            QCOMPARE(f->size(), QSize(311, 229));
            QVERIFY(!d.field("Edit2")->isVisible() && !d.button("BitBtn1")->isVisible());
            QCOMPARE(d.label("Label1")->text(), QStringLiteral("File size: 2048 bytes"));
            QCOMPARE(d.label("Label2")->text(), QStringLiteral("Resolution: 800 x 600"));
            QCOMPARE(d.label("Label5")->text(), QStringLiteral("File size: 1024 bytes"));
            QCOMPARE(d.label("Label6")->text(), QStringLiteral("Resolution: 640 x 480"));
            // The label has grown to fit its new text, which is longer than the caption it started
            // with.
            QCOMPARE(d.label("Label1")->size(), d.label("Label1")->sizeHint());
            // The incoming view holds the preview's picture, copied, not decoded.
            QVERIFY(!d.view("PMultiImage1")->picture().isNull());
            QCOMPARE(d.view("PMultiImage1")->picture(), d.rig.preview()->picture());
            QCOMPARE(d.view("PMultiImage1")->info(), imaging::ImageInfo {});
            QCOMPARE(d.view("PMultiImage2")->fileName(), d.inKeep("beach.png"));
            QCOMPARE(d.view("PMultiImage2")->info(), (imaging::ImageInfo { 640, 480, 1024 }));
            QCOMPARE(d.view("PMultiImage1")->overlayText(), QStringLiteral("New Image"));
            QCOMPARE(d.view("PMultiImage2")->overlayText(), QStringLiteral("Old Image"));
            QCOMPARE(d.rig.preview()->overlayText(), QStringLiteral("Duplicate Filename!"));
            QCOMPARE(d.label("Label7")->text(), d.keep);
            QVERIFY(!d.label("Label7")->isVisible());
            // Centred on the main window (the rounding is checked below). The
            // main window's height follows its menu bar's font, its width
            // does not: 527 and 315 wide with the offscreen frames.
            const QRect main = form->frameGeometry();
            const QRect own = f->frameGeometry();
            // Fits a main window whose frame starts at 100: 100 + 527 / 2 - 315 / 2 = 100 + 263 -
            // 157 = 206.
            QCOMPARE(own.left(), 206);
            // Top plus bottom is twice the middle, so the comparison needs no halves. It may be
            // off by one: a main frame 276 high at 100 gives 475, the dialog at 122 gives 476.
            QVERIFY(qAbs(own.top() + own.bottom() - main.top() - main.bottom()) <= 1);

            QTest::mouseClick(d.button("Button2"), Qt::LeftButton);
            // Button2 does not rename yet: it makes the form 72 pixels taller to uncover the name
            // fields and BitBtn1.
            QCOMPARE(f->size(), QSize(311, 301));
            QVERIFY(d.field("Edit1")->isVisible() && d.field("Edit2")->isVisible()
                && d.button("BitBtn1")->isVisible());
            QCOMPARE(d.field("Edit1")->text(), QStringLiteral("beach.png"));
            QVERIFY(d.field("Edit1")->isReadOnly());
            f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(d.rig.preview()->overlayText(), QString());
        QCOMPARE(d.dialog->size(), QSize(311, 229)); // closing went back to the short form
    }

    // Halves rounded toward zero, each on its own: the outer frame of the
    // short form is 315 × 233 on the offscreen platform.
    void centredOnTheMainWindowsFrame_data()
    {
        QTest::addColumn<QRect>("mainFrame");
        QTest::addColumn<QPoint>("topLeft");
        // 100 + 263 - 157 = 206 across and 100 + 137 - 116 = 121 down.
        QTest::newRow("odd sizes") << QRect(100, 100, 527, 275) << QPoint(206, 121);
        // Shows that the two sizes are halved separately: 264 - 157 = 107, whereas halving the
        // difference, 213 / 2, would give 106.
        QTest::newRow("even sizes") << QRect(100, 100, 528, 276) << QPoint(207, 122);
        // The position is not pulled back onto the screen: -600 + 263 - 157 = -494.
        QTest::newRow("left of the screen") << QRect(-600, -50, 527, 275) << QPoint(-494, -29);
        // A main window smaller than the dialog gives a negative offset: 100 - 157 = -57 and 50 -
        // 116 = -66.
        QTest::newRow("smaller than the dialog") << QRect(0, 0, 200, 101) << QPoint(-57, -66);
    }
    void centredOnTheMainWindowsFrame()
    {
        QFETCH(QRect, mainFrame);
        QFETCH(QPoint, topLeft);
        DuplicateRig d;
        // Called directly with a made-up frame, so the main window need not take these sizes.
        // pos() is the corner of the outer frame, like the expected points.
        d.dialog->centreOn(mainFrame);
        QCOMPARE(d.dialog->pos(), topLeft);
    }

    void eachChoiceHasItsEffect_data()
    {
        QTest::addColumn<QString>("choice");
        // The number QDialog::finished must carry, different for each way of leaving the dialog.
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("sourceFolder");
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<QString>("beachInTarget"); // whose bytes the target's beach.png holds
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("transferred");
        const QStringList both { "beach.png", "forest.png" };
        const QStringList keep { "beach.png", "forest.png", "link.png", "other.png" };
        // The incoming file goes and the target is untouched, so this counts as a deletion and not
        // as a transfer.
        QTest::newRow("Delete") << "delete" << 7 << QStringList { "forest.png" } << keep << "existing" << 1
                                << 0;
        // The source folder keeps its beach.png: the target's file takes over the incoming bytes,
        // and that counts as a transfer.
        QTest::newRow("Overwrite") << "overwrite" << 6 << both << keep << "incoming" << 0 << 1;
        // The incoming file leaves the source folder and arrives as sunny.png, next to the
        // existing beach.png.
        QTest::newRow("Rename") << "rename" << 4 << QStringList { "forest.png" }
                                << QStringList { "beach.png", "forest.png", "link.png", "other.png",
                                       "sunny.png" }
                                << "existing" << 0 << 1;
        QTest::newRow("close box") << "close" << 2 << both << keep << "existing" << 0 << 0;
    }
    void eachChoiceHasItsEffect()
    {
        QFETCH(QString, choice);
        QFETCH(int, result);
        QFETCH(QStringList, sourceFolder);
        QFETCH(QStringList, target);
        QFETCH(QString, beachInTarget);
        QFETCH(int, deleted);
        QFETCH(int, transferred);
        DuplicateRig d;
        // Connected before the dialog opens, since the signal is sent while fileIntoKeep() is
        // still running.
        QSignalSpy finished(d.dialog, &QDialog::finished);
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            TOverForm *f = d.dialog;
            if (choice == QLatin1String("delete")) {
                QTest::mouseClick(d.button("Button1"), Qt::LeftButton);
            } else if (choice == QLatin1String("overwrite")) {
                QTest::mouseClick(d.button("Button3"), Qt::LeftButton);
            } else if (choice == QLatin1String("rename")) {
                QTest::mouseClick(d.button("Button2"), Qt::LeftButton);
                retype(d.field("Edit2"), QStringLiteral("sunny.png"));
                QVERIFY(d.button("BitBtn1")->isEnabled());
                QTest::mouseClick(d.button("BitBtn1"), Qt::LeftButton);
            } else {
                f->close();
            }
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(d.rig.filesIn(d.rig.pics), sourceFolder);
        // QDir::System is needed for the dangling link to be listed. Sorting by name gives the
        // order in which the expected lists are written.
        QCOMPARE(QDir(d.keep).entryList(QDir::Files | QDir::System, QDir::Name), target);
        QCOMPARE(readFile(d.inKeep("beach.png")),
            beachInTarget == QLatin1String("incoming") ? d.incoming : d.existing);
        if (choice == QLatin1String("rename"))
            QCOMPARE(readFile(d.inKeep("sunny.png")), d.incoming);
        const state::Counters &counters = d.rig.form()->counters();
        QCOMPARE(counters.totals().TotalFilesDeleted, deleted);
        QCOMPARE(counters.totals().TotalFilesTransferred, transferred);
        // A transfer counts in the totals and in the current run alike.
        QCOMPARE(counters.run().RunFilesTransferred, transferred);
        QVERIFY(d.rig.messages.warnings.isEmpty());
    }

    void newNameIsCheckedAsItIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Kept apart from moves because the check made while typing catches only names that are
        // taken. Other unusable names leave the button enabled and are refused when it is pressed.
        QTest::addColumn<bool>("renameEnabled");
        QTest::addColumn<bool>("moves"); // when Rename is pressed
        // The reason the refused rename gives; 0: no name in the folder was tried, so none.
        QTest::addColumn<int>("error");
        QTest::newRow("free name") << "sunny.png"
                                   << "sunny.png" << true << true << 0;
        // A taken name is replaced in the field itself by the notice, and the button is disabled.
        QTest::newRow("the incoming name") << "beach.png" << InUse << false << false << 0;
        QTest::newRow("another file") << "other.png" << InUse << false << false << 0;
        QTest::newRow("a dangling link") << "link.png" << InUse << false << false << 0;
        // An existing folder is not reported as taken while typing; the rename is tried and fails
        // because the name is a directory.
        QTest::newRow("a folder") << "sub"
                                  << "sub" << true << false << EISDIR;
        QTest::newRow("empty") << ""
                               << "" << true << false << 0;
        QTest::newRow("dot dot") << ".."
                                 << ".." << true << false << 0;
        // Refused although the folder sub exists: the new name may not lead out of the target
        // folder itself.
        QTest::newRow("into a subfolder") << "sub/x.png"
                                          << "sub/x.png" << true << false << 0;
    }
    void newNameIsCheckedAsItIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, renameEnabled);
        QFETCH(bool, moves);
        QFETCH(int, error);
        DuplicateRig d;
        // Folders and the dangling link are included, so any entry added or lost by a refused
        // rename shows up.
        const QStringList keepBefore
            = QDir(d.keep).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            TOverForm *f = d.dialog;
            QTest::mouseClick(d.button("Button2"), Qt::LeftButton);
            retype(d.field("Edit2"), typed);
            QCOMPARE(d.field("Edit2")->text(), shown);
            QCOMPARE(d.button("BitBtn1")->isEnabled(), renameEnabled);
            // A disabled button takes no click, so the dialog has to be closed another way or the
            // modal call would not return.
            if (renameEnabled)
                QTest::mouseClick(d.button("BitBtn1"), Qt::LeftButton);
            else
                f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // The remaining checks are for names that must change nothing, so a successful move ends
        // the test here.
        if (moves) {
            QCOMPARE(readFile(d.inKeep(typed)), d.incoming);
            QVERIFY(d.rig.messages.warnings.isEmpty());
            QCOMPARE(d.rig.form()->counters().run().RunFilesTransferred, 1);
            return;
        }
        const QString refused
            = error != 0 ? failedBecause("Rename Failed!", error) : QStringLiteral("Rename Failed!");
        // A warning is expected only where the button could be pressed; closing the dialog gives
        // none.
        QCOMPARE(d.rig.messages.warnings, renameEnabled ? QStringList { refused } : QStringList {});
        QCOMPARE(readFile(d.rig.picture("beach.png")), d.incoming);
        QCOMPARE(QDir(d.keep).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), keepBefore);
        // The folder listing above does not look inside sub, so this catches a picture moved into
        // it by "sub" or "sub/x.png".
        QCOMPARE(QDir(d.inKeep("sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {});
        QCOMPARE(d.rig.form()->counters().run().RunFilesTransferred, 0);
    }

    // The three showings share one rig on purpose: what is tested is the state the dialog carries
    // from one to the next.
    void laterShowingsKeepTheNewNameAndStartShort()
    {
        DuplicateRig d;
        TOverForm *f = d.dialog;

        // First: a taken name, then the close box.
        ModalScript first;
        // Each showing has a script of its own, so a failure points to the showing it happened in.
        first.on("OverForm", [&](QDialog *) {
            QTest::mouseClick(d.button("Button2"), Qt::LeftButton);
            retype(d.field("Edit2"), QStringLiteral("other.png"));
            QCOMPARE(d.field("Edit2")->text(), InUse);
            f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(first.finished(), qPrintable(first.failure()));

        // Second: short form, the field and the disabled button as they were.
        ModalScript second;
        second.on("OverForm", [&](QDialog *) {
            QCOMPARE(f->size(), QSize(311, 229));
            QCOMPARE(d.field("Edit2")->text(), InUse);
            QVERIFY(!d.button("BitBtn1")->isEnabled());
            QTest::mouseClick(d.button("Button2"), Qt::LeftButton);
            // Typing a free name replaces the notice and enables the button again, which the next
            // click depends on.
            retype(d.field("Edit2"), QStringLiteral("beach2.png"));
            QTest::mouseClick(d.button("BitBtn1"), Qt::LeftButton);
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(second.finished(), qPrintable(second.failure()));
        QCOMPARE(readFile(d.inKeep("beach2.png")), d.incoming);

        // Third, another picture: the previous name is still there, though
        // that name is now taken; Rename then refuses to replace it.
        const QByteArray forest = readFile(d.rig.picture("forest.png"));
        ModalScript third;
        third.on("OverForm", [&](QDialog *) {
            QCOMPARE(f->size(), QSize(311, 229));
            // The figures are those of the new pair, so only the typed name is carried over, not
            // the labels.
            QCOMPARE(d.label("Label1")->text(), QStringLiteral("File size: 1500 bytes"));
            QCOMPARE(d.label("Label6")->text(), QStringLiteral("Resolution: 30 x 20"));
            QTest::mouseClick(d.button("Button2"), Qt::LeftButton);
            QCOMPARE(d.field("Edit1")->text(), QStringLiteral("forest.png"));
            QCOMPARE(d.field("Edit2")->text(), QStringLiteral("beach2.png"));
            // The name is checked when it is typed, and nothing has been typed in this showing, so
            // the button is still enabled from the last one.
            QVERIFY(d.button("BitBtn1")->isEnabled());
            QTest::mouseClick(d.button("BitBtn1"), Qt::LeftButton);
        });
        d.fileIntoKeep(QStringLiteral("forest.png"));
        QVERIFY2(third.finished(), qPrintable(third.failure()));
        // The list covers all three showings, so this also proves that the first two gave no
        // warning.
        QCOMPARE(d.rig.messages.warnings, QStringList { failedBecause("Rename Failed!", EEXIST) });
        QCOMPARE(readFile(d.inKeep("beach2.png")), d.incoming);
        QCOMPARE(readFile(d.rig.picture("forest.png")), forest);
    }

    void enterAndEscapeChooseNothing()
    {
        DuplicateRig d;
        TOverForm *f = d.dialog;
        QSignalSpy finished(f, &QDialog::finished);
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            QTest::mouseClick(d.button("Button2"), Qt::LeftButton);
            // A free name leaves BitBtn1 enabled, so a key that did trigger it would really move
            // the file and be noticed below.
            retype(d.field("Edit2"), QStringLiteral("fresh.png"));
            QCOMPARE(QApplication::focusWidget(), d.field("Edit2"));
            // Return is the main key and Enter the one on the keypad; Qt reports them as different
            // keys, so both are tried.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Tab leads from the field to each button in turn.
            for (const char *name : { "BitBtn1", "Button1", "Button2", "Button3" }) {
                QPushButton *button = d.button(name);
                // Push buttons in a QDialog are auto-default unless told otherwise, and Enter
                // would then click one of them.
                QVERIFY(!button->isDefault() && !button->autoDefault());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), button);
                // Tried again with each button focused, as a focused button could react to a key
                // that the field ignores.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            QVERIFY(f->isVisible());
            // Checked before the close below, which sends the signal itself.
            QCOMPARE(finished.count(), 0);
            f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.count(), 1);
        // The same number as for the close box in eachChoiceHasItsEffect(), so it was the close
        // that ended the dialog and not one of the keys.
        QCOMPARE(finished.at(0).at(0).toInt(), 2);
        QCOMPARE(readFile(d.rig.picture("beach.png")), d.incoming);
        QCOMPARE(readFile(d.inKeep("beach.png")), d.existing);
        QVERIFY(!QFile::exists(d.inKeep("fresh.png")));
        QCOMPARE(d.rig.form()->counters().run().RunFilesTransferred, 0);
    }
};

VORNET_TEST(OverFormTest)
#include "tst_overform.moc"
