// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"
#include "controls/ImageView.h"
#include "dialogs/TOverForm.h"
#include "mainwindow/MainFormFixture.h"

#include <QLabel>

using namespace vornet;
using namespace vornet::test;

// Filing a WebP, HEIC, AVIF or camera RAW picture into a target that holds
// one of the same name shows both in the duplicate dialog, with their
// resolutions, the existing one upright.
class NewFormatDuplicatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The incoming picture has its red half on the left. The rows say where the existing picture's
    // red half must appear and which resolution its label must give.
    void showsBothPictures_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("existingResolution");
        QTest::addColumn<QString>("existingRed");
        // The file is written as 300 x 400 pixels with nothing to turn, so red stays on the left.
        QTest::newRow("webp") << "webp"
                              << "Resolution: 300 x 400"
                              << "left";
        // A quarter turn clockwise takes the left half to the top and swaps 400 x 300 into 300 x
        // 400.
        QTest::newRow("heic") << "heic"
                              << "Resolution: 300 x 400"
                              << "top";
        // The turn is anticlockwise here, taking left to bottom, yet the label is expected to give
        // the size before the turn.
        QTest::newRow("avif") << "avif"
                              << "Resolution: 400 x 300"
                              << "bottom";
        // The figure is not that of the 400 x 300 JPEG preview, and being square it does not show
        // the turn. Only the red side does, moving from left to top.
        QTest::newRow("nef") << "nef"
                             << "Resolution: 24 x 24"
                             << "top";
    }

    void showsBothPictures()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, existingResolution);
        QFETCH(QString, existingRed);

        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        // The settings and both pictures are in place before rig.start(), so the main window comes
        // up with the folder and the target ready.
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep } })));
        const QString name = QStringLiteral("photo.") + suffix;
        const QString incoming = rig.picture(name);
        const QString existing = keep + QLatin1Char('/') + name;
        const QImage halves = makeHalvesImage(400, 300);
        // The incoming picture as stored; the existing one turned a quarter
        // (by its pixels for WebP, which has no rotation, and by the file
        // otherwise).
        QString failed;
        if (suffix == "webp") {
            if (!halves.save(incoming, "webp", 90) || !makeHalvesImage(300, 400).save(existing, "webp", 90))
                failed = QStringLiteral("cannot write WebP");
        } else if (suffix == "heic") {
            failed = encodeHeic(incoming, halves);
            // The encoders return an empty string on success. The second file is tried only after
            // that, so the first error is the one reported.
            if (failed.isEmpty())
                failed = encodeHeicWithApi(existing, halves, heif_orientation_rotate_90_cw);
        } else if (suffix == "avif") {
            failed = encodeAvif(incoming, halves);
            if (failed.isEmpty())
                failed = encodeAvif(existing, halves, 1);
        } else {
            // The .nef file holds DNG data. Both files come from the same parts and differ only in
            // the orientation set between the two writes.
            DngParts parts;
            parts.jpegPreview = jpegBytes(halves);
            if (!writeFile(incoming, makeDng(parts)))
                failed = QStringLiteral("cannot write the DNG");
            parts.orientation = 6;
            if (!writeFile(existing, makeDng(parts)))
                failed = QStringLiteral("cannot write the DNG");
        }
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        // Taken before the main window starts, so the comparisons at the end cover all that it
        // does to the files.
        const QByteArray incomingBytes = readFile(incoming);
        const QByteArray existingBytes = readFile(existing);
        const QString incomingResolution = suffix == "nef" ? QStringLiteral("Resolution: 24 x 24")
                                                           : QStringLiteral("Resolution: 400 x 300");

        rig.start();
        TOverForm *dialog = rig.windows->overForm;
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            QCOMPARE(child<QLabel>(dialog, "Label2")->text(), incomingResolution);
            QCOMPARE(child<QLabel>(dialog, "Label6")->text(), existingResolution);
            const QImage shown = child<controls::ImageView>(dialog, "PMultiImage2")->picture();
            // Ruled out first, so that a picture that failed to decode is not reported as a wrong
            // red side.
            QVERIFY(!shown.isNull());
            QCOMPARE(redSide(shown), existingRed);
            QCOMPARE(redSide(child<controls::ImageView>(dialog, "PMultiImage1")->picture()),
                QStringLiteral("left"));
            // Closing picks none of the choices, so both files must stay as they are.
            dialog->close();
        });
        QVERIFY(rig.select(name));
        // The click opens the dialog modally and returns after the script has closed it, which is
        // why the script is registered first.
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(rig.messages.informations.isEmpty());
        QCOMPARE(readFile(incoming), incomingBytes);
        QCOMPARE(readFile(existing), existingBytes);
    }
};

VORNET_TEST(NewFormatDuplicatesTest)
#include "tst_newformatduplicates.moc"
