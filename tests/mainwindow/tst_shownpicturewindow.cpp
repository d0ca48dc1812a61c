// SPDX-License-Identifier: MIT
// A picture replaced from outside after it was shown: Del, Escape and a
// click on a target do nothing to it but show it as it is now.
#include "MainFormFixture.h"

#include "common/TestRegistry.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdio>

using namespace vornet;
using namespace vornet::test;

class ShownPictureWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacedPictureIsShownInstead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Del") << "Del";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("click on a target") << "target";
    }
    void replacedPictureIsShownInstead()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        for (const char *name : { "w.jpg", "x.jpg", "y.jpg" })
            QVERIFY(writeImage(rig.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("x.jpg")));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 64 x 48"));
        const QStringList labelsBefore
            = { rig.label("Label4")->text(), rig.label("Label6")->text(), rig.label("Label7")->text() };

        // Another program puts a different picture in its place, as cp and mv do.
        const QString temporary = rig.tmp.filePath(QStringLiteral("t"));
        QVERIFY(writeImage(temporary, makeTestImage(120, 90, 7), "jpg"));
        const QByteArray other = readFile(temporary);
        QVERIFY(::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(rig.picture(QStringLiteral("x.jpg"))).constData())
            == 0);

        if (how == QLatin1String("target")) {
            rig.clickTarget(0);
        } else {
            QCOMPARE(QApplication::focusWidget(), rig.list());
            QTest::keyClick(rig.list(), how == QLatin1String("Del") ? Qt::Key_Delete : Qt::Key_Escape);
        }
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(readFile(rig.picture(QStringLiteral("x.jpg"))), other);
        QCOMPARE(rig.filesIn(keep), QStringList());
        QCOMPARE(rig.messages.warnings, QStringList());
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 0);
        QCOMPARE(rig.form()->counters().run().SpaceSavedK, 0);
        QCOMPARE(QStringList({ rig.label("Label4")->text(), rig.label("Label6")->text(),
                     rig.label("Label7")->text() }),
            labelsBefore);
        // The new picture is what shows now, still selected.
        QCOMPARE(rig.selectedName(), QStringLiteral("x.jpg"));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 120 x 90"));
        QCOMPARE(rig.preview()->info().fileSize, qint64(other.size()));
        QCOMPARE(rig.preview()->info().width, 120);

        // The next press acts on it.
        if (how == QLatin1String("target"))
            rig.clickTarget(0);
        else
            QTest::keyClick(rig.list(), how == QLatin1String("Del") ? Qt::Key_Delete : Qt::Key_Escape);
        if (how == QLatin1String("target"))
            QCOMPARE(readFile(keep + QStringLiteral("/x.jpg")), other);
        else
            QVERIFY(!QFile::exists(rig.picture(QStringLiteral("x.jpg"))));
    }
};

VORNET_TEST(ShownPictureWindowTest)
#include "tst_shownpicturewindow.moc"
