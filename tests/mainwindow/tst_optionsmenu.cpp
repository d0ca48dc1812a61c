// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/TestRegistry.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

// Each item of the Options menu, picked from the real menu with the mouse or
// the keys, turns its option on or off once and applies it once; the mark is
// what is saved.
class OptionsMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachPickTogglesTheOptionOnce_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("byKeys"); // else with the mouse
        // The size of the central widget while the option is on. Every row starts from 354 by 253,
        // so a row that repeats this size expects no change in the layout.
        QTest::addColumn<QSize>("clientWhenOn");
        QTest::addColumn<QStringList>("namesWhenOn");
        // How often selectedFileChanged comes for one pick, whether it turns the option on or off.
        QTest::addColumn<int>("rereadsAPick");
        QTest::addColumn<QByteArray>("savedOptions");
        const QStringList jpegOnly { "a.jpg" };
        // Four options, each picked in two ways, make eight rows. Each saved text spells out the
        // whole section with a single 1 in it, so a pick that also changed another option would
        // fail.
        for (const bool byKeys : { false, true }) {
            const char *way = byKeys ? "keys" : "mouse";
            QTest::addRow("Delete On Convert, %s", way)
                << "DeleteOnConvert1" << byKeys << QSize(354, 253) << jpegOnly << 0
                << QByteArray("[Options]\nDelete On Convert=1\nShow Statistics=0\nUse Targets=0\n"
                              "Extended File Formats=0\n");
            // The statistics make the window 47 pixels taller, from 253 to 300, and leave its
            // width alone.
            QTest::addRow("Show Statistics, %s", way)
                << "ShowStatistics1" << byKeys << QSize(354, 300) << jpegOnly << 0
                << QByteArray("[Options]\nDelete On Convert=0\nShow Statistics=1\nUse Targets=0\n"
                              "Extended File Formats=0\n");
            // The only option that changes which files are listed, so it alone expects b.png and
            // one reread for each pick.
            QTest::addRow("Extended File Formats, %s", way)
                << "ExtendedFileFormats1" << byKeys << QSize(354, 253) << QStringList { "a.jpg", "b.png" }
                << 1
                << QByteArray("[Options]\nDelete On Convert=0\nShow Statistics=0\nUse Targets=0\n"
                              "Extended File Formats=1\n");
            // The targets make the window 169 pixels wider, from 354 to 523, and leave its height
            // alone.
            QTest::addRow("Use Targets, %s", way)
                << "UseTargets1" << byKeys << QSize(523, 253) << jpegOnly << 0
                << QByteArray("[Options]\nDelete On Convert=0\nShow Statistics=0\nUse Targets=1\n"
                              "Extended File Formats=0\n");
        }
    }
    void eachPickTogglesTheOptionOnce()
    {
        QFETCH(QString, item);
        QFETCH(bool, byKeys);
        QFETCH(QSize, clientWhenOn);
        QFETCH(QStringList, namesWhenOn);
        QFETCH(int, rereadsAPick);
        QFETCH(QByteArray, savedOptions);
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(20, 20), "jpg"));
        // While the extended formats are off this file stays out of the list, which is why the
        // starting list below is a.jpg alone.
        QVERIFY(writeImage(rig.picture("b.png"), makeTestImage(20, 20), "png"));
        rig.start();
        TMainForm *form = rig.form();
        auto *action = form->findChild<QAction *>(item);
        QVERIFY(action);
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
        QCOMPARE(form->centralWidget()->size(), QSize(354, 253));
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        // Created after the start, so the signals of the first reading are not counted.
        QSignalSpy rereads(rig.list(), &controls::FileListBox::selectedFileChanged);
        const auto pick = [&] {
            return byKeys ? rig.chooseByKeys(qPrintable(item)) : rig.chooseByMouse(qPrintable(item));
        };

        // The first of three picks: on, off, on. An option toggled twice by one pick would end
        // with its mark off here.
        QVERIFY2(pick(), "the Options menu did not open and close");
        QVERIFY(action->isChecked());
        QCOMPARE(form->centralWidget()->size(), clientWhenOn);
        QCOMPARE(rig.list()->names(), namesWhenOn);
        QCOMPARE(rereads.count(), rereadsAPick);

        QVERIFY2(pick(), "the Options menu did not open and close");
        QVERIFY(!action->isChecked());
        QCOMPARE(form->centralWidget()->size(), QSize(354, 253));
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        // The count runs on over both picks: for the extended formats it is 1 after the first and
        // 2 now, for the other options still 0.
        QCOMPARE(rereads.count(), 2 * rereadsAPick);

        // The second pick brought everything back to the start, so a third is needed to have the
        // option on when the settings are saved.
        QVERIFY2(pick(), "the Options menu did not open and close");
        QVERIFY(action->isChecked());
        // Ctrl+X closes the window, which writes the settings, so the file can be read only after
        // this.
        QTest::keyClick(rig.keyReceiver(), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!form->isVisible());
        const QByteArray saved = readFile(rig.settingsPath);
        // A search and not a full comparison, because the file may hold other sections too. The
        // header and the four keys still have to stand together in this order. On failure the
        // whole saved text is printed.
        QVERIFY2(saved.contains(savedOptions), saved.constData());
        QVERIFY(rig.messages.errors.isEmpty());
    }

    void extendedFormatsAreRefusedWhileAPictureDecodes()
    {
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(20, 20), "jpg"));
        QVERIFY(writeImage(rig.picture("b.png"), makeTestImage(20, 20), "png"));
        rig.start();
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, "a.jpg"));
        QVERIFY(rig.chooseByMouse("ExtendedFileFormats1"));
        QVERIFY(!rig.action("ExtendedFileFormats1")->isChecked());
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        decodes.release();
        QVERIFY(rig.waitUntilShown());
        rig.action("ExtendedFileFormats1")->trigger();
        QVERIFY(rig.action("ExtendedFileFormats1")->isChecked());
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "b.png" }));
    }
};

VORNET_TEST(OptionsMenuTest)
#include "tst_optionsmenu.moc"
