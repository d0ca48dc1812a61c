// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/TestRegistry.h"
#include "controls/DirectoryListBox.h"
#include "controls/StringGrid.h"
#include "dialogs/TAboutBox.h"
#include "dialogs/TBrowser.h"
#include "dialogs/TOverForm.h"
#include "dialogs/TRelocSetup.h"
#include "mainwindow/MainFormFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vornet;
using namespace vornet::test;

namespace {

// Every key, in the order the program writes them.
QByteArray settingsFile(const QString &pics, const QByteArray &targets, const QByteArray &statistics)
{
    return "[Screen Position]\nTop=40\nLeft=60\n"
           "[Options]\nDelete On Convert=0\nShow Statistics=1\nUse Targets=1\nExtended File Formats=1\n"
           "[Other]\nCurrent Directory="
        + pics.toUtf8() + "\n[Targets]\nMove Files=0\n" + targets + "[Statistics]\n" + statistics;
}

void type(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

void clickTarget(TMainForm *form, int column)
{
    controls::StringGrid *grid = form->StringGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(0, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeSession()
    {
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        const QString print = rig.tmp.filePath(QStringLiteral("print"));
        QVERIFY(QDir().mkpath(keep) && QDir().mkpath(print));
        QVERIFY(writeFile(rig.settingsPath,
            settingsFile(rig.pics,
                "Target 1 Name=None\nTarget 1 Directory=Undefined\n"
                "Target 2 Name=None\nTarget 2 Directory=Undefined\n"
                "Target 3 Name=None\nTarget 3 Directory=Undefined\n"
                "Target 4 Name=None\nTarget 4 Directory=Undefined\n",
                "Total Files Deleted=3\nTotal Space Deleted=0.5\n"
                "Total Files Transfered=1\nTotal Space Transfered=0.25\n")));
        QVERIFY(writeSizedPng(rig.picture("beach.png"), 800, 600, 2048));
        QVERIFY(writeSizedPng(rig.picture("sun.png"), 100, 100, 4096));
        QVERIFY(writeSizedPng(rig.picture("rain.png"), 64, 64, 1024 * 1024));
        QVERIFY(writeSizedPng(keep + QStringLiteral("/sun.png"), 50, 50, 1024, true));
        const QByteArray beach = readFile(rig.picture("beach.png"));
        const QByteArray sun = readFile(rig.picture("sun.png"));
        const QByteArray oldSun = readFile(keep + QStringLiteral("/sun.png"));

        // The browser starts on the folder the program was started in.
        QVERIFY(QDir::setCurrent(rig.tmp.path()));
        rig.start();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        TMainForm *form = rig.form();

        // Two targets: one typed (with a trailing "/"), one browsed to.
        ModalScript setup;
        setup
            .on("RelocSetup",
                [&](QDialog *d) {
                    auto *s = static_cast<TRelocSetup *>(d);
                    type(s->Category[0], QStringLiteral("Keep"));
                    type(s->CatDir[0], keep + QStringLiteral("/"));
                    type(s->Category[1], QStringLiteral("Print"));
                    QTest::mouseClick(s->Browse[1], Qt::LeftButton);
                    QTest::mouseClick(s->BitBtn1, Qt::LeftButton);
                })
            .on("Browser", [&](QDialog *d) {
                auto *b = static_cast<TBrowser *>(d);
                controls::DirectoryListBox *list = b->DirectoryListBox1;
                QCOMPARE(list->directory(), rig.tmp.path());
                int row = -1;
                for (int i = 0; i < list->count(); ++i)
                    row = list->pathAt(i) == print ? i : row;
                QVERIFY(row >= 0);
                const QPoint centre = list->visualItemRect(list->item(row)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
                QTest::mouseClick(b->BitBtn1, Qt::LeftButton);
            });
        form->ConfigureTargets1->trigger();
        QVERIFY2(setup.finished(), qPrintable(setup.failure()));
        QCOMPARE(form->StringGrid1->cellText(0, 0), QStringLiteral("Keep"));
        QCOMPARE(form->StringGrid1->cellText(1, 0), QStringLiteral("Print"));

        // One picture copied into both.
        QVERIFY(rig.select("beach.png"));
        clickTarget(form, 0);
        clickTarget(form, 1);
        QCOMPARE(form->Label7->text(), QStringLiteral("# Transfered: 2"));

        // A duplicate resolved by Rename.
        QVERIFY(rig.select("sun.png"));
        ModalScript duplicate;
        duplicate.on("OverForm", [&](QDialog *d) {
            auto *f = static_cast<TOverForm *>(d);
            QCOMPARE(f->Label1->text(), QStringLiteral("File size: 4096 bytes"));
            QCOMPARE(f->Label5->text(), QStringLiteral("File size: 1024 bytes"));
            QTest::mouseClick(f->Button2, Qt::LeftButton);
            f->Edit2->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(f->Edit2, QStringLiteral("sun-2.png"));
            QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        });
        clickTarget(form, 0);
        QVERIFY2(duplicate.finished(), qPrintable(duplicate.failure()));
        QCOMPARE(form->Label7->text(), QStringLiteral("# Transfered: 3"));

        // One deleted.
        QVERIFY(rig.select("rain.png"));
        QTest::mouseClick(form->Delete, Qt::LeftButton);
        QVERIFY(rig.messages.warnings.isEmpty());
        QVERIFY(rig.messages.errors.isEmpty());
        form->close();
        rig.stop();

        QCOMPARE(rig.filesIn(rig.pics), QStringList { "beach.png" });
        QCOMPARE(rig.filesIn(keep), QStringList({ "beach.png", "sun-2.png", "sun.png" }));
        QCOMPARE(rig.filesIn(print), QStringList { "beach.png" });
        QCOMPARE(readFile(keep + QStringLiteral("/beach.png")), beach);
        QCOMPARE(readFile(print + QStringLiteral("/beach.png")), beach);
        QCOMPARE(readFile(keep + QStringLiteral("/sun-2.png")), sun);
        QCOMPARE(readFile(keep + QStringLiteral("/sun.png")), oldSun);
        // 2048 + 2048 + 4096 bytes filed, 1 MB deleted.
        QCOMPARE(readFile(rig.settingsPath),
            settingsFile(rig.pics,
                "Target 1 Name=Keep\nTarget 1 Directory=" + keep.toUtf8()
                    + "\nTarget 2 Name=Print\nTarget 2 Directory=" + print.toUtf8()
                    + "\nTarget 3 Name=None\nTarget 3 Directory=Undefined\n"
                      "Target 4 Name=None\nTarget 4 Directory=Undefined\n",
                "Total Files Deleted=4\nTotal Space Deleted=1.5\n"
                "Total Files Transfered=4\nTotal Space Transfered=0.2578125\n"));

        // The next start shows the same totals.
        rig.start();
        ModalScript about;
        about.on("AboutBox", [&](QDialog *d) {
            auto *box = static_cast<TAboutBox *>(d);
            QCOMPARE(box->Label5->text(), QStringLiteral("Files deleted: 4"));
            QCOMPARE(box->Label6->text(), QStringLiteral("MB deleted  : 1.5 MB"));
            QCOMPARE(box->Label7->text(), QStringLiteral("Files transfered: 4"));
            QCOMPARE(box->Label8->text(), QStringLiteral("MB transfered  : 0.2578 MB"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        rig.form()->About1->trigger();
        QVERIFY2(about.finished(), qPrintable(about.failure()));
        QCOMPARE(rig.form()->StringGrid1->cellText(1, 0), QStringLiteral("Print"));
    }
};

VORNET_TEST(SessionTest)
#include "tst_session.moc"
