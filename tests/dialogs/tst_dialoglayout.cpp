// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/TestRegistry.h"
#include "controls/DecoratedLabel.h"
#include "controls/DirectoryListBox.h"
#include "dialogs/TAboutBox.h"
#include "dialogs/TBrowser.h"
#include "dialogs/TOverForm.h"
#include "dialogs/TRelocSetup.h"
#include "mainwindow/MainFormFixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace vornet;
using namespace vornet::test;

namespace {

// Checks how the program's four dialogs are built: window type, size and font, position on the
// screen, the parent, rectangle and caption of the listed controls, and the Tab chain. Slots
// ending in _data fill a table, and Qt Test runs the slot of the same name once for each row. A
// run starts its own MainFormRig, so nothing carries over from row to row. windowNamed() then
// finds the dialog by its object name, which works only after the rig has started. Most figures
// are read while the dialog is hidden; the centring and Tab tests have to show it.
QDialog *windowNamed(const ProgramWindows &windows, const QString &name)
{
    // The four pointers are dereferenced without a check, so they must all be set before this is
    // called.
    for (QDialog *dialog : std::initializer_list<QDialog *> {
             windows.relocSetup, windows.browser, windows.overForm, windows.aboutBox }) {
        if (dialog->objectName() == name)
            return dialog;
    }
    // An unknown name gives null, which windows() and controls() report as a failed check.
    return nullptr;
}

// The casts are tried in turn because these classes share no common accessor for their text: a
// group box has title(), the others text(). The first cast that succeeds decides.
QString captionOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return group->title();
    if (auto *banner = qobject_cast<const controls::DecoratedLabel *>(w))
        return banner->text();
    // A widget of another kind has no caption. The null string returned compares equal to the
    // empty caption that row() fills in by default.
    return {};
}

} // namespace

