// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/PcxWriter.h"
#include "common/TestRegistry.h"

#include <QFileInfo>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

namespace {

struct Picture
{
    QString name;
    QString resolution; // what Label3 shows
    QSize shown; // the preview's picture
    QString red; // where the red half of the picture shows
};

const QStringList RawSuffixes { "dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "pef", "srw" };

} // namespace

// A folder straight from a phone, the web and a camera, beside the old
// formats: with Extended File Formats chosen from the Options menu, every
// picture is listed, and selecting it shows it upright with its size.
class EveryFormatTest : public QObject
{
    Q_OBJECT

    // One picture of every format; its red half on the left as stored, some
    // of them turned by the file.
    static QString makePictures(const MainFormRig &rig, QList<Picture> &pictures)
    {
        const QImage halves = makeHalvesImage(400, 300);
        const QString landscape = QStringLiteral("Image resolution: 400 x 300");
        const QSize wide(191, 143);
        const QSize tall(141, 188);
        auto add = [&](const QString &name, const QString &resolution, QSize shown, const QString &red) {
            pictures.append({ name, resolution, shown, red });
            return rig.picture(name);
        };

        for (const char *format : { "jpg", "gif", "bmp", "png", "tif", "webp" }) {
            const QString name = QStringLiteral("plain.") + QLatin1String(format);
            if (!writePicture(add(name, landscape, wide, "left"), halves, format))
                return QStringLiteral("cannot write ") + name;
        }
        PcxWriteOptions pcx;
        pcx.planes = 3;
        if (!writeFile(add("plain.pcx", landscape, wide, "left"), encodePcx(halves, pcx)))
            return QStringLiteral("cannot write plain.pcx");
        if (!writeFile(add("turned.jpg", landscape, tall, "top"), withExifOrientation(jpegBytes(halves), 6)))
            return QStringLiteral("cannot write turned.jpg");

        QString failed = encodeHeic(add("phone.heic", landscape, wide, "left"), halves);
        if (failed.isEmpty())
            failed = encodeHeic(add("phone.heif", landscape, wide, "left"), halves, 128);
        if (failed.isEmpty())
            failed = encodeHeicWithApi(
                add("turned.heic", QStringLiteral("Image resolution: 300 x 400"), tall, "top"), halves,
                heif_orientation_rotate_90_cw);
        if (failed.isEmpty())
            failed = encodeAvif(add("web.avif", landscape, wide, "left"), halves);
        if (failed.isEmpty())
            failed = encodeAvif(add("turned.avif", landscape, tall, "bottom"), halves, 1);
        if (!failed.isEmpty())
            return failed;

        DngParts parts;
        parts.jpegPreview = jpegBytes(halves);
        for (const QString &suffix : RawSuffixes) {
            if (!writeFile(add("camera." + suffix, QStringLiteral("Image resolution: 24 x 24"), wide, "left"),
                    makeDng(parts)))
                return QStringLiteral("cannot write camera.") + suffix;
        }
        parts.orientation = 6;
        if (!writeFile(
                add("turned.nef", QStringLiteral("Image resolution: 24 x 24"), tall, "top"), makeDng(parts)))
            return QStringLiteral("cannot write turned.nef");
        return {};
    }

private Q_SLOTS:
    void listsAndShowsEveryFormat()
    {
        MainFormRig rig;
        QList<Picture> pictures;
        const QString failed = makePictures(rig, pictures);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        rig.start();
        QCOMPARE(rig.list()->names(), (QStringList { "plain.gif", "plain.jpg", "turned.jpg" }));

        QVERIFY2(rig.chooseByMouse("ExtendedFileFormats1"), "the Options menu did not open and close");
        QStringList expected;
        for (const Picture &picture : std::as_const(pictures))
            expected << picture.name;
        QStringList listed = rig.list()->names();
        std::sort(expected.begin(), expected.end());
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, expected);

        for (const Picture &picture : std::as_const(pictures)) {
            QVERIFY2(rig.select(picture.name), qPrintable(picture.name));
            QVERIFY2(rig.messages.informations.isEmpty(),
                qPrintable(picture.name + ": " + rig.messages.informations.join(" / ")));
            QCOMPARE(rig.label("Label3")->text(), picture.resolution);
            QCOMPARE(rig.preview()->info().fileSize, QFileInfo(rig.picture(picture.name)).size());
            QCOMPARE(rig.preview()->picture().size(), picture.shown);
            QVERIFY2(redSide(rig.preview()->picture()) == picture.red, qPrintable(picture.name));
        }

        // And each goes with Del, the list keeping the focus.
        for (const Picture &picture : std::as_const(pictures)) {
            QVERIFY2(rig.select(picture.name), qPrintable(picture.name));
            QTest::keyClick(rig.list(), Qt::Key_Delete);
            QVERIFY2(!QFileInfo::exists(rig.picture(picture.name)), qPrintable(picture.name));
        }
        QVERIFY(rig.list()->names().isEmpty());
        QVERIFY(rig.messages.errors.isEmpty());
    }
};

VORNET_TEST(EveryFormatTest)
#include "tst_everyformat.moc"
