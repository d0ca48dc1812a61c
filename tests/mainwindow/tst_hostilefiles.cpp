// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/HostileFiles.h"
#include "common/TestRegistry.h"

#include <QTest>

using namespace vornet;
using namespace vornet::test;

// Hostile files of every format the file list admits, each selected by a
// click with Extended File Formats on: the box that names the format and the
// reason comes (or the picture shows), the window is not left busy, and the
// next picture shows. A scan bomb that got past the checks would keep the
// window busy for a minute and then show as a clean picture.
class HostileFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachIsRefusedAndTheNextShows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("index");
        const QList<HostileFile> files = hostileFiles();
        for (int i = 0; i < files.size(); ++i)
            QTest::addRow("%s", qPrintable(files[i].what)) << files[i].name << files[i].box << i;
    }

    void eachIsRefusedAndTheNextShows()
    {
        QFETCH(QString, name);
        QFETCH(QString, box);
        QFETCH(int, index);
        MainFormRig rig;
        QVERIFY(writeFile(rig.settingsPath,
            "[Options]\nExtended File Formats=1\n[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n"));
        const QByteArray bytes = hostileFiles().at(index).make();
        QVERIFY2(!bytes.isEmpty(), "the hostile file could not be made");
        QVERIFY(writeFile(rig.picture(name), bytes));
        QVERIFY(writeImage(rig.picture("zz-next.png"), makeTestImage(120, 90, 3), "png"));
        rig.start();

        QVERIFY(rig.select(name));
        QCOMPARE(rig.messages.informations, box.isEmpty() ? QStringList() : QStringList { box });
        if (box.isEmpty())
            QVERIFY(!rig.preview()->picture().isNull());
        QVERIFY(!rig.form()->isBusy());
        QVERIFY(rig.list()->isEnabled());
        QVERIFY(rig.control<QWidget>("Delete")->isEnabled());

        QVERIFY(rig.select("zz-next.png"));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 120 x 90"));
        QVERIFY(!rig.preview()->picture().isNull());
        QCOMPARE(rig.messages.informations.size(), box.isEmpty() ? 0 : 1);
        QVERIFY(!rig.form()->isBusy());
    }
};

VORNET_TEST(HostileFilesTest)
#include "tst_hostilefiles.moc"
