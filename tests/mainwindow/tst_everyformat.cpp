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

// Drives the real window over a folder holding a picture of each listed kind, then over a folder
// with one damaged file. A Picture row pairs a file name with what the window must show for it.
// makePictures fills the rows while it writes the files, and listsAndShowsEveryFormat walks the
// same rows to select, file and delete. The files have to be on disk before the rig starts,
// because the first listing is checked right after the start. damagedFilesGiveTheBox builds a good
// file first, spoils its bytes according to the data row, and expects exactly one message.
struct Picture
{
    QString name;
    QString resolution; // what Label3 shows
    QSize shown; // the preview's picture
    QString red; // where the red half of the picture shows
};

// All ten get the same DNG bytes in makePictures, so for these files the suffix is the one thing
// that differs.
const QStringList RawSuffixes { "dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "pef", "srw" };

} // namespace

// A folder straight from a phone, the web and a camera, beside the old
// formats: with Extended File Formats chosen from the Options menu, every
// picture is listed, selecting it shows it upright with its size, and each
// is filed and deleted as any other.
class EveryFormatTest : public QObject
{
    Q_OBJECT

    // One picture of every format; its red half on the left as stored, some
    // of them turned by the file.
    static QString makePictures(const MainFormRig &rig, QList<Picture> &pictures)
    {
        // The red half makes a turn visible: size alone can't tell a quarter turn clockwise from
        // one anticlockwise, but red on top or at the bottom can.
        const QImage halves = makeHalvesImage(400, 300);
        const QString landscape = QStringLiteral("Image resolution: 400 x 300");
        // Both sizes keep the 4:3 shape of the 400 x 300 source: 191 * 3 / 4 gives 143, and
        // upright 188 * 3 / 4 gives 141. A preview drawn without the file's turn would therefore
        // come out wide instead of tall.
        const QSize wide(191, 143);
        const QSize tall(141, 188);
        // Records the expectation and hands back the full path, so that a writer call can take
        // add(...) as its file argument and no file is made without its row.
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
        // Orientation 6 asks for a quarter turn clockwise, which brings the red left half to the
        // top. The label still gives the stored 400 x 300 although the preview is tall.
        if (!writeFile(add("turned.jpg", landscape, tall, "top"), withExifOrientation(jpegBytes(halves), 6)))
            return QStringLiteral("cannot write turned.jpg");

        // The encoders return an empty string on success and the reason otherwise. After a first
        // failure the later steps are skipped, so the reason that reaches the test is that of the
        // first one.
        QString failed = encodeHeic(add("phone.heic", landscape, wide, "left"), halves);
        if (failed.isEmpty())
            failed = encodeHeic(add("phone.heif", landscape, wide, "left"), halves, 128);
        // Here the label is expected to give the turned size, 300 x 400, unlike turned.jpg and
        // turned.avif, whose labels keep 400 x 300.
        if (failed.isEmpty())
            failed = encodeHeicWithApi(
                add("turned.heic", QStringLiteral("Image resolution: 300 x 400"), tall, "top"), halves,
                heif_orientation_rotate_90_cw);
        if (failed.isEmpty())
            failed = encodeAvif(add("web.avif", landscape, wide, "left"), halves);
        // This turn goes the other way from the JPEG and HEIC ones: the left half ends at the
        // bottom, so a reader that mixed up the directions would show red on top and fail.
        if (failed.isEmpty())
            failed = encodeAvif(add("turned.avif", landscape, tall, "bottom"), halves, 1);
        if (!failed.isEmpty())
            return failed;

        // The label and the preview come from different parts of a raw file: 24 x 24 is expected
        // as its resolution, while the picture shown has the shape of the embedded 400 x 300 JPEG.
        DngParts parts;
        parts.jpegPreview = jpegBytes(halves);
        for (const QString &suffix : RawSuffixes) {
            if (!writeFile(add("camera." + suffix, QStringLiteral("Image resolution: 24 x 24"), wide, "left"),
                    makeDng(parts)))
                return QStringLiteral("cannot write camera.") + suffix;
        }
        // The parts are reused with the turn added, so the embedded JPEG itself is still stored
        // with red on the left and must be turned by the orientation of the file around it.
        parts.orientation = 6;
        if (!writeFile(
                add("turned.nef", QStringLiteral("Image resolution: 24 x 24"), tall, "top"), makeDng(parts)))
            return QStringLiteral("cannot write turned.nef");
        // An empty string means that all files were written and the list of rows is complete: 13
        // ordinary pictures and 11 raw ones.
        return {};
    }

private Q_SLOTS:
    void listsAndShowsEveryFormat()
    {
        MainFormRig rig;
        const QString filed = rig.withOneTarget(QStringLiteral("filed"), "Filed");
        QVERIFY(!filed.isEmpty());
        QList<Picture> pictures;
        const QString failed = makePictures(rig, pictures);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        // Each picture has its metadata beside it, as photo tools write it.
        const auto sidecar = [](const QString &picture) { return picture + QStringLiteral(".xmp"); };
        const auto metadata = [](const QString &picture) { return "<x:xmpmeta>" + picture.toUtf8() + "</x:xmpmeta>"; };
        for (const Picture &picture : std::as_const(pictures))
            QVERIFY(writeFile(sidecar(rig.picture(picture.name)), metadata(picture.name)));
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

        // Each is filed by a click on the target, a copy as it was, with its
        // sidecar.
        for (const Picture &picture : std::as_const(pictures)) {
            QVERIFY2(rig.select(picture.name), qPrintable(picture.name));
            rig.clickTarget(0);
            const QString copy = filed + QLatin1Char('/') + picture.name;
            QCOMPARE(readFile(copy), readFile(rig.picture(picture.name)));
            QCOMPARE(readFile(sidecar(copy)), metadata(picture.name));
        }
        QCOMPARE(rig.filesIn(filed).size(), 2 * pictures.size());

        // And each goes with Del, the list keeping the focus, and its
        // sidecar with it.
        for (const Picture &picture : std::as_const(pictures)) {
            QVERIFY2(rig.select(picture.name), qPrintable(picture.name));
            QVERIFY(rig.mainWindowActive());
            QTest::keyClick(rig.list(), Qt::Key_Delete);
            QVERIFY2(!QFileInfo::exists(rig.picture(picture.name)), qPrintable(picture.name));
            QVERIFY2(!QFileInfo::exists(sidecar(rig.picture(picture.name))), qPrintable(picture.name));
        }
        QVERIFY(rig.filesIn(rig.pics).isEmpty());
        QVERIFY(rig.list()->names().isEmpty());
        QVERIFY(rig.messages.errors.isEmpty());
    }