// Q_OBJECT and the private slots let Qt Test find the tests by name. As the class is defined in a
// .cpp file, its moc output has to be included at the end of that file.
class DialogLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("clientSize");
        // Selects the expected window type: Qt::Tool when true, Qt::Dialog when false. Only
        // AboutBox is a plain dialog.
        QTest::addColumn<bool>("toolWindow");
        QTest::newRow("RelocSetup") << "RelocSetup"
                                    << "Relocation Setup" << QSize(369, 143) << true;
        QTest::newRow("Browser") << "Browser"
                                 << "Browser" << QSize(146, 207) << true;
        QTest::newRow("OverForm") << "OverForm"
                                  << "Duplicate Filename Encountered" << QSize(311, 229) << true;
        QTest::newRow("AboutBox") << "AboutBox"
                                  << "About Box" << QSize(350, 182) << false;
    }
    void windows()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        QFETCH(QSize, clientSize);
        QFETCH(bool, toolWindow);
        MainFormRig rig;
        rig.start(false);
        QDialog *dialog = windowNamed(*rig.windows, window);
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), rig.form());
        // The dialogs already exist, hidden, once the main window has started; the checks below
        // need no showing.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->size(), clientSize);
        // Equal minimum and maximum sizes mean the user cannot resize the dialog. With the check
        // above, both equal clientSize.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        const Qt::WindowFlags flags = dialog->windowFlags();
        // The type has to be compared whole, under the mask: Qt::Tool contains the bits of
        // Qt::Dialog, so testing for Qt::Dialog alone would also accept a tool window.
        QCOMPARE(flags & Qt::WindowType_Mask, toolWindow ? Qt::Tool : Qt::Dialog);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog->font().family(), QStringLiteral("MS Sans Serif"));
        // pixelSize() is -1 for a font set in points, so this also proves that the size was given
        // in pixels and does not follow the screen's resolution.
        QCOMPARE(dialog->font().pixelSize(), 11);
    }

    // The offscreen screen is 800 × 800 and draws a 2-pixel frame round each
    // window: RelocSetup's outer frame is 373 × 147, AboutBox's 354 × 186.
    void centredOnTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QPoint>("topLeft");
        // Half the room left over, rounded down: (800 - 373) / 2 = 213.5 gives 213 and (800 - 147)
        // / 2 = 326.5 gives 326. For AboutBox the halves are whole: 446 / 2 = 223 and 614 / 2 =
        // 307.
        QTest::newRow("RelocSetup") << "RelocSetup" << QPoint(213, 326);
        QTest::newRow("AboutBox") << "AboutBox" << QPoint(223, 307);
    }
    void centredOnTheScreen()
    {
        QFETCH(QString, window);
        QFETCH(QPoint, topLeft);
        MainFormRig rig;
        rig.start();
        QDialog *dialog = windowNamed(*rig.windows, window);
        // The expected corners hold for this screen size only, so a different screen fails here
        // and not with a puzzling position.
        QCOMPARE(dialog->screen()->geometry(), QRect(0, 0, 800, 800));
        // The second pass proves that the dialog is centred at each showing, not just at its
        // first.
        for (int showing = 0; showing < 2; ++showing) {
            dialog->show();
            // The frame's margins are known only once the window is really on the screen, and
            // frameGeometry() below includes them.
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QCOMPARE(dialog->frameGeometry().topLeft(), topLeft);
            // Moved away between showings, it comes back to the middle.
            dialog->hide();
            dialog->move(3, 5);
        }
    }

    void controls_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry"); // an empty size: the control sizes itself
        QTest::addColumn<QString>("caption");
        // Builds the row's tag from both names, such as "Browser BitBtn1". The names made from
        // QByteArray below are temporaries; they last until the call returns, by which time the
        // row has copied them.
        auto row = [](const char *window, const char *control, const char *parent, QRect geometry,
                       const char *caption = "") {
            QTest::addRow("%s %s", window, control) << window << control << parent << geometry << caption;
        };
        // A size of 0 x 0 marks a label whose size depends on its font: only its position is fixed
        // here.
        row("RelocSetup", "Label1", "RelocSetup", QRect(4, 4, 0, 0), "Category Names");
        row("RelocSetup", "Label2", "RelocSetup", QRect(128, 4, 0, 0), "Corresponding Directory");
        for (int i = 0; i < 4; ++i) {
            // The tops are 20, 40, 60 and 80. The controls are 21 pixels high, so each line
            // overlaps the one above by a pixel.
            const int top = 20 + 20 * i;
            const QByteArray n = QByteArray::number(i + 1);
            row("RelocSetup", "Category" + n, "RelocSetup", QRect(4, top, 121, 21));
            row("RelocSetup", "CatDir" + n, "RelocSetup", QRect(128, top, 181, 21));
            row("RelocSetup", "Browse" + n, "RelocSetup", QRect(312, top, 53, 21), "Browse");
        }
        row("RelocSetup", "CopyOrMove", "RelocSetup", QRect(4, 108, 157, 29), "Copy or Move");
        row("RelocSetup", "BitBtn1", "RelocSetup", QRect(292, 112, 75, 25), "OK");

        row("Browser", "DriveComboBox1", "Browser", QRect(0, 4, 145, 21));
        row("Browser", "DirectoryListBox1", "Browser", QRect(0, 24, 145, 153));
        row("Browser", "BitBtn1", "Browser", QRect(72, 180, 71, 25), "OK");
        row("Browser", "BitBtn2", "Browser", QRect(0, 180, 69, 25), "Cancel");

        // Rectangles are relative to the direct parent, so the same figures recur in the left and
        // right panels. A 141-pixel picture at 4 leaves a margin of 4 on each side of its
        // 149-pixel panel.
        row("OverForm", "Panel1", "OverForm", QRect(4, 4, 149, 149));
        row("OverForm", "PMultiImage1", "Panel1", QRect(4, 4, 141, 141));
        row("OverForm", "Panel2", "OverForm", QRect(156, 4, 149, 149));
        row("OverForm", "PMultiImage2", "Panel2", QRect(4, 4, 141, 141));
        row("OverForm", "Panel3", "OverForm", QRect(4, 156, 149, 37));
        row("OverForm", "Label1", "Panel3", QRect(8, 4, 0, 0), "File Size:");
        row("OverForm", "Label2", "Panel3", QRect(8, 20, 0, 0), "Resolution:");
        row("OverForm", "Panel4", "OverForm", QRect(156, 156, 149, 37));
        row("OverForm", "Label5", "Panel4", QRect(8, 4, 0, 0), "File Size:");
        row("OverForm", "Label6", "Panel4", QRect(8, 20, 0, 0), "Resolution:");
        row("OverForm", "Panel5", "OverForm", QRect(4, 196, 149, 29));
        row("OverForm", "Button1", "Panel5", QRect(4, 4, 69, 21), "Delete");
        row("OverForm", "Button2", "Panel5", QRect(76, 4, 69, 21), "Rename");
        row("OverForm", "Panel6", "OverForm", QRect(156, 196, 149, 29));
        row("OverForm", "Button3", "Panel6", QRect(4, 4, 141, 21), "Overwrite");
        // From here on the controls lie below the short form's client height of 229, and come into
        // view only when the form grows.
        row("OverForm", "Label3", "OverForm", QRect(4, 232, 0, 0), "Current Filename");
        row("OverForm", "Label4", "OverForm", QRect(156, 232, 0, 0), "New Filename");
        row("OverForm", "Edit1", "OverForm", QRect(4, 244, 149, 21));
        row("OverForm", "Edit2", "OverForm", QRect(156, 244, 149, 21));
        row("OverForm", "BitBtn1", "OverForm", QRect(116, 272, 75, 25), "Rename");
        row("OverForm", "Label7", "OverForm", QRect(8, 280, 0, 0));

        row("AboutBox", "Panel1", "AboutBox", QRect(0, 0, 350, 73));
        row("AboutBox", "LabelEffect1", "Panel1", QRect(2, 2, 346, 32), "Vornet 1.25e (32 bit)");
        row("AboutBox", "Label2", "Panel1", QRect(181, 35, 0, 0), "Version Date: Jan. 1, 1997");
        row("AboutBox", "GroupBox1", "AboutBox", QRect(0, 73, 350, 76), "Totals ");
        // The dialog is not shown in this test, so the captions are the initial ones, before any
        // drive or figure is filled in.
        row("AboutBox", "Label1", "GroupBox1", QRect(8, 16, 0, 0), "Drive ? free space:");
        row("AboutBox", "Label5", "GroupBox1", QRect(8, 40, 0, 0), "Files deleted:");
        row("AboutBox", "Label6", "GroupBox1", QRect(8, 56, 0, 0), "MB deleted:");
        row("AboutBox", "Label7", "GroupBox1", QRect(168, 40, 0, 0), "Files transfered:");
        row("AboutBox", "Label8", "GroupBox1", QRect(168, 56, 0, 0), "MB transfered:");
        row("AboutBox", "BitBtn1", "AboutBox", QRect(140, 154, 75, 25), "OK");
    }
    void controls()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        MainFormRig rig;
        rig.start(false);
        QDialog *dialog = windowNamed(*rig.windows, window);
        QVERIFY(dialog);
        // The search goes through all levels below the dialog, so a count of one also proves that
        // the name is unique within it. The parent is checked separately.
        const QList<QWidget *> found = dialog->findChildren<QWidget *>(control);
        QCOMPARE(found.size(), 1);
        QWidget *w = found.front();
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // An empty size means that only the corner is given; the size must then equal the
        // control's own hint, whatever the font measures.
        if (geometry.size().isEmpty()) {
            QCOMPARE(w->pos(), geometry.topLeft());
            QCOMPARE(w->size(), w->sizeHint());
        } else {
            QCOMPARE(w->geometry(), geometry);
        }
        QCOMPARE(captionOf(w), caption);
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("tallForm");
        // The first name is repeated at the end, so the last Tab proves that the chain wraps
        // round. RelocSetup's 15 names take 14 key presses.
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("RelocSetup") << "RelocSetup" << false
                                    << QStringList { "Category1", "CatDir1", "Category2", "CatDir2",
                                           "Category3", "CatDir3", "Category4", "CatDir4", "BitBtn1",
                                           "CopyOrMove", "Browse1", "Browse2", "Browse3", "Browse4",
                                           "Category1" };
        QTest::newRow("Browser") << "Browser" << false
                                 << QStringList { "DriveComboBox1", "DirectoryListBox1", "BitBtn1", "BitBtn2",
                                        "DriveComboBox1" };
        // Edit1, Edit2 and BitBtn1 are missing from this chain because Tab passes over hidden
        // widgets; the tall form brings them in.
        QTest::newRow("OverForm short")
            << "OverForm" << false << QStringList { "Button1", "Button2", "Button3", "Button1" };
        QTest::newRow("OverForm tall")
            << "OverForm" << true
            << QStringList { "Button1", "Button2", "Button3", "Edit1", "Edit2", "BitBtn1", "Button1" };
    }
    void tabOrder()
    {
        QFETCH(QString, window);
        QFETCH(bool, tallForm);
        QFETCH(QStringList, chain);
        MainFormRig rig;
        rig.start();
        QDialog *dialog = windowNamed(*rig.windows, window);
        // A radio group is one stop: its checked item takes the focus.
        auto stopOf = [](QWidget *w) {
            // With no focus widget the name stays empty, which matches no stop and fails the
            // comparison.
            QString name = w ? w->objectName() : QString();
            if (w && w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("CopyOrMove"))
                name = QStringLiteral("CopyOrMove");
            return name;
        };
        ModalScript script;
        // The steps are registered before exec(), which does not return until the dialog closes.
        script.on(window, [&](QDialog *) {
            // Focus settles on a widget only in the active window, so keys sent earlier could go
            // astray.
            QTRY_VERIFY_WITH_TIMEOUT(dialog->isActiveWindow(), 5000);
            if (tallForm)
                QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
            // Starting from a known control makes the walk independent of where the dialog puts
            // its focus at first.
            dialog->findChild<QWidget *>(chain.front())->setFocus(Qt::TabFocusReason);
            for (int i = 1; i < chain.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(stopOf(QApplication::focusWidget()), chain[i]);
            }
            dialog->close();
        });
        dialog->exec();
        // A failed check inside the lambda returns from the lambda alone, so the outcome has to be
        // asked for here.
        QVERIFY2(script.finished(), qPrintable(script.failure()));
    }
};

VORNET_TEST(DialogLayoutTest)
#include "tst_dialoglayout.moc"
