// SPDX-License-Identifier: MIT
// The number keys 1 to 4 file the selected picture into the target of that
// slot, as a click on its cell does, wherever the focus is in the main
// window; they are the lists' type-ahead keys again without targets.
#include "MainFormFixture.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "dialogs/DialogFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

namespace {

// Joins the window fixture with four targets that are set up before the window starts, so a test
// still has time to write pictures before it calls start(). With useTargets false the four targets
// are there but the option is off; turning it on later from the menu makes them work.
struct KeyRig
{
    explicit KeyRig(bool useTargets = true) { rig.withFourTargets(useTargets); }
    QString target(const char *name) const { return rig.tmp.filePath(QLatin1String(name)); }
    // Which targets hold a copy of the picture.
    QStringList holding(const QString &picture) const
    {
        // The names come out in slot order, whatever order the copies were made in. An empty list
        // means that nothing was filed, and a picture in two targets gives two names, so comparing
        // with a single name also rules out a stray second copy.
        QStringList found;
        for (const char *name : { "Keep", "Family", "Print", "Archive" }) {
            if (QFileInfo::exists(target(name) + QLatin1Char('/') + picture))
                found << QLatin1String(name);
        }
        return found;
    }
    MainFormRig rig;
};

} // namespace

class NumberKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyFilesIntoItsTarget_data()
    {
        // The object name of the widget that gets the focus, which is how the test body finds it.
        QTest::addColumn<QByteArray>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<QString>("target");
        // The rows cover each digit and each target, the main keys and the keypad, and five
        // different places for the focus. Digit and target go by slot: 1 is Keep, 2 Family, 3
        // Print and 4 Archive.
        QTest::newRow("1 in the file list")
            << QByteArray("FileListBox1") << int(Qt::Key_1) << false << "Keep";
        QTest::newRow("2 in the file list")
            << QByteArray("FileListBox1") << int(Qt::Key_2) << false << "Family";
        QTest::newRow("3 on the keypad") << QByteArray("FileListBox1") << int(Qt::Key_3) << true << "Print";
        QTest::newRow("4 on the keypad") << QByteArray("FileListBox1") << int(Qt::Key_4) << true << "Archive";
        QTest::newRow("4 in the target grid")
            << QByteArray("StringGrid1") << int(Qt::Key_4) << false << "Archive";
        QTest::newRow("1 on the Delete button") << QByteArray("Delete") << int(Qt::Key_1) << false << "Keep";
        QTest::newRow("2 in the folder list")
            << QByteArray("DirectoryListBox1") << int(Qt::Key_2) << false << "Family";
        QTest::newRow("3 in the volume selector")
            << QByteArray("DriveComboBox1") << int(Qt::Key_3) << false << "Print";
    }
    void keyFilesIntoItsTarget()
    {
        QFETCH(QByteArray, focus);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(QString, target);
        KeyRig keys;
        MainFormRig &rig = keys.rig;
        // A name the type-ahead search would jump to on any of the digits.
        for (const char *name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "a.jpg" })
            QVERIFY(writeImage(rig.picture(QLatin1String(name)), makeTestImage(20, 20), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        rig.control<QWidget>(focus.constData())->setFocus();
        // Without this check a widget that refused the focus would go unnoticed, and the row would
        // test the key from some other place than the one it names.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(focus));

        // Qt reports a keypad digit with the same key code as the main one and tells them apart
        // only by KeypadModifier, so that flag is all that differs here.
        QTest::keyClick(rig.keyReceiver(), Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(keys.holding(QStringLiteral("a.jpg")), QStringList { target });
        // If the list had also taken the digit 1 as type-ahead, the selection could have moved to
        // 1.jpg before the filing. Neither a copy of 1.jpg nor a changed selection may show up.
        QCOMPARE(keys.holding(QStringLiteral("1.jpg")), QStringList());
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    void keysWithModifiersFileNothing_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl") << int(Qt::ControlModifier);
        QTest::newRow("Alt") << int(Qt::AltModifier);
        QTest::newRow("Meta") << int(Qt::MetaModifier);
        // The keypad flag alone does not stop a digit from filing, as the rows of the test above
        // show, so here it is Ctrl that has to stop it.
        QTest::newRow("Ctrl on the keypad") << int(Qt::ControlModifier | Qt::KeypadModifier);
    }
    void keysWithModifiersFileNothing()
    {
        QFETCH(int, modifiers);
        KeyRig keys;
        MainFormRig &rig = keys.rig;
        QVERIFY(writeImage(rig.picture(QStringLiteral("a.jpg")), makeTestImage(20, 20), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        // Key 1 would file into Keep if it came without the modifier. The column holds a plain
        // int, so the flags are built again from it here.
        QTest::keyClick(rig.keyReceiver(), Qt::Key_1, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(keys.holding(QStringLiteral("a.jpg")), QStringList());
    }

    void withoutTargetsDigitsSearchTheList()
    {
        // The targets exist but are switched off, so a digit has somewhere to go wrong: a copy in
        // Keep would show that the option was ignored.
        KeyRig keys(false);
        MainFormRig &rig = keys.rig;
        for (const char *name : { "1.jpg", "a.jpg" })
            QVERIFY(writeImage(rig.picture(QLatin1String(name)), makeTestImage(20, 20), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);
        QCOMPARE(keys.holding(QStringLiteral("a.jpg")), QStringList());
        // The digit has gone to the list's search, which moves the selection from a.jpg to the
        // name that starts with 1.
        QCOMPARE(rig.selectedName(), QStringLiteral("1.jpg"));

        // Turned on from the menu, the same key files.
        QVERIFY(rig.chooseByMouse("UseTargets1"));
        QVERIFY(activateAgain(rig.form()));
        // The search above left 1.jpg selected, so a.jpg has to be picked again or the next key
        // would file the other picture.
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);
        QCOMPARE(keys.holding(QStringLiteral("a.jpg")), QStringList { "Keep" });
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));
    }

    void refusedWhileAPictureDecodes()
    {
        KeyRig keys;
        MainFormRig &rig = keys.rig;
        QVERIFY(writeImage(rig.picture(QStringLiteral("a.jpg")), makeTestImage(20, 20), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, QStringLiteral("a.jpg")));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);
        QTest::keyClick(rig.keyReceiver(), Qt::Key_2, Qt::KeypadModifier);
        // A click on a target's cell files nothing either.
        rig.clickTarget(1, 0, false);
        decodes.release();
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(keys.holding(QStringLiteral("a.jpg")), QStringList());
        QTest::keyClick(rig.keyReceiver(), Qt::Key_1);
        QCOMPARE(keys.holding(QStringLiteral("a.jpg")), QStringList { "Keep" });
    }

    void keyOnADuplicateOpensTheDialog()
    {
        KeyRig keys;
        MainFormRig &rig = keys.rig;
        QVERIFY(writeImage(rig.picture(QStringLiteral("a.jpg")), makeTestImage(20, 20), "jpg"));
        // The picture already in Family is 30 by 30 and the selected one 20 by 20, so their bytes
        // differ and an overwrite would show in the comparison at the end.
        QVERIFY(writeImage(keys.target("Family") + QStringLiteral("/a.jpg"), makeTestImage(30, 30), "jpg"));
        const QByteArray existing = readFile(keys.target("Family") + QStringLiteral("/a.jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        ModalScript script;
        // Set before the key is pressed, since the dialog opens while the key is being handled. It
        // is closed without choosing anything, so both the file in the target and the selected
        // picture have to stay as they were.
        script.on("OverForm", [&](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Duplicate Filename Encountered"));
            dialog->close();
        });
        QTest::keyClick(rig.keyReceiver(), Qt::Key_2);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(readFile(keys.target("Family") + QStringLiteral("/a.jpg")), existing);
        QVERIFY(QFileInfo::exists(rig.picture(QStringLiteral("a.jpg"))));
    }

    void targetCellsNameTheirKeys()
    {
        KeyRig keys;
        keys.rig.start();
        controls::StringGrid *grid = keys.rig.grid();
        // Slots go along the first row, then the second.
        const QStringList tips { grid->item(0, 0)->toolTip(), grid->item(0, 1)->toolTip(),
            grid->item(1, 0)->toolTip(), grid->item(1, 1)->toolTip() };
        // With two cells a row, the digit is row * 2 + column + 1: the cell at row 1, column 0
        // gives 3, which is Print. The tips must agree with the slots that the keys file into.
        QCOMPARE(tips, QStringList({ "1: Keep", "2: Family", "3: Print", "4: Archive" }));
    }
};

VORNET_TEST(NumberKeysTest)
#include "tst_numberkeys.moc"
