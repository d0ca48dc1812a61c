// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/TestRegistry.h"
#include "dialogs/DialogFixtures.h"
#include "dialogs/TAboutBox.h"
#include "dialogs/TRelocSetup.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>

using namespace vornet;
using namespace vornet::test;

// The commands of the File and Help menus, chosen from the real menu bar with
// the mouse and with the keys, each doing its job once. (The Options menu
// has a test of its own.)
class MenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCommandDoesItsJob_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("byKeys"); // else with the mouse
        // Five items, each picked in two ways, make ten rows. The row name carries the item and
        // the way, so a failure tells which menu path broke.
        for (const char *item : { "Refresh1", "ConfigureTargets1", "Exit1", "Contents1", "About1" }) {
            QTest::addRow("%s, mouse", item) << item << false;
            QTest::addRow("%s, keys", item) << item << true;
        }
    }
    void everyCommandDoesItsJob()
    {
        QFETCH(QString, item);
        QFETCH(bool, byKeys);
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(20, 20), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        // Written after the window has read the folder, so it is listed only if the folder is read
        // again: after Refresh1 the list holds both names, after any other item still a.jpg alone.
        QVERIFY(writeImage(rig.picture("new.jpg"), makeTestImage(20, 20), "jpg"));
        // With the file gone after the start, finding it at the end means that this command wrote
        // it. QFile::remove fails on a missing file, so the file has to be there by now.
        QVERIFY(QFile::remove(rig.settingsPath));
        // The spies start after the selection above, so its signal is not counted among the
        // rereads.
        QSignalSpy rereads(rig.list(), &controls::FileListBox::selectedFileChanged);
        QSignalSpy setupClosed(rig.windows->relocSetup, &QDialog::finished);
        QSignalSpy aboutClosed(rig.windows->aboutBox, &QDialog::finished);
        // The click on BitBtn1 has to be set up before the item is chosen, because a modal dialog
        // waits for someone to close it. Items without a dialog leave the script empty.
        ModalScript script;
        if (item == QLatin1String("ConfigureTargets1")) {
            script.on("RelocSetup",
                [](QDialog *d) { QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton); });
        } else if (item == QLatin1String("About1")) {
            script.on("AboutBox",
                [](QDialog *d) { QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton); });
        }

        const bool chosen = byKeys ? rig.chooseByKeys(qPrintable(item)) : rig.chooseByMouse(qPrintable(item));
        QVERIFY2(chosen, "the menu did not open and close");
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        const bool refresh = item == QLatin1String("Refresh1");
        const bool exit = item == QLatin1String("Exit1");
        QCOMPARE(rereads.count(), refresh ? 1 : 0);
        QCOMPARE(
            rig.list()->names(), refresh ? QStringList({ "a.jpg", "new.jpg" }) : QStringList { "a.jpg" });
        QCOMPARE(setupClosed.count(), item == QLatin1String("ConfigureTargets1") ? 1 : 0);
        QCOMPARE(aboutClosed.count(), item == QLatin1String("About1") ? 1 : 0);
        QCOMPARE(rig.help.requests.size(), item == QLatin1String("Contents1") ? 1 : 0);
        // Eight of the ten rows ask for no help, and the guard keeps them from reading element 0
        // of an empty list.
        if (!rig.help.requests.isEmpty())
            QCOMPARE(rig.help.requests[0].second, 5);
        // Only Exit closes the window, and closing writes the settings.
        QCOMPARE(rig.form()->isVisible(), !exit);
        QCOMPARE(QFileInfo::exists(rig.settingsPath), exit);
        QVERIFY(rig.messages.errors.isEmpty());
        QVERIFY(rig.messages.warnings.isEmpty());
    }
};

VORNET_TEST(MenuTest)
#include "tst_menus.moc"