    // Selecting a damaged, cut or bomb-sized picture of a new format gives
    // the box naming its format, once, and the next picture still shows.
    void damagedFilesGiveTheBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("box");
        // Starts with a line break, so it forms a second line under the sentence naming the
        // format. The bomb rows declare 20000 x 20000, which is 400 million pixels and above the
        // 268 megapixels named here.
        const QString tooLarge = QStringLiteral("\nThe picture is larger than 268 megapixels");
        QTest::newRow("webp, cut") << "cut.webp"
                                   << "cut"
                                   << "Reading webp file failed";
        QTest::newRow("heic, cut") << "cut.heic"
                                   << "cut"
                                   << "Reading heic file failed";
        QTest::newRow("heic, 400 megapixels")
            << "bomb.heic"
            << "bomb" << QStringLiteral("Reading heic file failed") + tooLarge;
        QTest::newRow("avif, cut") << "cut.avif"
                                   << "cut"
                                   << "Reading avif file failed";
        QTest::newRow("dng, cut") << "cut.dng"
                                  << "cut"
                                  << "Reading dng file failed";
        QTest::newRow("nef, 400 megapixels")
            << "bomb.nef"
            << "bomb" << QStringLiteral("Reading nef file failed") + tooLarge;
        QTest::newRow("cr2, noise") << "noise.cr2"
                                    << "noise"
                                    << "Reading cr2 file failed";
    }

    void damagedFilesGiveTheBox()
    {
        QFETCH(QString, name);
        QFETCH(QString, damage);
        QFETCH(QString, box);
        MainFormRig rig;
        // The option is on from the start through the settings file, without the menu. It must be
        // written before rig.start(), and without it the damaged names and good.png would not be
        // listed for selection.
        QVERIFY(writeFile(rig.settingsPath,
            "[Options]\nExtended File Formats=1\n[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n"));
        const QString file = rig.picture(name);
        const QString suffix = QFileInfo(name).suffix();
        const QImage picture = makeTestImage(400, 300, 6);
        QByteArray bytes;
        if (suffix == "dng" || suffix == "nef" || suffix == "cr2") {
            DngParts parts;
            parts.jpegPreview = jpegBytes(picture);
            // The raw size is only declared, with no raw data behind it, so the file stays small
            // while claiming 400 megapixels.
            if (damage == "bomb") {
                parts.rawSize = QSize(20000, 20000);
                parts.rawData = false;
            }
            bytes = makeDng(parts);
        } else {
            QString failed;
            if (suffix == "webp")
                failed = picture.save(file, "webp", 90) ? QString() : QStringLiteral("cannot write WebP");
            else if (suffix == "avif")
                failed = encodeAvif(file, picture);
            else
                failed = encodeHeic(file, picture);
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
            // The encoders write straight to the file, so the finished bytes are read back to be
            // damaged in memory and written over it below.
            bytes = readFile(file);
            // Changes the declared size inside the finished file. The result is checked, because a
            // file left unpatched would simply load and the row would test nothing.
            if (damage == "bomb")
                QVERIFY(setIspe(bytes, 20000, 20000));
        }
        // Keeps the first two thirds, for example 2000 of 3000 bytes: the beginning still
        // identifies the format, but the end is missing. Noise keeps the first 16 bytes and the
        // full length, and replaces the rest. A bomb takes neither branch, as its bytes were
        // altered above.
        if (damage == "cut")
            bytes.truncate(bytes.size() * 2 / 3);
        else if (damage == "noise")
            bytes = bytes.left(16) + randomBytes(bytes.size() - 16, 2);
        QVERIFY(writeFile(file, bytes));
        QVERIFY(writePicture(rig.picture("good.png"), picture, "png"));
        rig.start();

        // Selecting succeeds although the picture can't be read: the name stays in the list and
        // the failure shows up as a message.
        QVERIFY(rig.select(name));
        QCOMPARE(rig.messages.informations, QStringList { box });
        // A failed read must also end the busy state, or the window would not be ready for the
        // next selection.
        QVERIFY(!rig.form()->isBusy());
        QVERIFY(rig.select("good.png"));
        QVERIFY(!rig.preview()->picture().isNull());
        // Still one message: the good picture added none, and the box for the damaged one did not
        // come up again.
        QCOMPARE(rig.messages.informations.size(), 1);
    }
};

// The generated moc source has to be included after the class, because a Q_OBJECT class defined in
// a .cpp file has its meta-object code there.
VORNET_TEST(EveryFormatTest)
#include "tst_everyformat.moc"
