// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/TestRegistry.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

namespace {

QMenu *menuOf(QAction *item)
{
    for (QObject *owner : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner))
            return menu;
    return nullptr;
}

// Opens the Options menu with a click on its title in the menu bar and picks
// the item with a click, as a user does.
bool pickFromOptionsMenu(TMainForm *form, QAction *item)
{
    QMenu *options = menuOf(item);
    if (!options)
        return false;
    QMenuBar *bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(options->menuAction()).center());
    if (!QTest::qWaitFor([options] { return options->isVisible(); }, 5000))
        return false;
    QTest::mouseClick(options, Qt::LeftButton, {}, options->actionGeometry(item).center());
    return QTest::qWaitFor([options] { return !options->isVisible(); }, 5000);
}

} // namespace

// Each item of the Options menu, picked from the real menu, turns its option
// on or off once and applies it once; the mark is what is saved.
class OptionsMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachPickTogglesTheOptionOnce_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSize>("clientWhenOn");
        QTest::addColumn<QStringList>("namesWhenOn");
        QTest::addColumn<int>("rereadsAPick");
        QTest::addColumn<QByteArray>("savedOptions");
        const QStringList jpegOnly { "a.jpg" };
        QTest::newRow("Delete On Convert")
            << "DeleteOnConvert1" << QSize(354, 253) << jpegOnly << 0
            << QByteArray("[Options]\nDelete On Convert=1\nShow Statistics=0\nUse Targets=0\n"
                          "Extended File Formats=0\n");
        QTest::newRow("Show Statistics")
            << "ShowStatistics1" << QSize(354, 300) << jpegOnly << 0
            << QByteArray("[Options]\nDelete On Convert=0\nShow Statistics=1\nUse Targets=0\n"
                          "Extended File Formats=0\n");
        QTest::newRow("Extended File Formats")
            << "ExtendedFileFormats1" << QSize(354, 253) << QStringList { "a.jpg", "b.png" } << 1
            << QByteArray("[Options]\nDelete On Convert=0\nShow Statistics=0\nUse Targets=0\n"
                          "Extended File Formats=1\n");
        QTest::newRow("Use Targets")
            << "UseTargets1" << QSize(523, 253) << jpegOnly << 0
            << QByteArray("[Options]\nDelete On Convert=0\nShow Statistics=0\nUse Targets=1\n"
                          "Extended File Formats=0\n");
    }
    void eachPickTogglesTheOptionOnce()
    {
        QFETCH(QString, item);
        QFETCH(QSize, clientWhenOn);
        QFETCH(QStringList, namesWhenOn);
        QFETCH(int, rereadsAPick);
        QFETCH(QByteArray, savedOptions);
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(20, 20), "jpg"));
        QVERIFY(writeImage(rig.picture("b.png"), makeTestImage(20, 20), "png"));
        rig.start();
        TMainForm *form = rig.form();
        auto *action = form->findChild<QAction *>(item);
        QVERIFY(action);
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
        QCOMPARE(form->centralWidget()->size(), QSize(354, 253));
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        QSignalSpy rereads(rig.list(), &controls::FileListBox::selectedFileChanged);

        QVERIFY2(pickFromOptionsMenu(form, action), "the Options menu did not open and close");
        QVERIFY(action->isChecked());
        QCOMPARE(form->centralWidget()->size(), clientWhenOn);
        QCOMPARE(rig.list()->names(), namesWhenOn);
        QCOMPARE(rereads.count(), rereadsAPick);

        QVERIFY2(pickFromOptionsMenu(form, action), "the Options menu did not open and close");
        QVERIFY(!action->isChecked());
        QCOMPARE(form->centralWidget()->size(), QSize(354, 253));
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        QCOMPARE(rereads.count(), 2 * rereadsAPick);

        QVERIFY2(pickFromOptionsMenu(form, action), "the Options menu did not open and close");
        QVERIFY(action->isChecked());
        QTest::keyClick(form, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!form->isVisible());
        const QByteArray saved = readFile(rig.settingsPath);
        QVERIFY2(saved.contains(savedOptions), saved.constData());
        QVERIFY(rig.messages.errors.isEmpty());
    }

    void extendedFormatsAreRefusedWhileAPictureDecodes()
    {
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(20, 20), "jpg"));
        QVERIFY(writeImage(rig.picture("b.png"), makeTestImage(20, 20), "png"));
        rig.start();
        QVERIFY(TMainForm::LoadProgress(40));
        rig.action("ExtendedFileFormats1")->trigger();
        QVERIFY(!rig.action("ExtendedFileFormats1")->isChecked());
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        QVERIFY(TMainForm::LoadProgress(100));
        rig.action("ExtendedFileFormats1")->trigger();
        QVERIFY(rig.action("ExtendedFileFormats1")->isChecked());
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "b.png" }));
    }
};

VORNET_TEST(OptionsMenuTest)
#include "tst_optionsmenu.moc"
