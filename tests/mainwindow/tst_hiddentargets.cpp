// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/TestRegistry.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

namespace {

const QList<Qt::Key> Arrows { Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up };

// The window on a folder of a.jpg and b.jpg, the four targets pointing at
// folders that exist, a.jpg picked with a click (which focuses the list).
bool startWithTargets(MainFormRig &rig, bool useTargets)
{
    QByteArray settings = "[Options]\nUse Targets=" + QByteArray(useTargets ? "1" : "0")
        + "\n[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n[Targets]\n";
    for (int slot = 1; slot <= 4; ++slot) {
        const QString dir = rig.tmp.filePath(QStringLiteral("t%1").arg(slot));
        if (!QDir().mkpath(dir))
            return false;
        const QByteArray n = QByteArray::number(slot);
        settings += "Target " + n + " Name=T" + n + "\nTarget " + n + " Directory=" + dir.toUtf8() + "\n";
    }
    if (!writeFile(rig.settingsPath, settings))
        return false;
    for (const char *name : { "a.jpg", "b.jpg" }) {
        if (!writeImage(rig.picture(QLatin1String(name)), makeTestImage(40, 30), "jpg"))
            return false;
    }
    rig.start();
    if (!QTest::qWaitForWindowActive(rig.form()))
        return false;
    controls::FileListBox *list = rig.list();
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    return rig.selectedName() == QLatin1String("a.jpg") && rig.waitUntilShown()
        && QApplication::focusWidget() == list;
}

// Everything in the four targets, as "t1/a.jpg".
QStringList filed(const MainFormRig &rig)
{
    QStringList all;
    for (int slot = 1; slot <= 4; ++slot) {
        const QString folder = QStringLiteral("t%1").arg(slot);
        for (const QString &name : rig.filesIn(rig.tmp.filePath(folder)))
            all << folder + QLatin1Char('/') + name;
    }
    return all;
}

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)");
}

// The names of the controls that ten presses of Tab (or Shift+Tab) visit
// from the focused one: two rounds of the five stops with the targets in use.
QStringList tabThrough(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QStringList visited;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        visited << focusName();
    }
    return visited;
}

} // namespace

// With Use Targets off the target grid lies outside the narrow window: the
// user cannot see it, so it must not take the focus or file a picture.
class HiddenTargetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabNeverReachesTheHiddenGrid_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab") << false;
        QTest::newRow("Shift+Tab") << true;
    }
    void tabNeverReachesTheHiddenGrid()
    {
        QFETCH(bool, backwards);
        MainFormRig rig;
        QVERIFY(startWithTargets(rig, false));
        const QStringList visited = tabThrough(backwards ? Qt::ShiftModifier : Qt::NoModifier);
        const QStringList expected = backwards
            ? QStringList { "DirectoryListBox1", "DriveComboBox1", "Delete", "FileListBox1" }
            : QStringList { "Delete", "DriveComboBox1", "DirectoryListBox1", "FileListBox1" };
        QCOMPARE(visited, expected + expected + expected.mid(0, 2));
        // Nor does a click: where the grid would be, there is no window.
        const QPoint gridCentre = rig.grid()->mapToGlobal(rig.grid()->rect().center());
        QVERIFY(QApplication::widgetAt(gridCentre) != rig.grid());
    }

    void arrowKeysFileNothingWhileTheTargetsAreHidden_data()
    {
        QTest::addColumn<int>("tabs"); // from the file list
        QTest::addColumn<int>("arrow");
        const struct
        {
            const char *control;
            int tabs;
        } stops[]
            = { { "FileListBox1", 0 }, { "Delete", 1 }, { "DriveComboBox1", 2 }, { "DirectoryListBox1", 3 } };
        const struct
        {
            const char *name;
            Qt::Key key;
        } arrows[] = { { "Right", Qt::Key_Right }, { "Down", Qt::Key_Down }, { "Left", Qt::Key_Left },
            { "Up", Qt::Key_Up } };
        for (const auto &stop : stops) {
            for (const auto &arrow : arrows)
                QTest::addRow("%s, %s", stop.control, arrow.name) << stop.tabs << int(arrow.key);
        }
    }
    void arrowKeysFileNothingWhileTheTargetsAreHidden()
    {
        QFETCH(int, tabs);
        QFETCH(int, arrow);
        MainFormRig rig;
        QVERIFY(startWithTargets(rig, false));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Twice, each to whatever has the focus: an arrow key on a button
        // moves the focus on to the next control.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(arrow));
            QVERIFY(focusName() != QLatin1String("StringGrid1"));
        }
        QCOMPARE(filed(rig), QStringList());
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg" }));
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered:"));
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 0);
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    void useTargetsMakesTheGridReachableAgain()
    {
        MainFormRig rig;
        QVERIFY(startWithTargets(rig, false));
        QAction *useTargets = rig.action("UseTargets1");
        const QStringList order { "Delete", "StringGrid1", "DriveComboBox1", "DirectoryListBox1",
            "FileListBox1" };

        useTargets->trigger();
        QVERIFY(useTargets->isChecked());
        QCOMPARE(focusName(), QStringLiteral("FileListBox1"));
        QCOMPARE(tabThrough(), order + order);
        // Tab from the list, then from Delete: the grid, where an arrow key files.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("StringGrid1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(filed(rig), QStringList { "t2/a.jpg" });
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));

        // Hiding the targets while the grid has the focus passes the focus on.
        useTargets->trigger();
        QVERIFY(!useTargets->isChecked());
        QCOMPARE(focusName(), QStringLiteral("DriveComboBox1"));
        for (Qt::Key arrow : Arrows)
            QTest::keyClick(QApplication::focusWidget(), arrow);
        QVERIFY2(!tabThrough().contains(QStringLiteral("StringGrid1")), "Tab reached the hidden grid");
        QCOMPARE(filed(rig), QStringList { "t2/a.jpg" });

        // And back once more: a stop again, once in each round.
        useTargets->trigger();
        QCOMPARE(tabThrough().count(QStringLiteral("StringGrid1")), 2);
    }

    void targetsInUseAtStartAreReachable()
    {
        MainFormRig rig;
        QVERIFY(startWithTargets(rig, true));
        const QStringList order { "Delete", "StringGrid1", "DriveComboBox1", "DirectoryListBox1",
            "FileListBox1" };
        QCOMPARE(tabThrough(), order + order);
    }
};

VORNET_TEST(HiddenTargetsTest)
#include "tst_hiddentargets.moc"
