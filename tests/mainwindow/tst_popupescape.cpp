// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/TestRegistry.h"
#include "controls/DriveComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

// Escape that closes a popup (the volume list, a menu) only closes it; the
// window's Escape deletes only when the key reaches the window itself.
class PopupEscapeTest : public QObject
{
    Q_OBJECT

private:
    // A window on a folder of two pictures, a.jpg selected and the file list focused.
    static bool startOnTwoPictures(MainFormRig &rig)
    {
        for (const char *name : { "a.jpg", "b.jpg" })
            if (!writeImage(rig.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg"))
                return false;
        rig.start();
        if (!QTest::qWaitForWindowActive(rig.form()) || !rig.select(QStringLiteral("a.jpg")))
            return false;
        rig.list()->setFocus();
        return QApplication::focusWidget() == rig.list();
    }

private Q_SLOTS:
    void escapeInAnyControlDeletes_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("volume selector") << "DriveComboBox1";
        QTest::newRow("folder list") << "DirectoryListBox1";
        QTest::newRow("file list") << "FileListBox1";
        QTest::newRow("Delete button") << "Delete";
        QTest::newRow("target grid") << "StringGrid1";
    }
    void escapeInAnyControlDeletes()
    {
        QFETCH(QString, control);
        MainFormRig rig;
        QVERIFY(startOnTwoPictures(rig));
        rig.action("UseTargets1")->trigger();
        auto *focused = rig.form()->findChild<QWidget *>(control);
        QVERIFY(focused);
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key_Escape);
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "b.jpg" });
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
    }

    void escapeClosesTheVolumeListOnly_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("opened by a click") << false;
        QTest::newRow("opened by Alt+Down") << true;
    }
    void escapeClosesTheVolumeListOnly()
    {
        QFETCH(bool, byKey);
        MainFormRig rig;
        QVERIFY(startOnTwoPictures(rig));
        controls::DriveComboBox *drives = rig.control<controls::DriveComboBox>("DriveComboBox1");
        if (byKey) {
            drives->setFocus();
            QTest::keyClick(drives, Qt::Key_Down, Qt::AltModifier);
        } else {
            QTest::mouseClick(drives, Qt::LeftButton, {}, drives->rect().center());
        }
        QWidget *popup = drives->view()->window();
        QTRY_VERIFY2(popup->isVisible(), "the volume list did not drop down");
        QTRY_COMPARE(QApplication::activePopupWidget(), popup);

        // While a popup is open the window system's keys go to it (its focus
        // widget, or the popup itself), whichever widget has the focus.
        QWidget *target = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY2(!popup->isVisible(), "Escape did not close the volume list");
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));

        // With the list closed, Escape is the window's again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "b.jpg" });
    }

    void escapeClosesAMenuOnly()
    {
        MainFormRig rig;
        QVERIFY(startOnTwoPictures(rig));
        QMenuBar *bar = rig.form()->menuBar();
        QTest::keyClick(rig.list(), Qt::Key_O, Qt::AltModifier);
        QMenu *options = rig.action("UseTargets1")->associatedObjects().isEmpty()
            ? nullptr
            : qobject_cast<QMenu *>(rig.action("UseTargets1")->associatedObjects().constFirst());
        QVERIFY(options);
        QTRY_VERIFY2(options->isVisible(), "Alt+O did not open the Options menu");
        QTRY_COMPARE(QApplication::activePopupWidget(), options);

        QTest::keyClick(options, Qt::Key_Escape);
        QTRY_VERIFY2(!options->isVisible(), "Escape did not close the Options menu");
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg" }));
        // A menu opened from the keyboard leaves the menu bar active with the
        // focus when it closes; its Escape leaves the bar and is not the
        // window's either.
        QCOMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));
        QCOMPARE(QApplication::focusWidget(), rig.list());
    }
};

VORNET_TEST(PopupEscapeTest)
#include "tst_popupescape.moc"
