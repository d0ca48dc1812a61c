// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/ProgressRecorder.h"
#include "common/StopAtStart.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeMessages.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

bool stopAtHalf(qint32 percent)
{
    return percent < 50;
}

bool within(QRgb shown, QRgb expected, int tolerance)
{
    return qAbs(qRed(shown) - qRed(expected)) <= tolerance
        && qAbs(qGreen(shown) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(shown) - qBlue(expected)) <= tolerance;
}

} // namespace

// AVIF pictures through libavif: the kinds avifenc writes, as the file's own
// matrix, range, depth and sampling say, turned, mirrored and cropped as its
// boxes say, with alpha, and a decoding stopped while the picture comes in.
class AvifReaderTest : public QObject
{
    Q_OBJECT

    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

    // avifenc of the picture with those options; empty when it was written.
    QString encode(const QString &file, const QImage &image, const QStringList &options)
    {
        const QString source = file + QStringLiteral(".source.png");
        if (!image.save(source, "png"))
            return QStringLiteral("cannot write ") + source;
        const QString failed = runTool(QStringLiteral("avifenc"),
            QStringList { QStringLiteral("-s"), QStringLiteral("10") } + options
                + QStringList { source, file });
        QFile::remove(source);
        return failed;
    }

    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        ensureImageFormats();
        installDecodeMessageFilter();
    }

    // A known colour, whole and scaled, within a few levels of the source
    // after near-lossless encoding. libyuv's conversion is off by up to 15
    // levels for BT.709 and BT.2020 at limited range; those rows hold
    // libavif's own conversion to the same few levels.
    void keepsTheColourOfEachKind_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QRgb>("colour");
        const QRgb orange = qRgb(200, 120, 40);
        const auto kind = [](const char *yuv, const char *depth, const char *cicp, const char *range) {
            return QStringList { QStringLiteral("-y"), QLatin1String(yuv), QStringLiteral("-d"),
                QLatin1String(depth), QStringLiteral("--cicp"), QLatin1String(cicp), QStringLiteral("-r"),
                QLatin1String(range) };
        };
        QTest::newRow("4:2:0, 8-bit, BT.601, full range") << kind("420", "8", "1/13/6", "full") << orange;
        QTest::newRow("4:2:0, 8-bit, BT.601, limited range")
            << kind("420", "8", "1/13/6", "limited") << orange;
        QTest::newRow("4:2:0, 8-bit, BT.709, full range") << kind("420", "8", "1/13/1", "full") << orange;
        QTest::newRow("4:2:0, 8-bit, BT.709, limited range")
            << kind("420", "8", "1/13/1", "limited") << orange;
        QTest::newRow("4:2:0, 8-bit, BT.2020, limited range")
            << kind("420", "8", "9/16/9", "limited") << orange;
        QTest::newRow("4:2:2, 8-bit, BT.601, full range") << kind("422", "8", "1/13/6", "full") << orange;
        QTest::newRow("4:4:4, 8-bit, BT.601, full range") << kind("444", "8", "1/13/6", "full") << orange;
        QTest::newRow("4:2:0, 10-bit, BT.709, full range") << kind("420", "10", "1/13/1", "full") << orange;
        QTest::newRow("4:4:4, 12-bit, BT.601, limited range")
            << kind("444", "12", "1/13/6", "limited") << orange;
        QTest::newRow("4:0:0, 8-bit") << kind("400", "8", "1/13/6", "full") << qRgb(90, 90, 90);
    }

    void keepsTheColourOfEachKind()
    {
        QFETCH(QStringList, options);
        QFETCH(QRgb, colour);
        const QString file = path(QStringLiteral("colour-%1.avif").arg(QTest::currentDataTag()));
        const QString failed = encode(file, makeSolidImage(256, 192, colour),
            options
                + QStringList { QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"),
                    QStringLiteral("2") });
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        for (const QSize view : { QSize(), QSize(64, 64) }) {
            const LoadResult result = loadImage(file, view, 1.0, {});
            QCOMPARE(result.status, LoadStatus::Loaded);
            QCOMPARE(result.formatName, QStringLiteral("avif"));
            const QImage &picture = result.picture;
            QCOMPARE(picture.size(), view.isEmpty() ? QSize(256, 192) : QSize(64, 48));
            QVERIFY(!picture.hasAlphaChannel());
            const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
            QVERIFY2(within(centre, colour, 3),
                qPrintable(QStringLiteral("%1 shown as %2")
                               .arg(colour & 0xffffff, 6, 16)
                               .arg(centre & 0xffffff, 6, 16)));
        }
    }

    // Losslessly stored (RGB as it is, no matrix), whole and as a grid of
    // four pictures: every pixel as it was.
    void showsALosslessPictureExactly_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("one picture") << QStringList { QStringLiteral("-l") };
        QTest::newRow("a 2 x 2 grid")
            << QStringList { QStringLiteral("-l"), QStringLiteral("-g"), QStringLiteral("2x2") };
    }

    void showsALosslessPictureExactly()
    {
        QFETCH(QStringList, options);
        const QImage source = makeTestImage(320, 240, 8);
        const QString file = path(QStringLiteral("lossless-%1.avif").arg(QTest::currentDataTag()));
        const QString failed = encode(file, source, options);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        const LoadResult result = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info, (ImageInfo { 320, 240, QFileInfo(file).size() }));
        QCOMPARE(largestDifference(result.picture, source), 0);
    }

    // Red stored on the left; where libheif's converter shows it is where it
    // belongs, also for a turn and a mirror together (their order counts).
    void turnsMirrorsAndCropsAsTheFileSays_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QString>("red");
        const auto opts = [](std::initializer_list<const char *> words) {
            QStringList list;
            for (const char *word : words)
                list << QLatin1String(word);
            return list;
        };
        QTest::newRow("a quarter anticlockwise") << opts({ "--irot", "1" }) << QSize(300, 400) << "bottom";
        QTest::newRow("half a turn") << opts({ "--irot", "2" }) << QSize(400, 300) << "right";
        QTest::newRow("a quarter clockwise") << opts({ "--irot", "3" }) << QSize(300, 400) << "top";
        QTest::newRow("mirrored left to right") << opts({ "--imir", "1" }) << QSize(400, 300) << "right";
        QTest::newRow("turned, then mirrored top to bottom")
            << opts({ "--irot", "1", "--imir", "0" }) << QSize(300, 400) << "top";
        QTest::newRow("cropped to the middle, 4:2:0")
            << opts({ "-y", "420", "--crop", "100,50,200,200" }) << QSize(200, 200) << "left";
        QTest::newRow("cropped and turned")
            << opts({ "--crop", "100,50,200,240", "--irot", "3" }) << QSize(240, 200) << "top";
    }

    void turnsMirrorsAndCropsAsTheFileSays()
    {
        QFETCH(QStringList, options);
        QFETCH(QSize, decoded);
        QFETCH(QString, red);
        const QString file = path(QStringLiteral("turned-%1.avif").arg(QTest::currentDataTag()));
        const QString failed = encode(file, makeHalvesImage(400, 300), options);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));

        const LoadResult whole = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(whole.status, LoadStatus::Loaded);
        QCOMPARE(whole.info, (ImageInfo { 400, 300, QFileInfo(file).size() }));
        QCOMPARE(whole.picture.size(), decoded);
        QCOMPARE(redSide(whole.picture), red);
        const LoadResult preview = loadImage(file, QSize(96, 96), 1.0, {});
        QCOMPARE(preview.status, LoadStatus::Loaded);
        QCOMPARE(preview.picture.size(), decoded.scaled(96, 96, Qt::KeepAspectRatio));
        QCOMPARE(redSide(preview.picture), red);

        const QString converted = file + QStringLiteral(".png");
        const QString convertFailed = runTool(QStringLiteral("heif-convert"), { file, converted });
        if (!convertFailed.isEmpty())
            QFAIL(qPrintable(convertFailed));
        const QImage reference(converted);
        QCOMPARE(reference.size(), decoded);
        QCOMPARE(redSide(reference), red);
    }

    void keepsAlpha_data()
    {
        QTest::addColumn<bool>("premultiplied");
        QTest::newRow("straight alpha") << false;
        QTest::newRow("premultiplied alpha") << true;
    }

    void keepsAlpha()
    {
        QFETCH(bool, premultiplied);
        const QString file = path(QStringLiteral("alpha-%1.avif").arg(premultiplied));
        QStringList options { QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"),
            QStringLiteral("2") };
        if (premultiplied)
            options << QStringLiteral("-p");
        const QString failed = encode(file, makeClearLeftImage(), options);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        for (const QSize view : { QSize(), QSize(100, 100) }) {
            const LoadResult result = loadImage(file, view, 1.0, {});
            QCOMPARE(result.status, LoadStatus::Loaded);
            const QImage &picture = result.picture;
            QVERIFY(picture.hasAlphaChannel());
            QCOMPARE(picture.format(),
                premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
            const int w = picture.width();
            const int h = picture.height();
            QCOMPARE(qAlpha(picture.pixel(w / 10, h / 2)), 0);
            const QRgb opaque = picture.pixel(w * 9 / 10, h / 2);
            QCOMPARE(qAlpha(opaque), 255);
            QVERIFY(within(opaque, qRgb(0, 0, 255), 3));
        }
    }

    // A read-ahead decoding given up as its pixels begin, and one whose
    // progress says stop half-way: stopped, before the rest of the file is
    // read, and nothing said of it.
    void stopsWhenAsked_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("read-ahead told to stop") << true;
        QTest::newRow("the progress answers stop") << false;
    }

    void stopsWhenAsked()
    {
        QFETCH(bool, readAhead);
        const QString file = path(QStringLiteral("noise.avif"));
        if (!QFileInfo::exists(file)) {
            const QString failed = encode(file, makeTestImage(1600, 1200, 4),
                { QStringLiteral("--min"), QStringLiteral("4"), QStringLiteral("--max"),
                    QStringLiteral("8") });
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
        }
        // Read in several steps.
        QVERIFY(QFileInfo(file).size() > 1024 * 1024);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        std::atomic<bool> stop { false };
        DecodeControl control = stoppedAtStart(stop);
        std::atomic<qint32> progress { 0 };
        control.progress = &progress;
        LoadResult result;
        if (readAhead) {
            result = loadImage(file, QSize(), 1.0, {}, &control);
            QVERIFY(progress.load() < 50);
        } else {
            result = loadImage(file, QSize(), 1.0, &stopAtHalf);
        }
        QCOMPARE(result.status, LoadStatus::Stopped);

        ProgressRecorder recorder;
        const LoadResult again = loadImage(file, QSize(400, 300), 1.0, recorder.callback());
        QCOMPARE(again.status, LoadStatus::Loaded);
        QCOMPARE(again.picture.size(), QSize(400, 300));
        QVERIFY(recorder.endedAtHundred());
    }

    // A stored size within kMaxPixels whose picture alone would need more
    // than the decode budget is refused before libavif allocates it (libavif
    // would scale the small stream up to the stored size).
    void refusesAPictureLargerThanTheBudget()
    {
        const QString good = path(QStringLiteral("small.avif"));
        const QString failed = encode(good, makeTestImage(64, 48, 2), {});
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        QByteArray bytes = readFile(good);
        QVERIFY(setIspe(bytes, 16000, 16000));
        const QString file = path(QStringLiteral("claims-256-megapixels.avif"));
        QVERIFY(writeFile(file, bytes));
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        QCOMPARE(result.status, LoadStatus::TooLargeToDecode);
        QCOMPARE(result.info, (ImageInfo { 16000, 16000, bytes.size() }));
    }
};

VORNET_TEST(AvifReaderTest)
#include "tst_avif.moc"
