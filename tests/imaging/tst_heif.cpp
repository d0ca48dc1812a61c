// SPDX-License-Identifier: MIT
#include "common/FormatFixtures.h"
#include "common/HeifGrid.h"
#include "common/HostileFiles.h"
#include "common/ImageFixtures.h"
#include "common/ProgressRecorder.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeBudget.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// Writes HEIC and AVIF files into a temporary folder with several encoders, loads them with
// loadImage and checks status, format name, size and pixels of what comes back. Qt Test runs each
// test once for every row its _data slot adds, and the enum's value in a row decides through
// make() which encoder writes the file. Encoders and converters answer with an error text, empty
// on success, which the tests turn into a failure. The shown orientation and the colours are also
// held against what heif-convert produces. Files stay in the folder between rows, so two tests
// must not use one name for different contents.
enum class Maker { HeifEnc, HeifEncThumbnail, Avifenc };

} // namespace

Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(vornet::test::hostile::DerivedFrom)

class HeifReaderTest : public QObject
{
    Q_OBJECT

    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

    // Answers an empty string on success and the reason otherwise, so that callers can hand it
    // straight to QFAIL.
    QString make(Maker maker, const QString &file, const QImage &image)
    {
        switch (maker) {
        case Maker::HeifEnc:
            return encodeHeic(file, image);
        case Maker::HeifEncThumbnail:
            return encodeHeic(file, image, 128);
        case Maker::Avifenc:
            return encodeAvif(file, image);
        }
        // Reached only with a value outside the enum; not being empty, the text makes the caller
        // fail instead of loading a file nobody wrote.
        return QStringLiteral("no such maker");
    }

