// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/CountingFaultInjector.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "controls/BevelPanel.h"
#include "controls/DecoratedLabel.h"
#include "controls/DriveComboBox.h"
#include "controls/StringGrid.h"
#include "dialogs/TAboutBox.h"
#include "mainwindow/MainFormFixture.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <cerrno>

using namespace vornet;
using namespace vornet::test;

namespace {

// Reads the colour from the label's palette, which falls back on the parent's when the label sets
// none of its own, so the result is valid without drawing anything.
QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class AboutBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The figure is whole megabytes, cut and not rounded, and the line turns red at 10 MB or less.
    // The rows sit on both sides of that limit: 11 * 1048576 - 1 = 11534335 bytes still reads 10
    // MB and is red, one byte more reads 11 MB and is not.
    void freeSpaceLine_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("red");
        // 64 bits wide so that the products below do not overflow: 6 * mb * mb is 6597069766656
        // bytes, which shows as 6291456 MB.
        const qint64 mb = 1024 * 1024;
        QTest::newRow("10 MB") << 10 * mb << "Drive /home: free space: 10 MB" << true;
        QTest::newRow("11 MB") << 11 * mb << "Drive /home: free space: 11 MB" << false;
        QTest::newRow("a byte short of 11 MB") << 11 * mb - 1 << "Drive /home: free space: 10 MB" << true;
        QTest::newRow("1048575 bytes") << mb - 1 << "Drive /home: free space: 0 MB" << true;
        // -1 stands for a failed query; it must read as 0 MB in red, not as a negative figure.
        QTest::newRow("failed query") << qint64(-1) << "Drive /home: free space: 0 MB" << true;
        QTest::newRow("6 TB") << 6 * mb * mb << "Drive /home: free space: 6291456 MB" << false;
    }
    void freeSpaceLine()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(QString, line);
        QFETCH(bool, red);
        MainFormRig rig;
        rig.start(false);
        TAboutBox *box = rig.windows->aboutBox;
        const QColor normal = box->palette().color(QPalette::WindowText);
        // If the normal colour were red itself, the colour comparison below could not tell the two
        // states apart.
        QVERIFY(normal != QColor(Qt::red));
        // Filled before with the other colour, so a colour left over shows.
        box->fill(rig.form()->counters(), QStringLiteral("/x"), red ? qint64(1) << 40 : 0);
        // This second call has to replace everything the first one left: the path /x, the figure,
        // the colour and the low-space flag.
        box->fill(rig.form()->counters(), QStringLiteral("/home"), freeBytes);
        auto *freeSpace = child<QLabel>(box, "Label1");
        QCOMPARE(freeSpace->text(), line);
        QCOMPARE(textColour(freeSpace), red ? QColor(Qt::red) : normal);
        QCOMPARE(box->freeSpaceIsLow(), red);
        // The texts differ in length from row to row, so the label must be resized to its new text
        // by fill().
        QCOMPARE(freeSpace->size(), freeSpace->sizeHint());
    }

    void freeSpaceOfTheCurrentFoldersVolume_data()
    {
        QTest::addColumn<qint64>("volumeBytes");
        QTest::addColumn<bool>("queryFails");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("red");
        QTest::newRow("10 MB volume") << qint64(10) << false << "10 MB" << true;
        QTest::newRow("11 MB volume") << qint64(11) << false << "11 MB" << false;
        QTest::newRow("failed query") << qint64(11) << true << "0 MB" << true;
    }
    void freeSpaceOfTheCurrentFoldersVolume()
    {
        QFETCH(qint64, volumeBytes);
        QFETCH(bool, queryFails);
        QFETCH(QString, figure);
        QFETCH(bool, red);
        MainFormRig rig;
        TmpfsMount volume(rig.tmp.path(), volumeBytes * 1024 * 1024, QStringLiteral("card"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        QVERIFY(writeFile(rig.settingsPath, "[Other]\nCurrent Directory=" + volume.path().toUtf8() + "\n"));
        rig.start();
        TMainForm *form = rig.form();
        QCOMPARE(rig.control<controls::DriveComboBox>("DriveComboBox1")->drive(), volume.path());
        test::CountingFaultInjector faults;
        if (queryFails)
            faults.failAlways(files::FaultInjector::Call::StatFs, EIO);
        form->fileServices().setFaultInjector(&faults);

        QSignalSpy finished(rig.windows->aboutBox, &QDialog::finished);
        ModalScript script;
        script.on("AboutBox", [&](QDialog *d) {
            auto *freeSpace = child<QLabel>(d, "Label1");
            QCOMPARE(freeSpace->text(),
                QStringLiteral("Drive ") + volume.path() + QStringLiteral(": free space: ") + figure);
            QCOMPARE(textColour(freeSpace) == QColor(Qt::red), red);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        });
        rig.action("About1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // Measured once: the same figure gave the text and the colour.
        QCOMPARE(faults.callCount(files::FaultInjector::Call::StatFs), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        form->fileServices().setFaultInjector(nullptr);
    }

    // The totals must continue from those in the settings file: 5 + 1 files deleted, 1234566.25 +
    // 1.5 MB deleted, 2 + 2 files transferred, and 0 + 2 * 256 / 1048576 MB transferred. Both MB
    // figures are cut to six characters, decimal point included, hence 123456 and 0.0004.
    void totalsAfterDeletingAndFilingInThisRun()
    {
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        const QString print = rig.tmp.filePath(QStringLiteral("print"));
        QVERIFY(QDir().mkpath(keep) && QDir().mkpath(print));
        QVERIFY(writeFile(rig.settingsPath,
            sessionSettings(rig.pics, { { "Keep", keep }, { "Print", print } },
                "[Statistics]\nTotal Files Deleted=5\nTotal Space Deleted=1234566.25\n"
                "Total Files Transfered=2\nTotal Space Transfered=0\n")));
        QVERIFY(writeSizedPng(rig.picture("big.png"), 64, 64, 1572864)); // 1.5 MB
        QVERIFY(writeSizedPng(rig.picture("small.png"), 8, 8, 256));
        rig.start();

        QVERIFY(rig.select("big.png"));
        QTest::mouseClick(rig.control<QPushButton>("Delete"), Qt::LeftButton);
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "small.png" });
        // The same small picture, copied into both targets.
        QVERIFY(rig.select("small.png"));
        // Targets count from 0 here but from 1 in the settings file, so 0 is Keep and 1 is Print.
        // The two copies of one picture count as two files.
        rig.clickTarget(0);
        rig.clickTarget(1);
        QCOMPARE(rig.filesIn(keep), QStringList { "small.png" });
        QCOMPARE(rig.filesIn(print), QStringList { "small.png" });

        ModalScript script;
        script.on("AboutBox", [&](QDialog *d) {
            QCOMPARE(child<QLabel>(d, "Label5")->text(), QStringLiteral("Files deleted: 6"));
            QCOMPARE(child<QLabel>(d, "Label6")->text(),
                QStringLiteral("MB deleted  : 123456 MB")); // 1234567.75, cut
            QCOMPARE(child<QLabel>(d, "Label7")->text(), QStringLiteral("Files transfered: 4"));
            QCOMPARE(child<QLabel>(d, "Label8")->text(),
                "MB transfered  : " + localDecimal("0.0004") + " MB"); // 0.00048828125, cut
            // The figure of a shared disk changes all the time; the tmpfs test
            // above checks it.
            const QString line = child<QLabel>(d, "Label1")->text();
            QVERIFY2(line.startsWith(QStringLiteral("Drive ")
                         + rig.control<controls::DriveComboBox>("DriveComboBox1")->drive()
                         + QStringLiteral(": free space: "))
                    && line.endsWith(QStringLiteral(" MB")),
                qPrintable(line));
            d->close();
        });
        rig.action("About1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    void layoutAndBanner()
    {
        MainFormRig rig;
        rig.start(false);
        TAboutBox *box = rig.windows->aboutBox;
        QCOMPARE(box->windowTitle(), QStringLiteral("About Box"));
        QCOMPARE(box->size(), QSize(350, 182));
        // Equal minimum and maximum sizes mean that the user cannot resize the box.
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QCOMPARE(child<QGroupBox>(box, "GroupBox1")->title(), QStringLiteral("Totals "));
        QVERIFY(child<QPushButton>(box, "BitBtn1")->isDefault());
        QCOMPARE(
            child<controls::BevelPanel>(box, "Panel1")->innerBevel(), controls::BevelPanel::Bevel::Lowered);

        controls::DecoratedLabel *banner = child<controls::DecoratedLabel>(box, "LabelEffect1");
        QCOMPARE(banner->text(), QStringLiteral("Vornet 1.25e (32 bit)"));
        QCOMPARE(banner->font().family(), QStringLiteral("Arial"));
        QCOMPARE(banner->font().pixelSize(), 27);
        QVERIFY(banner->font().bold());
        QCOMPARE(banner->faceColor(), QColor(Qt::blue));
        QCOMPARE(banner->highlightColor(), QColor(0, 255, 255));
        QCOMPARE(banner->shadowColor(), QColor(0, 0, 128));
        QCOMPARE(banner->depth(), 2);
        auto *date = child<QLabel>(box, "Label2");
        QCOMPARE(date->text(), QStringLiteral("Version Date: Jan. 1, 1997"));
        QCOMPARE(textColour(date), QColor(Qt::red));
        QCOMPARE(date->font().pixelSize(), 13);

        // The raised look shows: the highlight lies up and left of the face,
        // the shadow down and right.
        const QImage drawn = banner->grab().toImage();
        // Bounding boxes of the pixels found in the three colours. They start null, and uniting a
        // null rectangle with a pixel gives just that pixel. Only exact colours count, so blended
        // edge pixels are left out.
        QRect face, light, dark;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb p = drawn.pixel(x, y);
                if (p == QColor(Qt::blue).rgb())
                    face |= QRect(x, y, 1, 1);
                else if (p == QColor(0, 255, 255).rgb())
                    light |= QRect(x, y, 1, 1);
                else if (p == QColor(0, 0, 128).rgb())
                    dark |= QRect(x, y, 1, 1);
            }
        }
        // Comes first because the edges of a null rectangle say nothing: a colour that was not
        // drawn at all must fail here, not in the comparisons below.
        QVERIFY(!face.isNull() && !light.isNull() && !dark.isNull());
        QVERIFY(light.left() < face.left() && light.top() < face.top());
        QVERIFY(dark.right() > face.right() && dark.bottom() > face.bottom());
    }
};

VORNET_TEST(AboutBoxTest)
#include "tst_aboutbox.moc"
