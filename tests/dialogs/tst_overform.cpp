// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/TestRegistry.h"
#include "controls/ImageView.h"
#include "controls/StringGrid.h"
#include "dialogs/TOverForm.h"
#include "mainwindow/MainFormFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace vornet;
using namespace vornet::test;

namespace {

// Counts how often a widget was disabled.
class DisableCounter : public QObject
{
public:
    explicit DisableCounter(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget *>(watched)->isEnabled())
            ++count;
        return false;
    }
    int count = 0;
};

const QString InUse = QStringLiteral("ALREADY IN USE");

// The main window on a folder holding beach.png (2048 bytes, 800 x 600) and
// more, with target 1 "Keep" already holding a beach.png of its own (1024
// bytes, 640 x 480) and other.png.
struct DuplicateRig
{
    DuplicateRig()
    {
        keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep + QStringLiteral("/sub")));
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep } })));
        QVERIFY(writeSizedPng(rig.picture("beach.png"), 800, 600, 2048));
        QVERIFY(writeSizedPng(rig.picture("forest.png"), 300, 200, 1500));
        QVERIFY(writeSizedPng(inKeep("beach.png"), 640, 480, 1024, true));
        QVERIFY(writeSizedPng(inKeep("forest.png"), 30, 20, 700, true));
        QVERIFY(writeSizedPng(inKeep("other.png"), 10, 10, 500));
        QVERIFY(QFile::link(QStringLiteral("/nowhere/at/all"), inKeep("link.png")));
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
        controls::StringGrid *grid = rig.form()->StringGrid1;
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    MainFormRig rig;
    QString keep;
    QByteArray incoming;
    QByteArray existing;
    TOverForm *dialog = nullptr;
};

