// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "controls/StringGrid.h"
#include "dialogs/TBrowser.h"
#include "dialogs/TRelocSetup.h"
#include "mainwindow/MainFormFixture.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using namespace vornet;
using namespace vornet::test;

class RelocSetupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows target names and folders from the settings into the fields, through OK into the
    // table and the grid, and back into the fields at a second opening.
    void dialogStartsFromTheTargetsAndGivesThemBack()
    {
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        // The file has to exist before start(), because the form takes its targets from it then.
        // Only two targets are given, so the third and fourth show what an unset one looks like.
        QVERIFY(writeFile(
            rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep }, { "", "Undefined" } }, "")));
        rig.start();
        TMainForm *form = rig.form();

        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            // The cast is unchecked; it relies on the name passed to on() belonging to a
            // TRelocSetup.
            auto *setup = static_cast<TRelocSetup *>(d);
            QCOMPARE(child<QLineEdit>(setup, "Category1")->text(), QStringLiteral("Keep"));
            QCOMPARE(child<QLineEdit>(setup, "CatDir1")->text(), keep);
            QCOMPARE(child<QLineEdit>(setup, "Category2")->text(), QString());
            // The settings hold nothing for target 4, so its fields must show the defaults: None
            // as the name and Undefined as the folder.
            QCOMPARE(child<QLineEdit>(setup, "Category4")->text(), QStringLiteral("None"));
            QCOMPARE(child<QLineEdit>(setup, "CatDir4")->text(), QStringLiteral("Undefined"));
            QCOMPARE(setup->copyOrMove(), 0);
            // Names are taken as typed, spaces and all.
            retype(child<QLineEdit>(setup, "Category2"), QStringLiteral("  Family  album "));
            // A cleared name has to stay blank in the grid and not fall back to None, which is
            // checked at cell (0, 1) below.
            retype(child<QLineEdit>(setup, "Category3"), QString());
            retype(child<QLineEdit>(setup, "Category4"), QStringLiteral("Print"));
            QTest::mouseClick(child<QPushButton>(setup, "BitBtn1"), Qt::LeftButton);
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // Grid cells are addressed column first, two to a row: target n sits at column (n - 1) % 2
        // and row (n - 1) / 2. Target 2 is therefore (1, 0), target 3 is (0, 1) and target 4 is
        // (1, 1).
        QCOMPARE(rig.grid()->cellText(0, 0), QStringLiteral("Keep"));
        QCOMPARE(rig.grid()->cellText(1, 0), QStringLiteral("  Family  album "));
        QCOMPARE(rig.grid()->cellText(0, 1), QString());
        QCOMPARE(rig.grid()->cellText(1, 1), QStringLiteral("Print"));
        QCOMPARE(form->targets().TargetDir(1), keep);
        QCOMPARE(form->targets().name(2), QStringLiteral("  Family  album "));

        // The next opening starts from the table again, not from the fields.
        form->targets().setTargetDir(1, QStringLiteral("Undefined"));
        ModalScript again;
        again.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            QCOMPARE(child<QLineEdit>(setup, "CatDir1")->text(), QStringLiteral("Undefined"));
            QCOMPARE(child<QLineEdit>(setup, "Category2")->text(), QStringLiteral("  Family  album "));
            setup->close();
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(again.finished(), qPrintable(again.failure()));
    }

    // Rows pair a typed text with what the field must hold once focus has left it. The slash cases
    // are run both by Tab and by click, since either way of leaving has to trigger the same check.
    void directoryFieldIsCheckedWhenLeft_data()
    {
        QTest::addColumn<QString>("typed"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("byTab"); // else by a click into another field
        QTest::newRow("trailing slash dropped") << "@/keep/"
                                                << "@/keep" << true;
        QTest::newRow("trailing slash dropped, click") << "@/keep/"
                                                       << "@/keep" << false;
        QTest::newRow("existing folder kept") << "@/keep"
                                              << "@/keep" << true;
        QTest::newRow("missing folder") << "@/gone"
                                        << "Undefined" << true;
        QTest::newRow("missing folder, click") << "@/gone/"
                                               << "Undefined" << false;
        // This path exists but names a file, so existence alone must not be enough to accept it.
        QTest::newRow("a file's path") << "@/keep/a.png"
                                       << "Undefined" << true;
        QTest::newRow("empty") << ""
                               << "Undefined" << true;
        QTest::newRow("relative text") << "keep"
                                       << "Undefined" << true;
        // The root is the one folder whose trailing slash is the whole path; dropping it as in the
        // first rows would leave nothing.
        QTest::newRow("the root") << "/"
                                  << "/" << true;
    }
    // Types one text into CatDir2, leaves the field in the way the row asks for, and checks the
    // result twice: in the field straight away and in the table after OK.
    void directoryFieldIsCheckedWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, byTab);
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        // Gives the row with a file's path a real file to point at, so that it is not just another
        // missing path.
        QVERIFY(writeSizedPng(keep + QStringLiteral("/a.png"), 8, 8, 300));
        rig.start();
        // Relative texts must not be judged against the process's folder.
        CurrentFolderGuard folder;
        // With this as the current folder, the relative text "keep" would resolve to the folder
        // made above. The row expects Undefined all the same, which shows that it is refused for
        // being relative and not for being missing.
        QVERIFY(folder.enter(rig.tmp.path()));
        const QString root = rig.tmp.path();
        // Data rows are built before the temporary folder exists, so its path is filled in here:
        // "@/keep/" becomes the folder's path followed by "/keep/". Texts without the sign pass
        // through unchanged.
        typed.replace(QLatin1Char('@'), root);
        expected.replace(QLatin1Char('@'), root);

        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *field = child<QLineEdit>(d, "CatDir2");
            retype(field, typed);
            QCOMPARE(field->text(), typed); // nothing is checked while typing
            // The check hangs on losing focus, so the field must hold it first; otherwise the Tab
            // below would go to some other widget and prove nothing.
            QCOMPARE(QApplication::focusWidget(), field);
            if (byTab) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(d, "Category3"));
            } else {
                // Category1 belongs to another row, so this leaves CatDir2 against the Tab order
                // and without a key press.
                auto *other = child<QLineEdit>(d, "Category1");
                QTest::mouseClick(other, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), other);
            }
            QCOMPARE(field->text(), expected);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(2), expected);
    }

    // Shows that the check depends on focus leaving the field and not on its text having been
    // edited: nothing is typed here, and both texts come straight from the settings.
    void leavingAnUntouchedFieldChecksItToo()
    {
        MainFormRig rig;
        // Both folders carry a trailing slash. Loading leaves it in place, which lets the handler
        // see each text before and after the field is left.
        QVERIFY(writeFile(rig.settingsPath,
            sessionSettings(
                rig.pics, { { "Old", "/no/such/folder/" }, { "Good", rig.pics + QStringLiteral("/") } })));
        rig.start();
        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *first = child<QLineEdit>(d, "CatDir1");
            QTest::mouseClick(first, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), first);
            QCOMPARE(first->text(), QStringLiteral("/no/such/folder/"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(first->text(), QStringLiteral("Undefined"));
            // Leaving an untouched field that holds a good folder keeps it.
            auto *second = child<QLineEdit>(d, "CatDir2");
            // The previous Tab left CatDir1; one more reaches CatDir2, where the text still has
            // its slash because that field has not been left yet.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), second);
            QCOMPARE(second->text(), rig.pics + QStringLiteral("/"));
            // Going backwards counts as leaving too, and it only strips the slash since the folder
            // exists.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(second->text(), rig.pics);
            d->close();
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // The dialog was closed without OK, yet the corrected text is in the table: closing hands
        // the fields back as well.
        QCOMPARE(rig.form()->targets().TargetDir(1), QStringLiteral("Undefined"));
    }

    // The result column is the code carried by finished(). The value 1 equals QDialog::Accepted,
    // but 2 is neither of Qt's two standard codes, so the codes are compared as plain numbers.
    void everyWayOfClosingChecksTheFieldFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("close box") << "close" << 2;
        QTest::newRow("Enter in the field") << "enter" << 1;
        QTest::newRow("OK button") << "ok" << 1;
        QTest::newRow("Space on OK") << "space" << 1;
    }
    // Leaves one directory field unchecked at the moment of closing and verifies that each way out
    // still corrects it before the table receives it.
    void everyWayOfClosingChecksTheFieldFirst()
    {
        QFETCH(QString, way);
        QFETCH(int, result);
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        rig.start();
        // The spy needs the dialog, which is reached through the rig's windows, and must be
        // connected before the trigger because the signal is emitted while that call runs.
        QSignalSpy finished(rig.windows->relocSetup, &QDialog::finished);
        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *last = child<QLineEdit>(d, "CatDir4");
            auto *ok = child<QPushButton>(d, "BitBtn1");
            // Typing into CatDir4 next takes focus away from this field, so its slash is dropped
            // then, and only CatDir4 is still waiting for its check when the dialog closes.
            retype(child<QLineEdit>(d, "CatDir3"), keep + QStringLiteral("/")); // checked before the close
            retype(last, QStringLiteral("/no/such/folder")); // still in the field
            // Escape is no way out: there is no cancel button.
            QCOMPARE(QApplication::focusWidget(), last);
            // A QDialog normally rejects on Escape. Here the dialog has to stay open with the
            // focus where it was, as the steps below go on from the same field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(d->isVisible());
            if (way == QLatin1String("close")) {
                d->close();
            } else if (way == QLatin1String("enter")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (way == QLatin1String("ok")) {
                QTest::mouseClick(ok, Qt::LeftButton);
            } else {
                // Tab leads from the last field to OK.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), ok);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            }
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // Exactly one signal also confirms that the Escape press above did not finish the dialog.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(rig.form()->targets().TargetDir(3), keep);
        QCOMPARE(rig.form()->targets().TargetDir(4), QStringLiteral("Undefined"));
    }

    // Follows the choice of Move from the radio button to the table, then to a picture that is
    // really filed, and last to the settings file.
    void choosingMoveMakesFilingAMoveAndIsSaved()
    {
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep } })));
        QVERIFY(writeSizedPng(rig.picture("a.png"), 16, 16, 400));
        QVERIFY(writeSizedPng(rig.picture("b.png"), 16, 16, 400));
        rig.start();
        TMainForm *form = rig.form();
        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            auto radios = child<QGroupBox>(setup, "CopyOrMove")->findChildren<QRadioButton *>();
            QCOMPARE(radios.size(), 2);
            // The order in which findChildren returns the buttons is not relied on. There are
            // exactly two, so if the first is not labelled Move, the second is taken.
            QRadioButton *move = radios[0]->text() == QLatin1String("Move") ? radios[0] : radios[1];
            QTest::mouseClick(move, Qt::LeftButton);
            QCOMPARE(setup->copyOrMove(), 1);
            // Closing without OK is enough for the choice to reach the table, as MoveFiles() is
            // checked right after.
            setup->close();
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(form->targets().MoveFiles());

        QVERIFY(rig.select("a.png"));
        // clickTarget counts from 0 while TargetDir counts from 1, so 0 is the first target, the
        // one whose folder is keep.
        rig.clickTarget(0);
        // Both folders are compared: a copy would also put a.png into keep, but it would leave it
        // among the pictures as well. The second picture shows that only the selected one was
        // taken.
        QCOMPARE(rig.filesIn(keep), QStringList { "a.png" });
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "b.png" });
        // The form is closed and the rig stopped before the file is read, so that the settings
        // have been written by then.
        rig.form()->close();
        rig.stop();
        const QByteArray saved = readFile(rig.settingsPath);
        // The line breaks on both sides make this match a whole line; a longer key or a value such
        // as 10 would not pass.
        QVERIFY2(saved.contains("\nMove Files=1\n"), saved.constData());
    }

    // Each Browse button fills the field of its own row and no other.
    void eachBrowseButtonFillsItsRow_data()
    {
        QTest::addColumn<int>("slot");
        // One row per button; addRow formats the name, so slot 3 is reported as Browse3.
        for (int slot = 1; slot <= 4; ++slot)
            QTest::addRow("Browse%d", slot) << slot;
    }
    void eachBrowseButtonFillsItsRow()
    {
        QFETCH(int, slot);
        MainFormRig rig;
        const QString other = rig.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        rig.start();
        // The name is built outside the handler because constData() points into this array, which
        // has to stay alive while the dialogs run.
        const QByteArray browse = "Browse" + QByteArray::number(slot);
        ModalScript script;
        script
            .on("RelocSetup",
                [&](QDialog *d) {
                    // This click returns only when the browser has closed, after the second
                    // handler has run nested inside it. The OK click on the next line therefore
                    // finds the field already filled.
                    QTest::mouseClick(child<QPushButton>(d, browse.constData()), Qt::LeftButton);
                    QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
                })
            .on("Browser", [&](QDialog *d) {
                QVERIFY(browseTo(child<controls::DirectoryListBox>(d, "DirectoryListBox1"), other));
                QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // The other rows are checked too, so a button wired to the wrong field fails twice. For
        // slot 3, row 3 must hold the chosen folder and rows 1, 2 and 4 must still be Undefined.
        for (int row = 1; row <= 4; ++row)
            QCOMPARE(rig.form()->targets().TargetDir(row), row == slot ? other : QStringLiteral("Undefined"));
    }

    // A click on Copy or Move chooses it, whichever was chosen before.
    void copyOrMoveIsTheRadioClicked_data()
    {
        QTest::addColumn<bool>("movedBefore");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<int>("item");
        QTest::newRow("Move after Copy") << false << "Move" << 1;
        QTest::newRow("Copy after Move") << true << "Copy" << 0;
        // Clicking the button that is already chosen must leave it chosen and not switch it off.
        QTest::newRow("Copy again") << false << "Copy" << 0;
    }
    void copyOrMoveIsTheRadioClicked()
    {
        QFETCH(bool, movedBefore);
        QFETCH(QString, clicked);
        QFETCH(int, item);
        MainFormRig rig;
        // Written by hand so that the file holds an explicit 0 or 1 for Move Files, which fixes
        // the choice the dialog starts from.
        QVERIFY(writeFile(rig.settingsPath,
            "[Other]\nCurrent Directory=" + rig.pics.toUtf8()
                + "\n[Targets]\nMove Files=" + (movedBefore ? "1" : "0") + "\n"));
        rig.start();
        QCOMPARE(rig.form()->targets().MoveFiles(), movedBefore);
        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            QCOMPARE(setup->copyOrMove(), movedBefore ? 1 : 0);
            QRadioButton *radio = nullptr;
            const QList<QRadioButton *> radios
                = child<QGroupBox>(setup, "CopyOrMove")->findChildren<QRadioButton *>();
            // Keeps the current radio unless the candidate's label matches, so the pointer stays
            // null if no label does, and the check after the loop stops the handler before it is
            // used.
            for (QRadioButton *candidate : radios)
                radio = candidate->text() == clicked ? candidate : radio;
            QVERIFY(radio);
            QTest::mouseClick(radio, Qt::LeftButton);
            QVERIFY(radio->isChecked());
            QCOMPARE(setup->copyOrMove(), item);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.form()->targets().MoveFiles(), item == 1);
    }

    // The taken column says whether the folder picked in the browser should replace the one in the
    // field; it goes with result 1, while the ways of backing out give 2.
    void browsingFillsTheField_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("taken");
        QTest::newRow("OK") << "ok" << 1 << true;
        QTest::newRow("Enter in the list") << "enter" << 1 << true;
        QTest::newRow("Cancel") << "cancel" << 2 << false;
        QTest::newRow("Escape") << "escape" << 2 << false;
        QTest::newRow("close box") << "close" << 2 << false;
    }
    // Opens the browser from a field that already holds keep, moves to other, and ends the browser
    // in the given way. The field, the table and the browser's own folder are then checked
    // separately.
    void browsingFillsTheField()
    {
        QFETCH(QString, way);
        QFETCH(int, result);
        QFETCH(bool, taken);
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        const QString other = rig.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(keep) && QDir().mkpath(other));
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep } })));
        rig.start();
        QSignalSpy finished(rig.windows->browser, &QDialog::finished);
        ModalScript script;
        script
            .on("RelocSetup",
                [&](QDialog *d) {
                    QTest::mouseClick(child<QPushButton>(d, "Browse1"), Qt::LeftButton);
                    // The browser has already closed here. Backing out must leave keep in the
                    // field, though the browser was moved to other.
                    QCOMPARE(child<QLineEdit>(d, "CatDir1")->text(), taken ? other : keep);
                    d->close();
                })
            .on("Browser", [&](QDialog *d) {
                auto *list = child<controls::DirectoryListBox>(d, "DirectoryListBox1");
                QVERIFY(browseTo(list, other));
                // Enter and Escape are sent to the focused widget, so this makes sure that they
                // start from the list and not from a button.
                QCOMPARE(QApplication::focusWidget(), list);
                if (way == QLatin1String("ok")) {
                    QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
                } else if (way == QLatin1String("enter")) {
                    // Enter is the OK button's, even with another folder highlighted.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
                    // Home moves only the highlight. If Enter opened the highlighted row, the
                    // browser would end up in another folder than other, and the checks after the
                    // trigger would fail.
                    QCOMPARE(list->currentRow(), 0);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                } else if (way == QLatin1String("cancel")) {
                    QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
                } else if (way == QLatin1String("escape")) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                } else {
                    d->close();
                }
            });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(rig.form()->targets().TargetDir(1), taken ? other : keep);
        // Holds for the cancelled rows too: backing out protects the field but does not take the
        // browser back to where it was.
        QCOMPARE(rig.windows->browser->directory(), other);
    }

    // A folder whose name holds a line break could not be kept in the
    // settings file: browsed to, it is refused and the field keeps its folder.
    void browsingToALineBreakFolderIsRefused()
    {
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        // The folder really exists with a line break in its name, so the refusal comes from the
        // name and not from a missing folder.
        const QString odd = rig.tmp.filePath(QStringLiteral("odd\nname"));
        QVERIFY(QDir().mkpath(keep) && QDir().mkpath(odd));
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep } })));
        rig.start();
        ModalScript script;
        script
            .on("RelocSetup",
                [&](QDialog *d) {
                    QTest::mouseClick(child<QPushButton>(d, "Browse1"), Qt::LeftButton);
                    QCOMPARE(child<QLineEdit>(d, "CatDir1")->text(), keep);
                    // The whole list is compared, so the message must have been reported exactly
                    // once by the time the browser has closed.
                    QCOMPARE(rig.messages.errors,
                        QStringList {
                            QStringLiteral("This folder's name holds a line break, which the settings "
                                           "cannot keep. Rename the folder or choose another one") });
                    d->close();
                })
            .on("Browser", [&](QDialog *d) {
                QVERIFY(browseTo(child<controls::DirectoryListBox>(d, "DirectoryListBox1"), odd));
                QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(1), keep);
    }

    // Pasted into a directory field, such a folder is refused when the field
    // is left, as a folder that does not exist is.
    void pastingALineBreakFolderIsRefused()
    {
        MainFormRig rig;
        const QString odd = rig.tmp.filePath(QStringLiteral("odd\nname"));
        QVERIFY(QDir().mkpath(odd));
        rig.start();
        QGuiApplication::clipboard()->setText(odd);
        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *field = child<QLineEdit>(d, "CatDir2");
            // The field is cleared first so that the pasted text is all it holds and can be
            // compared with the folder's path directly.
            retype(field, QString());
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            // The line edit has to keep the line break; if it were lost in pasting, the test would
            // only be checking a folder that does not exist.
            QCOMPARE(field->text(), odd);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(field->text(), QStringLiteral("Undefined"));
            // No second report may come from the one Tab: the refusal is announced once, and the
            // field falls back to Undefined.
            QCOMPARE(rig.messages.errors.size(), 1);
            QVERIFY(rig.messages.errors[0].contains(QStringLiteral("line break")));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(2), QStringLiteral("Undefined"));
    }

    void browsingToTheRootStoresTheRoot()
    {
        MainFormRig rig;
        rig.start();
        ModalScript script;
        script
            .on("RelocSetup",
                [&](QDialog *d) {
                    QTest::mouseClick(child<QPushButton>(d, "Browse4"), Qt::LeftButton);
                    // After the browser closes, the setup dialog has to be the active window
                    // again, since QApplication::focusWidget() only reports a widget while its
                    // window is active.
                    QVERIFY(activateAgain(d));
                    auto *field = child<QLineEdit>(d, "CatDir4");
                    QCOMPARE(field->text(), QStringLiteral("/"));
                    // Leaving the field keeps the root as it is.
                    QTest::mouseClick(field, Qt::LeftButton);
                    QCOMPARE(QApplication::focusWidget(), field);
                    // Here the root comes from the browser and not from typing, but it goes
                    // through the same check on leaving and must keep its only slash.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    QCOMPARE(field->text(), QStringLiteral("/"));
                    QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
                })
            .on("Browser", [&](QDialog *d) {
                auto *list = child<controls::DirectoryListBox>(d, "DirectoryListBox1");
                const int row = rowOf(list, QStringLiteral("/"));
                // The root heads the list, so its row is 0; opening it moves the browser there
                // before OK is pressed.
                QCOMPARE(row, 0);
                openRow(list, row);
                QCOMPARE(list->directory(), QStringLiteral("/"));
                QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(4), QStringLiteral("/"));
    }

    void browserKeepsItsPlaceBetweenShowings()
    {
        MainFormRig rig;
        const QString start = rig.tmp.filePath(QStringLiteral("start"));
        const QString sub = start + QStringLiteral("/sub");
        QVERIFY(QDir().mkpath(sub));
        // The browser opens first on the folder the program was started in.
        CurrentFolderGuard folder;
        QVERIFY(folder.enter(start));
        rig.start();
        // Moving away after the start separates two possible sources: the browser must show the
        // folder that was current when the rig started, not the one that is current now.
        QVERIFY(folder.enter(QDir::rootPath()));
        TBrowser *browser = rig.windows->browser;
        QCOMPARE(browser->directory(), start);

        QSignalSpy browserClosed(browser, &QDialog::finished);
        ModalScript script;
        script
            .on("RelocSetup",
                [&](QDialog *d) {
                    QTest::mouseClick(child<QPushButton>(d, "Browse1"), Qt::LeftButton);
                    d->close();
                })
            .on("Browser", [&](QDialog *d) {
                auto *b = static_cast<TBrowser *>(d);
                // Where the window and its controls are.
                QCOMPARE(b->frameGeometry().topLeft(), TBrowser::DesignPosition);
                auto *list = child<controls::DirectoryListBox>(b, "DirectoryListBox1");
                const int row = rowOf(list, sub);
                // Row 0 is the root, so a subfolder has to be further down.
                QVERIFY(row > 0);
                openRow(list, row);
                QCOMPARE(list->directory(), sub);
                // Cancelled on purpose: the first target must stay Undefined, while the browser
                // still remembers sub for the second showing.
                QTest::mouseClick(child<QPushButton>(b, "BitBtn2"), Qt::LeftButton);
            });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(browserClosed.count(), 1);
        QCOMPARE(browserClosed.at(0).at(0).toInt(), 2);
        QCOMPARE(rig.form()->targets().TargetDir(1), QStringLiteral("Undefined"));

        // Opened again for a field that holds another folder: where it was.
        ModalScript again;
        again
            .on("RelocSetup",
                [&](QDialog *d) {
                    // The field gets a folder other than sub, so a browser that opened on the
                    // field's text would fail the comparison in the next handler.
                    retype(child<QLineEdit>(d, "CatDir2"), rig.pics);
                    QTest::mouseClick(child<QPushButton>(d, "Browse2"), Qt::LeftButton);
                    d->close();
                })
            .on("Browser", [&](QDialog *d) {
                auto *b = static_cast<TBrowser *>(d);
                QCOMPARE(b->directory(), sub);
                // OK is pressed without moving at all, so the second target receives the
                // remembered folder itself.
                QTest::mouseClick(child<QPushButton>(b, "BitBtn1"), Qt::LeftButton);
            });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(again.finished(), qPrintable(again.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(2), sub);
    }

    void driveSelectorOpensTheVolumeWithoutFollowingTheList()
    {
        MainFormRig rig;
        TmpfsMount volume(rig.tmp.path(), 4 * 1024 * 1024, QStringLiteral("card"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        QVERIFY(QDir().mkpath(volume.path() + QStringLiteral("/DCIM")));
        rig.start();
        TBrowser *browser = rig.windows->browser;
        controls::DriveComboBox *drives = child<controls::DriveComboBox>(browser, "DriveComboBox1");
        const QString before = drives->drive();

        QSignalSpy browserClosed(browser, &QDialog::finished);
        ModalScript script;
        script
            .on("RelocSetup",
                [&](QDialog *d) {
                    QTest::mouseClick(child<QPushButton>(d, "Browse1"), Qt::LeftButton);
                    QCOMPARE(child<QLineEdit>(d, "CatDir1")->text(), volume.path() + QStringLiteral("/DCIM"));
                    d->close();
                })
            .on("Browser", [&](QDialog *d) {
                auto *b = static_cast<TBrowser *>(d);
                // The volume came after the selector was filled; dropping it down finds it.
                QVERIFY(chooseFromList(drives, volume.path()));
                QCOMPARE(b->directory(), volume.path());
                auto *list = child<controls::DirectoryListBox>(b, "DirectoryListBox1");
                QCOMPARE(QApplication::focusWidget(), list);
                // The list opens folders elsewhere; the selector stays.
                QVERIFY(browseTo(list, rig.pics));
                QCOMPARE(drives->drive(), volume.path());
                QVERIFY(browseTo(list, volume.path() + QStringLiteral("/DCIM")));
                QTest::mouseClick(child<QPushButton>(b, "BitBtn1"), Qt::LeftButton);
            });
        rig.action("ConfigureTargets1")->trigger();
        QCOMPARE(browserClosed.count(), 1);
        QCOMPARE(browserClosed.at(0).at(0).toInt(), 1);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(before != volume.path());
        QCOMPARE(browser->directory(), volume.path() + QStringLiteral("/DCIM"));
        QVERIFY(rig.messages.errors.isEmpty());
    }
};

// The class is declared with Q_OBJECT in a source file, so its moc output has to be included here,
// after the full class definition, for its slots and meta-object to be compiled in.
VORNET_TEST(RelocSetupTest)
#include "tst_relocsetup.moc"
