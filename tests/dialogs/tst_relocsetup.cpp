// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/TestRegistry.h"
#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "controls/StringGrid.h"
#include "dialogs/TBrowser.h"
#include "dialogs/TRelocSetup.h"
#include "mainwindow/MainFormFixture.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using namespace vornet;
using namespace vornet::test;

namespace {

// Types into a field the way a user does: focus it, replace its text.
void retype(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// A folder opened the way a user does: click its row, then double-click it.
void openRow(controls::DirectoryListBox *list, int row)
{
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

int rowOf(const controls::DirectoryListBox *list, const QString &path)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->pathAt(row) == path)
            return row;
    }
    return -1;
}

} // namespace

class RelocSetupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogStartsFromTheTargetsAndGivesThemBack()
    {
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeFile(
            rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep }, { "", "Undefined" } }, "")));
        rig.start();
        TMainForm *form = rig.form();

        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            QCOMPARE(setup->Category[0]->text(), QStringLiteral("Keep"));
            QCOMPARE(setup->CatDir[0]->text(), keep);
            QCOMPARE(setup->Category[1]->text(), QString());
            QCOMPARE(setup->Category[3]->text(), QStringLiteral("None"));
            QCOMPARE(setup->CatDir[3]->text(), QStringLiteral("Undefined"));
            QCOMPARE(setup->copyOrMove(), 0);
            // Names are taken as typed, spaces and all.
            retype(setup->Category[1], QStringLiteral("  Family  album "));
            retype(setup->Category[2], QString());
            retype(setup->Category[3], QStringLiteral("Print"));
            QTest::mouseClick(setup->BitBtn1, Qt::LeftButton);
        });
        form->ConfigureTargets1Click();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(form->StringGrid1->cellText(0, 0), QStringLiteral("Keep"));
        QCOMPARE(form->StringGrid1->cellText(1, 0), QStringLiteral("  Family  album "));
        QCOMPARE(form->StringGrid1->cellText(0, 1), QString());
        QCOMPARE(form->StringGrid1->cellText(1, 1), QStringLiteral("Print"));
        QCOMPARE(form->targets().TargetDir(1), keep);
        QCOMPARE(form->targets().name(2), QStringLiteral("  Family  album "));

        // The next opening starts from the table again, not from the fields.
        form->targets().setTargetDir(1, QStringLiteral("Undefined"));
        ModalScript again;
        again.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            QCOMPARE(setup->CatDir[0]->text(), QStringLiteral("Undefined"));
            QCOMPARE(setup->Category[1]->text(), QStringLiteral("  Family  album "));
            setup->close();
        });
        form->ConfigureTargets1Click();
        QVERIFY2(again.finished(), qPrintable(again.failure()));
    }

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
        QTest::newRow("a file's path") << "@/keep/a.png"
                                       << "Undefined" << true;
        QTest::newRow("empty") << ""
                               << "Undefined" << true;
        QTest::newRow("relative text") << "keep"
                                       << "Undefined" << true;
        QTest::newRow("the root") << "/"
                                  << "/" << true;
    }
    void directoryFieldIsCheckedWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, byTab);
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeSizedPng(keep + QStringLiteral("/a.png"), 8, 8, 300));
        rig.start();
        // Relative texts must not be judged against the process's folder.
        QVERIFY(QDir::setCurrent(rig.tmp.path()));
        const QString root = rig.tmp.path();
        typed.replace(QLatin1Char('@'), root);
        expected.replace(QLatin1Char('@'), root);

        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            retype(setup->CatDir[1], typed);
            QCOMPARE(setup->CatDir[1]->text(), typed); // nothing is checked while typing
            if (byTab) {
                QTest::keyClick(setup->CatDir[1], Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), setup->Category[2]);
            } else {
                QTest::mouseClick(setup->Category[0], Qt::LeftButton);
                setup->Category[0]->setFocus(Qt::MouseFocusReason);
            }
            QCOMPARE(setup->CatDir[1]->text(), expected);
            QTest::mouseClick(setup->BitBtn1, Qt::LeftButton);
        });
        rig.form()->ConfigureTargets1Click();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(2), expected);
    }

    void leavingAnUntouchedFieldChecksItToo()
    {
        MainFormRig rig;
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Old", "/no/such/folder/" } })));
        rig.start();
        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            setup->CatDir[0]->setFocus(Qt::TabFocusReason);
            QCOMPARE(setup->CatDir[0]->text(), QStringLiteral("/no/such/folder/"));
            QTest::keyClick(setup->CatDir[0], Qt::Key_Tab);
            QCOMPARE(setup->CatDir[0]->text(), QStringLiteral("Undefined"));
            // Leaving an untouched field that holds a good folder keeps it.
            setup->CatDir[1]->setText(rig.pics + QStringLiteral("/"));
            setup->CatDir[1]->setFocus(Qt::TabFocusReason);
            QTest::keyClick(setup->CatDir[1], Qt::Key_Backtab);
            QCOMPARE(setup->CatDir[1]->text(), rig.pics);
            setup->close();
        });
        rig.form()->ConfigureTargets1Click();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(1), QStringLiteral("Undefined"));
    }

    void everyWayOfClosingChecksTheFieldFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("close box") << "close" << 2;
        QTest::newRow("Enter in the field") << "enter" << 1;
        QTest::newRow("OK button") << "ok" << 1;
        QTest::newRow("Space on OK") << "space" << 1;
    }
    void everyWayOfClosingChecksTheFieldFirst()
    {
        QFETCH(QString, way);
        QFETCH(int, result);
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        rig.start();
        QSignalSpy finished(rig.windows->relocSetup, &QDialog::finished);
        ModalScript script;
        script.on("RelocSetup", [&](QDialog *d) {
            auto *setup = static_cast<TRelocSetup *>(d);
            retype(setup->CatDir[2], keep + QStringLiteral("/")); // checked before the close
            retype(setup->CatDir[3], QStringLiteral("/no/such/folder")); // still in the field
            // Escape is no way out: there is no cancel button.
            QTest::keyClick(setup->CatDir[3], Qt::Key_Escape);
            QVERIFY(setup->isVisible());
            if (way == QLatin1String("close"))
                setup->close();
            else if (way == QLatin1String("enter"))
                QTest::keyClick(setup->CatDir[3], Qt::Key_Return);
            else if (way == QLatin1String("ok"))
                QTest::mouseClick(setup->BitBtn1, Qt::LeftButton);
            else
                QTest::keyClick(setup->BitBtn1, Qt::Key_Space);
        });
        rig.form()->ConfigureTargets1Click();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(rig.form()->targets().TargetDir(3), keep);
        QCOMPARE(rig.form()->targets().TargetDir(4), QStringLiteral("Undefined"));
    }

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
            auto radios = setup->CopyOrMove->findChildren<QRadioButton *>();
            QCOMPARE(radios.size(), 2);
            QRadioButton *move = radios[0]->text() == QLatin1String("Move") ? radios[0] : radios[1];
            QTest::mouseClick(move, Qt::LeftButton);
            QCOMPARE(setup->copyOrMove(), 1);
            setup->close();
        });
        form->ConfigureTargets1Click();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(form->targets().MoveFiles());

        QVERIFY(rig.select("a.png"));
        const QRect cell = form->StringGrid1->visualRect(form->StringGrid1->model()->index(0, 0));
        QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rig.filesIn(keep), QStringList { "a.png" });
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "b.png" });
        rig.form()->close();
        rig.stop();
        const QByteArray saved = readFile(rig.settingsPath);
        QVERIFY2(saved.contains("\nMove Files=1\n"), saved.constData());
    }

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
                    auto *setup = static_cast<TRelocSetup *>(d);
                    QTest::mouseClick(setup->Browse[0], Qt::LeftButton);
                    QCOMPARE(setup->CatDir[0]->text(), taken ? other : keep);
                    setup->close();
                })
            .on("Browser", [&](QDialog *d) {
                auto *browser = static_cast<TBrowser *>(d);
                controls::DirectoryListBox *list = browser->DirectoryListBox1;
                QVERIFY(list->setDirectory(other).result != controls::DirectoryListBox::OpenResult::Failed);
                if (way == QLatin1String("ok")) {
                    QTest::mouseClick(browser->BitBtn1, Qt::LeftButton);
                } else if (way == QLatin1String("enter")) {
                    // Enter is the OK button's, even with another folder highlighted.
                    list->setFocus();
                    list->setCurrentRow(0);
                    QTest::keyClick(list, Qt::Key_Return);
                } else if (way == QLatin1String("cancel")) {
                    QTest::mouseClick(browser->BitBtn2, Qt::LeftButton);
                } else if (way == QLatin1String("escape")) {
                    QTest::keyClick(list, Qt::Key_Escape);
                } else {
                    browser->close();
                }
            });
        rig.form()->ConfigureTargets1Click();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(rig.form()->targets().TargetDir(1), taken ? other : keep);
        QCOMPARE(rig.windows->browser->directory(), other);
    }

    void browsingToTheRootStoresTheRoot()
    {
        MainFormRig rig;
        rig.start();
        ModalScript script;
        script
            .on("RelocSetup",
                [&](QDialog *d) {
                    auto *setup = static_cast<TRelocSetup *>(d);
                    QTest::mouseClick(setup->Browse[3], Qt::LeftButton);
                    QCOMPARE(setup->CatDir[3]->text(), QStringLiteral("/"));
                    // Leaving the field keeps the root as it is.
                    setup->CatDir[3]->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(setup->CatDir[3], Qt::Key_Tab);
                    QCOMPARE(setup->CatDir[3]->text(), QStringLiteral("/"));
                    QTest::mouseClick(setup->BitBtn1, Qt::LeftButton);
                })
            .on("Browser", [&](QDialog *d) {
                auto *browser = static_cast<TBrowser *>(d);
                controls::DirectoryListBox *list = browser->DirectoryListBox1;
                const int row = rowOf(list, QStringLiteral("/"));
                QCOMPARE(row, 0);
                openRow(list, row);
                QCOMPARE(list->directory(), QStringLiteral("/"));
                QTest::mouseClick(browser->BitBtn1, Qt::LeftButton);
            });
        rig.form()->ConfigureTargets1Click();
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
        QVERIFY(QDir::setCurrent(start));
        rig.start();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        TBrowser *browser = rig.windows->browser;
        QCOMPARE(browser->directory(), start);

        ModalScript script;
        script.on("Browser", [&](QDialog *d) {
            auto *b = static_cast<TBrowser *>(d);
            // Where the window and its controls are.
            QCOMPARE(b->frameGeometry().topLeft(), TBrowser::DesignPosition);
            controls::DirectoryListBox *list = b->DirectoryListBox1;
            const int row = rowOf(list, sub);
            QVERIFY(row > 0);
            openRow(list, row);
            QCOMPARE(list->directory(), sub);
            QTest::mouseClick(b->BitBtn2, Qt::LeftButton);
        });
        QCOMPARE(browser->exec(), 2);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        // Opened again for a field that holds another folder: where it was.
        ModalScript again;
        again
            .on("RelocSetup",
                [&](QDialog *d) {
                    auto *setup = static_cast<TRelocSetup *>(d);
                    setup->CatDir[1]->setText(rig.pics);
                    QTest::mouseClick(setup->Browse[1], Qt::LeftButton);
                    setup->close();
                })
            .on("Browser", [&](QDialog *d) {
                auto *b = static_cast<TBrowser *>(d);
                QCOMPARE(b->directory(), sub);
                QTest::mouseClick(b->BitBtn1, Qt::LeftButton);
            });
        rig.form()->ConfigureTargets1Click();
        QVERIFY2(again.finished(), qPrintable(again.failure()));
        QCOMPARE(rig.form()->targets().TargetDir(2), sub);
    }

    void driveSelectorOpensTheVolumeWithoutFollowingTheList()
    {
        MainFormRig rig;
        TmpfsMount volume(rig.tmp.path(), 4 * 1024 * 1024, QStringLiteral("card"));
        if (!volume.isValid())
            QSKIP(qPrintable(volume.error()));
        QVERIFY(QDir().mkpath(volume.path() + QStringLiteral("/DCIM")));
        rig.start();
        TBrowser *browser = rig.windows->browser;
        controls::DriveComboBox *drives = browser->DriveComboBox1;
        const QString before = drives->drive();

        ModalScript script;
        script.on("Browser", [&](QDialog *d) {
            auto *b = static_cast<TBrowser *>(d);
            drives->refresh();
            const int index = drives->findText(volume.path());
            QVERIFY(index >= 0);
            drives->setCurrentIndex(index);
            Q_EMIT drives->activated(index);
            QCOMPARE(b->directory(), volume.path());
            QCOMPARE(QApplication::focusWidget(), b->DirectoryListBox1);
            // The list opens folders elsewhere; the selector stays.
            QVERIFY(b->DirectoryListBox1->setDirectory(rig.pics).result
                != controls::DirectoryListBox::OpenResult::Failed);
            QCOMPARE(drives->drive(), volume.path());
            QVERIFY(b->DirectoryListBox1->setDirectory(volume.path() + QStringLiteral("/DCIM")).result
                != controls::DirectoryListBox::OpenResult::Failed);
            QTest::mouseClick(b->BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(browser->exec(), 1);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(before != volume.path());
        QCOMPARE(browser->directory(), volume.path() + QStringLiteral("/DCIM"));
        QVERIFY(rig.messages.errors.isEmpty());
    }
};

VORNET_TEST(RelocSetupTest)
#include "tst_relocsetup.moc"