void retype(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::MouseFocusReason);
    // Typed over something, so that even an empty name is a change.
    QTest::keyClicks(field, QStringLiteral("x"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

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
        DisableCounter busy(form->Delete);
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            TOverForm *f = d.dialog;
            // Decoding the existing file ran the main window's busy state;
            // it is over before the dialog shows.
            QVERIFY(busy.count > 0);
            QVERIFY(!form->isBusy());
            QCOMPARE(form->PMultiImage1->info(), (imaging::ImageInfo { 800, 600, 2048 }));
            QCOMPARE(f->windowTitle(), QStringLiteral("Duplicate Filename Encountered"));
            QCOMPARE(f->size(), QSize(311, 229));
            QVERIFY(!f->Edit2->isVisible() && !f->BitBtn1->isVisible());
            QCOMPARE(f->Label1->text(), QStringLiteral("File size: 2048 bytes"));
            QCOMPARE(f->Label2->text(), QStringLiteral("Resolution: 800 x 600"));
            QCOMPARE(f->Label5->text(), QStringLiteral("File size: 1024 bytes"));
            QCOMPARE(f->Label6->text(), QStringLiteral("Resolution: 640 x 480"));
            QCOMPARE(f->Label1->size(), f->Label1->sizeHint());
            // The incoming view holds the preview's picture, copied, not decoded.
            QVERIFY(!f->PMultiImage1->picture().isNull());
            QCOMPARE(f->PMultiImage1->picture(), form->PMultiImage1->picture());
            QCOMPARE(f->PMultiImage1->info(), imaging::ImageInfo {});
            QCOMPARE(f->PMultiImage2->fileName(), d.inKeep("beach.png"));
            QCOMPARE(f->PMultiImage2->info(), (imaging::ImageInfo { 640, 480, 1024 }));
            QCOMPARE(f->PMultiImage1->overlayText(), QStringLiteral("New Image"));
            QCOMPARE(f->PMultiImage2->overlayText(), QStringLiteral("Old Image"));
            QCOMPARE(form->PMultiImage1->overlayText(), QStringLiteral("Duplicate Filename!"));
            QCOMPARE(f->Label7->text(), d.keep);
            QVERIFY(!f->Label7->isVisible());
            // Centred on the main window, halves rounded toward zero.
            const QRect main = form->frameGeometry();
            const QRect own = f->frameGeometry();
            QCOMPARE(own.topLeft(),
                QPoint(main.left() + main.width() / 2 - own.width() / 2,
                    main.top() + main.height() / 2 - own.height() / 2));

            QTest::mouseClick(f->Button2, Qt::LeftButton);
            QCOMPARE(f->size(), QSize(311, 301));
            QVERIFY(f->Edit1->isVisible() && f->Edit2->isVisible() && f->BitBtn1->isVisible());
            QCOMPARE(f->Edit1->text(), QStringLiteral("beach.png"));
            QVERIFY(f->Edit1->isReadOnly());
            f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(form->PMultiImage1->overlayText(), QString());
        QCOMPARE(d.dialog->size(), QSize(311, 229)); // closing went back to the short form
    }

    void eachChoiceHasItsEffect_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("sourceFolder");
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<QString>("beachInTarget"); // whose bytes the target's beach.png holds
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("transferred");
        const QStringList both { "beach.png", "forest.png" };
        const QStringList keep { "beach.png", "forest.png", "link.png", "other.png" };
        QTest::newRow("Delete") << "delete" << 7 << QStringList { "forest.png" } << keep << "existing" << 1
                                << 0;
        QTest::newRow("Overwrite") << "overwrite" << 6 << both << keep << "incoming" << 0 << 1;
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
        QSignalSpy finished(d.dialog, &QDialog::finished);
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            TOverForm *f = d.dialog;
            if (choice == QLatin1String("delete")) {
                QTest::mouseClick(f->Button1, Qt::LeftButton);
            } else if (choice == QLatin1String("overwrite")) {
                QTest::mouseClick(f->Button3, Qt::LeftButton);
            } else if (choice == QLatin1String("rename")) {
                QTest::mouseClick(f->Button2, Qt::LeftButton);
                retype(f->Edit2, QStringLiteral("sunny.png"));
                QVERIFY(f->BitBtn1->isEnabled());
                QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
            } else {
                f->close();
            }
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(d.rig.filesIn(d.rig.pics), sourceFolder);
        QCOMPARE(QDir(d.keep).entryList(QDir::Files | QDir::System, QDir::Name), target);
        QCOMPARE(readFile(d.inKeep("beach.png")),
            beachInTarget == QLatin1String("incoming") ? d.incoming : d.existing);
        if (choice == QLatin1String("rename"))
            QCOMPARE(readFile(d.inKeep("sunny.png")), d.incoming);
        const state::Counters &counters = d.rig.form()->counters();
        QCOMPARE(counters.totals().TotalFilesDeleted, deleted);
        QCOMPARE(counters.totals().TotalFilesTransferred, transferred);
        QCOMPARE(counters.run().RunFilesTransferred, transferred);
        QVERIFY(d.rig.messages.warnings.isEmpty());
    }

    void newNameIsCheckedAsItIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("renameEnabled");
        QTest::addColumn<bool>("moves"); // when Rename is pressed
        QTest::newRow("free name") << "sunny.png"
                                   << "sunny.png" << true << true;
        QTest::newRow("the incoming name") << "beach.png" << InUse << false << false;
        QTest::newRow("another file") << "other.png" << InUse << false << false;
        QTest::newRow("a dangling link") << "link.png" << InUse << false << false;
        QTest::newRow("a folder") << "sub"
                                  << "sub" << true << false;
        QTest::newRow("empty") << ""
                               << "" << true << false;
        QTest::newRow("dot dot") << ".."
                                 << ".." << true << false;
        QTest::newRow("into a subfolder") << "sub/x.png"
                                          << "sub/x.png" << true << false;
    }
    void newNameIsCheckedAsItIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, renameEnabled);
        QFETCH(bool, moves);
        DuplicateRig d;
        const QStringList keepBefore
            = QDir(d.keep).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            TOverForm *f = d.dialog;
            QTest::mouseClick(f->Button2, Qt::LeftButton);
            retype(f->Edit2, typed);
            QCOMPARE(f->Edit2->text(), shown);
            QCOMPARE(f->BitBtn1->isEnabled(), renameEnabled);
            if (renameEnabled)
                QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
            else
                f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        if (moves) {
            QCOMPARE(readFile(d.inKeep(typed)), d.incoming);
            QVERIFY(d.rig.messages.warnings.isEmpty());
            QCOMPARE(d.rig.form()->counters().run().RunFilesTransferred, 1);
            return;
        }
        QCOMPARE(d.rig.messages.warnings,
            renameEnabled ? QStringList { QStringLiteral("Rename Failed!") } : QStringList {});
        QCOMPARE(readFile(d.rig.picture("beach.png")), d.incoming);
        QCOMPARE(QDir(d.keep).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), keepBefore);
        QCOMPARE(QDir(d.inKeep("sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {});
        QCOMPARE(d.rig.form()->counters().run().RunFilesTransferred, 0);
    }

    void laterShowingsKeepTheNewNameAndStartShort()
    {
        DuplicateRig d;
        TOverForm *f = d.dialog;

        // First: a taken name, then the close box.
        ModalScript first;
        first.on("OverForm", [&](QDialog *) {
            QTest::mouseClick(f->Button2, Qt::LeftButton);
            retype(f->Edit2, QStringLiteral("other.png"));
            QCOMPARE(f->Edit2->text(), InUse);
            f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(first.finished(), qPrintable(first.failure()));

        // Second: short form, the field and the disabled button as they were.
        ModalScript second;
        second.on("OverForm", [&](QDialog *) {
            QCOMPARE(f->size(), QSize(311, 229));
            QCOMPARE(f->Edit2->text(), InUse);
            QVERIFY(!f->BitBtn1->isEnabled());
            QTest::mouseClick(f->Button2, Qt::LeftButton);
            retype(f->Edit2, QStringLiteral("beach2.png"));
            QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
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
            QCOMPARE(f->Label1->text(), QStringLiteral("File size: 1500 bytes"));
            QCOMPARE(f->Label6->text(), QStringLiteral("Resolution: 30 x 20"));
            QTest::mouseClick(f->Button2, Qt::LeftButton);
            QCOMPARE(f->Edit1->text(), QStringLiteral("forest.png"));
            QCOMPARE(f->Edit2->text(), QStringLiteral("beach2.png"));
            QVERIFY(f->BitBtn1->isEnabled());
            QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        });
        d.fileIntoKeep(QStringLiteral("forest.png"));
        QVERIFY2(third.finished(), qPrintable(third.failure()));
        QCOMPARE(d.rig.messages.warnings, QStringList { QStringLiteral("Rename Failed!") });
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
            QTest::mouseClick(f->Button2, Qt::LeftButton);
            retype(f->Edit2, QStringLiteral("fresh.png"));
            QTest::keyClick(f->Edit2, Qt::Key_Return);
            QTest::keyClick(f->Edit2, Qt::Key_Enter);
            QTest::keyClick(f->Edit2, Qt::Key_Escape);
            for (QPushButton *button : { f->Button1, f->Button2, f->Button3, f->BitBtn1 }) {
                QVERIFY(!button->isDefault() && !button->autoDefault());
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, Qt::Key_Return);
                QTest::keyClick(button, Qt::Key_Escape);
            }
            QVERIFY(f->isVisible());
            QCOMPARE(finished.count(), 0);
            f->close();
        });
        d.fileIntoKeep(QStringLiteral("beach.png"));
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 2);
        QCOMPARE(readFile(d.rig.picture("beach.png")), d.incoming);
        QCOMPARE(readFile(d.inKeep("beach.png")), d.existing);
        QVERIFY(!QFile::exists(d.inKeep("fresh.png")));
        QCOMPARE(d.rig.form()->counters().run().RunFilesTransferred, 0);
    }
};

VORNET_TEST(OverFormTest)
#include "tst_overform.moc"