    // Deleted with its contents when the test object goes.
    QTemporaryDir mDir;

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        ensureImageFormats();
    }

    void showsEachKind_data()
    {
        QTest::addColumn<Maker>("maker");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("format");
        QTest::newRow("heic") << Maker::HeifEnc << "photo.heic"
                              << "heic";
        QTest::newRow("heic with thumbnail") << Maker::HeifEncThumbnail << "thumbnail.heic"
                                             << "heic";
        QTest::newRow("heic named heif") << Maker::HeifEnc << "photo.heif"
                                         << "heic";
        // The suffix is wrong on purpose: the expected "heic" can only come from the contents.
        QTest::newRow("heic named jpg") << Maker::HeifEnc << "really-a-heic.jpg"
                                        << "heic";
        QTest::newRow("avif") << Maker::Avifenc << "photo.avif"
                              << "avif";
    }

    void showsEachKind()
    {
        QFETCH(Maker, maker);
        QFETCH(QString, fileName);
        QFETCH(QString, format);
        const QString file = path(fileName);
        const QString failed = make(maker, file, makeHalvesImage(400, 300));
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));

        ProgressRecorder progress;
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, progress.callback());
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.formatName, format);
        QCOMPARE(result.info, (ImageInfo { 400, 300, QFileInfo(file).size() }));
        QCOMPARE(result.picture.size(), QSize(191, 143));
        QCOMPARE(redSide(result.picture), QStringLiteral("left"));
        QVERIFY(progress.endedAtHundred());
    }

    // A noisy picture, whose colours often leave the RGB cube between its
    // samples, as libheif's own converter shows it: whole, and at half its
    // size (each pixel the mean of four, as libyuv's box filter makes it).
    void decodesAsHeifConvertDoes_data()
    {
        QTest::addColumn<QSize>("view");
        QTest::newRow("whole") << QSize();
        QTest::newRow("half size") << QSize(160, 160);
    }

    void decodesAsHeifConvertDoes()
    {
        QFETCH(QSize, view);
        const QString file = path("compare.heic");
        const QString converted = path("compare.png");
        if (!QFileInfo::exists(converted)) {
            const QString failed = encodeHeic(file, makeTestImage(320, 240, 5));
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
            const QString convertFailed = runTool(QStringLiteral("heif-convert"), { file, converted });
            if (!convertFailed.isEmpty())
                QFAIL(qPrintable(convertFailed));
        }
        QImage expected = QImage(converted).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!expected.isNull());
        if (!view.isEmpty()) {
            QImage half(expected.width() / 2, expected.height() / 2, QImage::Format_RGB32);
            for (int y = 0; y < half.height(); ++y) {
                for (int x = 0; x < half.width(); ++x) {
                    const QRgb p[] = { expected.pixel(2 * x, 2 * y), expected.pixel(2 * x + 1, 2 * y),
                        expected.pixel(2 * x, 2 * y + 1), expected.pixel(2 * x + 1, 2 * y + 1) };
                    const auto mean = [&p](int (*channel)(QRgb)) {
                        return (channel(p[0]) + channel(p[1]) + channel(p[2]) + channel(p[3]) + 2) / 4;
                    };
                    half.setPixel(x, y, qRgb(mean(qRed), mean(qGreen), mean(qBlue)));
                }
            }
            expected = half;
        }

        const LoadResult result = loadImage(file, view, 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.picture.size(), expected.size());
        const int difference = largestDifference(result.picture, expected);
        QVERIFY2(difference <= (view.isEmpty() ? 1 : 2), qPrintable(QString::number(difference)));
    }

    // As phones write them: 512 x 512 tiles (here 256), the last row and
    // column running over the edge, and a thumbnail.
    void readsATiledPicture()
    {
        const QString file = path("tiled.heic");
        const QString failed = writeHeicGrid(file, makeHalvesImage(1200, 900), 256, 320);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        const LoadResult whole = loadImage(file, QSize(), 1.0);
        QCOMPARE(whole.status, LoadStatus::Loaded);
        QCOMPARE(whole.formatName, QStringLiteral("heic"));
        QCOMPARE(whole.info, (ImageInfo { 1200, 900, QFileInfo(file).size() }));
        QCOMPARE(whole.picture.size(), QSize(1200, 900));
        QVERIFY(!whole.picture.hasAlphaChannel());
        QCOMPARE(redSide(whole.picture), QStringLiteral("left"));

        const QString converted = path("tiled.png");
        const QString convertFailed = runTool(QStringLiteral("heif-convert"), { file, converted });
        if (!convertFailed.isEmpty())
            QFAIL(qPrintable(convertFailed));
        QVERIFY(largestDifference(whole.picture, QImage(converted)) <= 3);

        const LoadResult preview = loadImage(file, QSize(191, 188), 1.0);
        QCOMPARE(preview.status, LoadStatus::Loaded);
        QCOMPARE(preview.picture.size(), QSize(191, 143));
        QCOMPARE(redSide(preview.picture), QStringLiteral("left"));
    }

    // A known colour, whole (libheif's conversion) and scaled (libyuv's for
    // the common kinds, libheif's for the rest), as libheif shows it.
    void keepsTheColourOfEachKind_data()
    {
        QTest::addColumn<int>("chroma");
        QTest::addColumn<int>("matrix");
        QTest::addColumn<bool>("fullRange");
        QTest::addColumn<bool>("tiled");
        // libheif 1.15's encoder converts by BT.601 at full range whatever
        // 'colr' it is told to write, so that is the one matrix a consistent
        // file here can have; libheif's decoder is the reference for others.
        const int bt601 = heif_matrix_coefficients_ITU_R_BT_601_6;
        QTest::newRow("4:2:0, BT.601, full range") << int(heif_chroma_420) << bt601 << true << false;
        QTest::newRow("4:2:2, BT.601, full range") << int(heif_chroma_422) << bt601 << true << false;
        QTest::newRow("4:4:4, BT.601, full range") << int(heif_chroma_444) << bt601 << true << false;
        QTest::newRow("tiles, 4:2:0, BT.601, full range") << int(heif_chroma_420) << bt601 << true << true;
        // A matrix libyuv is not given: libheif's own conversion.
        QTest::newRow("4:2:0, BT.709, limited range")
            << int(heif_chroma_420) << int(heif_matrix_coefficients_ITU_R_BT_709_5) << false << false;
    }

    void keepsTheColourOfEachKind()
    {
        QFETCH(int, chroma);
        QFETCH(int, matrix);
        QFETCH(bool, fullRange);
        QFETCH(bool, tiled);
        const QRgb colour = qRgb(200, 120, 40);
        const QImage source = makeSolidImage(256, 192, colour);
        const HeicColour kind { heif_matrix_coefficients(matrix), fullRange, heif_chroma(chroma) };
        const QString file = path(QStringLiteral("colour-%1.heic").arg(QTest::currentDataTag()));
        const QString failed
            = tiled ? writeHeicGrid(file, source, 128, 0, kind, 90) : writeHeicWithColour(file, source, kind);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        const QString converted = file + QStringLiteral(".png");
        const QString convertFailed = runTool(QStringLiteral("heif-convert"), { file, converted });
        if (!convertFailed.isEmpty())
            QFAIL(qPrintable(convertFailed));
        const QImage reference(converted);
        QCOMPARE(reference.size(), source.size());

        for (const QSize view : { QSize(), QSize(64, 64) }) {
            const LoadResult result = loadImage(file, view, 1.0);
            QCOMPARE(result.status, LoadStatus::Loaded);
            const QImage &picture = result.picture;
            QCOMPARE(picture.size(), view.isEmpty() ? source.size() : QSize(64, 48));
            const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
            const QRgb expected = reference.pixel(reference.width() / 2, reference.height() / 2);
            const auto within = [centre](QRgb other, int tolerance) {
                return qAbs(qRed(centre) - qRed(other)) <= tolerance
                    && qAbs(qGreen(centre) - qGreen(other)) <= tolerance
                    && qAbs(qBlue(centre) - qBlue(other)) <= tolerance;
            };
            QVERIFY2(within(colour, 6) && within(expected, 3),
                qPrintable(QStringLiteral("%1 shown as %2 (heif-convert %3)")
                               .arg(colour, 6, 16)
                               .arg(centre & 0xffffff, 6, 16)
                               .arg(expected & 0xffffff, 6, 16)));
        }
    }

    void turnsAsTheFileSays_data()
    {
        QTest::addColumn<int>("orientation"); // for libheif's encoder; 0 for the rows below
        QTest::addColumn<int>("irot"); // for avifenc; -1 for none
        QTest::addColumn<bool>("fromTurnedJpeg");
        // The size expected in the result's info, which need not have the shape of the picture
        // shown.
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QString>("red");
        // libheif's encoder stores a quarter-turned picture turned back, so
        // its 'ispe' is upright.
        QTest::newRow("irot, a quarter clockwise") << int(heif_orientation_rotate_90_cw) << -1 << false
                                                   << QSize(300, 400) << QSize(141, 188) << "top";
        // 270 degrees clockwise is a quarter anticlockwise, which takes the red left half to the
        // bottom. 300 x 400 fitted to a height of 188 is 300 * 188 / 400 = 141 wide.
        QTest::newRow("irot, a quarter anticlockwise") << int(heif_orientation_rotate_270_cw) << -1 << false
                                                       << QSize(300, 400) << QSize(141, 188) << "bottom";
        QTest::newRow("irot, half a turn") << int(heif_orientation_rotate_180) << -1 << false
                                           << QSize(400, 300) << QSize(191, 143) << "right";
        QTest::newRow("imir, mirrored") << int(heif_orientation_flip_horizontally) << -1 << false
                                        << QSize(400, 300) << QSize(191, 143) << "right";
        // One step of irot is a quarter anticlockwise. Here the info stays 400 x 300 while the
        // picture is shown upright, so the row tells stored and shown size apart.
        QTest::newRow("avifenc --irot 1")
            << 0 << 1 << false << QSize(400, 300) << QSize(141, 188) << "bottom";
        // Expects the picture unturned, red still on the left, although the JPEG it was made from
        // carries orientation 6.
        QTest::newRow("from a JPEG with EXIF orientation 6")
            << 0 << -1 << true << QSize(400, 300) << QSize(191, 143) << "left";
    }

    void turnsAsTheFileSays()
    {
        QFETCH(int, orientation);
        QFETCH(int, irot);
        QFETCH(bool, fromTurnedJpeg);
        QFETCH(QSize, stored);
        QFETCH(QSize, shown);
        QFETCH(QString, red);

        const QImage halves = makeHalvesImage(400, 300);
        QString file;
        QString failed;
        if (orientation != 0) {
            file = path(QStringLiteral("turned-%1.heic").arg(orientation));
            failed = encodeHeicWithApi(file, halves, heif_orientation(orientation));
        } else if (irot >= 0) {
            file = path(QStringLiteral("turned-%1.avif").arg(irot));
            failed = encodeAvif(file, halves, irot);
        } else {
            const QString jpeg = path("exif6.jpg");
            QVERIFY(writeFile(jpeg, withExifOrientation(jpegBytes(halves), 6)));
            file = path("from-exif6.heic");
            failed = encodeHeicFromJpeg(file, jpeg);
        }
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info, (ImageInfo { stored.width(), stored.height(), QFileInfo(file).size() }));
        QCOMPARE(result.picture.size(), shown);
        QCOMPARE(redSide(result.picture), red);

        // As libheif's own converter shows it.
        const QString converted = file + QStringLiteral(".png");
        const QString convertFailed = runTool(QStringLiteral("heif-convert"), { file, converted });
        if (!convertFailed.isEmpty())
            QFAIL(qPrintable(convertFailed));
        const QImage reference(converted);
        QCOMPARE(reference.width() > reference.height(), shown.width() > shown.height());
        QCOMPARE(redSide(reference), red);
    }

    void usesTheThumbnailWhenLargeEnough_data()
    {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<bool>("thumbnail");
        // The fitted size, not the view, is held against the thumbnail's 320 pixels: 191 x 143 is
        // smaller, so the thumbnail will do.
        QTest::newRow("preview smaller than the thumbnail") << QSize(191, 188) << QSize(191, 143) << true;
        // The limit is inclusive: at exactly 320 x 240 the thumbnail still serves.
        QTest::newRow("preview as large as the thumbnail") << QSize(320, 240) << QSize(320, 240) << true;
        // 400 x 300 would mean scaling the thumbnail up, so the main picture is expected.
        QTest::newRow("preview larger than the thumbnail") << QSize(400, 400) << QSize(400, 300) << false;
    }

    void usesTheThumbnailWhenLargeEnough()
    {
        QFETCH(QSize, view);
        QFETCH(QSize, shown);
        QFETCH(bool, thumbnail);
        // The thumbnail differs from the picture, to tell which was shown.
        const QString file = path("own-thumbnail.heic");
        if (!QFileInfo::exists(file)) {
            const QString failed = encodeHeicWithApi(file, makeSolidImage(400, 300, qRgb(220, 20, 20)),
                heif_orientation_normal, makeSolidImage(400, 300, qRgb(20, 220, 20)), 320);
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
        }
        DecodeBudget::shared().resetPeak();
        const LoadResult result = loadImage(file, view, 1.0);
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info, (ImageInfo { 400, 300, QFileInfo(file).size() }));
        QCOMPARE(result.picture.size(), shown);
        const QRgb centre = result.picture.pixel(shown.width() / 2, shown.height() / 2);
        QCOMPARE(qGreen(centre) > qRed(centre), thumbnail);
        // What libheif holds for the one it decodes: the codec's planes and
        // its picture, 7 bytes a pixel of the size as coded (whole blocks of
        // 64), and the file's coded data.
        const qint64 pixels = thumbnail ? 320 * 256 : 448 * 320;
        QCOMPARE(DecodeBudget::shared().peakBytes(), pixels * 7 + QFileInfo(file).size());
    }

    // The codec codes whole blocks: a picture whose sides are no multiple of
    // them is coded larger than its stored size, and still decodes under the
    // limit libheif is held to.
    void sidesOfAnyLengthDecode()
    {
        const QString file = path("odd-sides.heic");
        const QString failed = encodeHeic(file, makeSolidImage(300, 201, qRgb(200, 30, 30)));
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        const LoadResult result = loadImage(file, QSize(), 1.0);
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.picture.size(), QSize(300, 201));
    }

    // A grid's header names its canvas apart from the size stored for the
    // picture: libheif is held to the stored sides, so a grid claiming a
    // larger canvas is refused before its canvas is allocated, and one whose
    // canvas is its size shows.
    void gridCanvasIsHeldToTheStoredSize_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<LoadStatus>("status");
        QTest::newRow("canvas as stored") << QSize(1024, 1024) << LoadStatus::Loaded;
        QTest::newRow("canvas of 10000 x 10000") << QSize(10000, 10000) << LoadStatus::Damaged;
        QTest::newRow("canvas one pixel wider") << QSize(1025, 1024) << LoadStatus::Damaged;
    }

    void gridCanvasIsHeldToTheStoredSize()
    {
        QFETCH(QSize, canvas);
        QFETCH(LoadStatus, status);
        const QByteArray bytes = hostile::heicGrid(2, 2, canvas, QSize(1024, 1024));
        QVERIFY(!bytes.isEmpty());
        const QString file = path(QStringLiteral("grid-%1.heic").arg(canvas.width()));
        QVERIFY(writeFile(file, bytes));

        DecodeBudget::shared().resetPeak();
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0);
        QCOMPARE(result.status, status);
        QCOMPARE(result.info, (ImageInfo { 1024, 1024, bytes.size() }));
        QCOMPARE(result.picture.isNull(), status != LoadStatus::Loaded);
        QCOMPARE(DecodeBudget::shared().peakBytes(), qint64(1024) * 1024 * 7 + bytes.size());
    }

    // A picture made of another item is read only when that item is a
    // picture: libheif itself would end the program on the others.
    void derivedPictureIsMadeOfAPicture_data()
    {
        QTest::addColumn<hostile::DerivedFrom>("from");
        QTest::addColumn<LoadStatus>("status");
        QTest::newRow("of a picture") << hostile::DerivedFrom::Picture << LoadStatus::Loaded;
        QTest::newRow("of the EXIF block") << hostile::DerivedFrom::ExifBlock << LoadStatus::Damaged;
        QTest::newRow("of no item") << hostile::DerivedFrom::NoItem << LoadStatus::Damaged;
    }

    void derivedPictureIsMadeOfAPicture()
    {
        QFETCH(hostile::DerivedFrom, from);
        QFETCH(LoadStatus, status);
        const QByteArray bytes = hostile::derivedPicture(from);
        QVERIFY(!bytes.isEmpty());
        const QString file = path(QStringLiteral("derived-%1.heic").arg(int(from)));
        QVERIFY(writeFile(file, bytes));

        for (const QSize target : { QSize(), QSize(191, 188) }) {
            const LoadResult result = loadImage(file, target, 1.0);
            QCOMPARE(result.status, status);
            QCOMPARE(result.picture.isNull(), status != LoadStatus::Loaded);
            if (status == LoadStatus::Loaded)
                QCOMPARE(result.info, (ImageInfo { 512, 512, bytes.size() }));
        }
    }

    void keepsAlpha()
    {
        const QString file = path("alpha.heic");
        const QString failed = encodeHeic(file, makeClearLeftImage());
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));

        const LoadResult result = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QVERIFY(result.picture.hasAlphaChannel());
        QCOMPARE(qAlpha(result.picture.pixel(20, 50)), 0);
        QCOMPARE(qAlpha(result.picture.pixel(180, 50)), 255);
    }

    void refusesDamagedFiles_data()
    {
        QTest::addColumn<Maker>("maker");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<LoadStatus>("status");
        QTest::addColumn<QSize>("info");
        // Two encoders with four kinds of damage each give eight rows.
        for (const auto &[maker, name] :
            { std::pair(Maker::HeifEnc, "heic"), std::pair(Maker::Avifenc, "avif") }) {
            // libheif checks every box against the file's length before it
            // hands out anything, so a cut file tells no size.
            QTest::addRow("%s, cut in half", name) << maker << "half" << LoadStatus::Damaged << QSize(0, 0);
            QTest::addRow("%s, file-type box only", name)
                << maker << "head" << LoadStatus::Damaged << QSize(0, 0);
            QTest::addRow("%s, noise after the file-type box", name)
                << maker << "noise" << LoadStatus::Damaged << QSize(0, 0);
            // 20000 x 20000 is 400 million pixels. The file is whole apart from the claimed size,
            // so the info can still tell it.
            QTest::addRow("%s, 400 megapixels claimed", name)
                << maker << "bomb" << LoadStatus::TooLarge << QSize(20000, 20000);
        }
    }

    void refusesDamagedFiles()
    {
        QFETCH(Maker, maker);
        QFETCH(QString, damage);
        QFETCH(LoadStatus, status);
        QFETCH(QSize, info);
        const QString format = maker == Maker::Avifenc ? QStringLiteral("avif") : QStringLiteral("heic");
        const QString good = path("good." + format);
        if (!QFileInfo::exists(good)) {
            const QString failed = make(maker, good, makeTestImage(400, 300, 9));
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
        }
        QByteArray bytes = readFile(good);
        const qsizetype ftypEnd = qFromBigEndian<quint32>(bytes.constData());
        if (damage == "half")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "head")
            bytes.truncate(ftypEnd);
        else if (damage == "noise")
            bytes = bytes.left(ftypEnd) + randomBytes(bytes.size() - ftypEnd, 3);
        else
            QVERIFY(setIspe(bytes, 20000, 20000));
        const QString file = path(QStringLiteral("%1-%2.%3").arg(damage, format, format));
        QVERIFY(writeFile(file, bytes));

        ProgressRecorder progress;
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, progress.callback());
        QCOMPARE(result.status, status);
        QCOMPARE(result.formatName, format);
        QCOMPARE(result.info, (ImageInfo { info.width(), info.height(), bytes.size() }));
        QVERIFY(progress.endedAtHundred());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so moc's output has to be included below it;
// otherwise its meta-object would be missing when linking.
VORNET_TEST(HeifReaderTest)
#include "tst_heif.moc"
