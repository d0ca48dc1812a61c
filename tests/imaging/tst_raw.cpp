// SPDX-License-Identifier: MIT
#include "common/FormatFixtures.h"
#include "common/HostileFiles.h"
#include "common/ImageFixtures.h"
#include "common/ProgressRecorder.h"
#include "common/StopAtStart.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeBudget.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"
#include "imaging/JpegMarkers.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

std::atomic<qint32> gStopFrom { -1 };

bool stopFrom(qint32 percent)
{
    return gStopFrom < 0 || percent < gStopFrom;
}

JpegLayout layoutOf(QByteArray jpeg)
{
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    return walkJpegMarkers(buffer);
}

} // namespace

class RawReaderTest : public QObject
{
    Q_OBJECT

    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

    // Shared by all tests and not emptied between them, so each data row brings a file name of its
    // own.
    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        ensureImageFormats();
    }

    // The preview is 400 by 300. In a view of 191 by 188 the width limits it: 191/400 is 0.4775,
    // and 300 times that gives 143. After a quarter turn it is 300 by 400 and the height limits
    // it: 188/400 is 0.47, which makes it 141 wide. The red half lies on the left as stored, so
    // the side it ends up on tells which way the picture was turned.
    void showsTheEmbeddedPreview_data()
    {
        QTest::addColumn<bool>("bitmap");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QString>("red");
        QTest::newRow("jpeg") << false << 1 << "photo.dng"
                              << "dng" << QSize(191, 143) << "left";
        QTest::newRow("jpeg, upside down") << false << 3 << "down.dng"
                                           << "dng" << QSize(191, 143) << "right";
        QTest::newRow("jpeg, a quarter clockwise") << false << 6 << "right.dng"
                                                   << "dng" << QSize(141, 188) << "top";
        QTest::newRow("jpeg, a quarter anticlockwise") << false << 8 << "left.dng"
                                                       << "dng" << QSize(141, 188) << "bottom";
        // The format name is expected in small letters even when the suffix is not.
        QTest::newRow("jpeg, suffix in capitals") << false << 1 << "PHOTO.NEF"
                                                  << "nef" << QSize(191, 143) << "left";
        QTest::newRow("bitmap") << true << 1 << "bitmap.dng"
                                << "dng" << QSize(191, 143) << "left";
        QTest::newRow("bitmap, a quarter clockwise") << true << 6 << "bitmap-right.dng"
                                                     << "dng" << QSize(141, 188) << "top";
    }

    void showsTheEmbeddedPreview()
    {
        QFETCH(bool, bitmap);
        QFETCH(int, orientation);
        QFETCH(QString, fileName);
        QFETCH(QString, format);
        QFETCH(QSize, shown);
        QFETCH(QString, red);

        DngParts parts;
        const QImage preview = makeHalvesImage(400, 300);
        if (bitmap)
            parts.bitmapPreview = preview;
        else
            parts.jpegPreview = jpegBytes(preview);
        parts.orientation = quint16(orientation);
        const QString file = path(fileName);
        QVERIFY(writeFile(file, makeDng(parts)));

        ProgressRecorder progress;
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, progress.callback());
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.formatName, format);
        QCOMPARE(result.info, (ImageInfo { 24, 24, QFileInfo(file).size() }));
        QCOMPARE(result.picture.size(), shown);
        QCOMPARE(redSide(result.picture), red);
        QVERIFY(progress.endedAtHundred());
    }

    // LibRaw's own tools: simple_dcraw -e writes the embedded JPEG,
    // raw-identify tells the image size.
    void agreesWithLibRawsTools()
    {
        DngParts parts;
        parts.rawSize = QSize(40, 30);
        parts.jpegPreview = jpegBytes(makeTestImage(320, 240, 4));
        const QString file = path("tools.dng");
        QVERIFY(writeFile(file, makeDng(parts)));

        const QString failed = runTool(QStringLiteral("simple_dcraw"), { QStringLiteral("-e"), file });
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        QImageReader extracted(file + QStringLiteral(".thumb.jpg"));
        extracted.setAutoTransform(false);
        const QImage expected = extracted.read();
        QVERIFY(!expected.isNull());

        QProcess identify;
        identify.start(QStringLiteral("raw-identify"), { QStringLiteral("-v"), file });
        QVERIFY(identify.waitForFinished(60000));
        const QRegularExpressionMatch size
            = QRegularExpression(QStringLiteral("Image size:\\s+(\\d+) x (\\d+)"))
                  .match(QString::fromLocal8Bit(identify.readAll()));
        QVERIFY(size.hasMatch());

        const LoadResult result = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info.width, size.captured(1).toInt());
        QCOMPARE(result.info.height, size.captured(2).toInt());
        QCOMPARE(result.info, (ImageInfo { 40, 30, QFileInfo(file).size() }));
        QCOMPARE(largestDifference(result.picture, expected), 0);
    }

    // A medium-format sensor of 102 megapixels would need more than the
    // decode budget as a picture of its own; only its preview is decoded.
    void largeSensorIsShownByItsPreview()
    {
        DngParts parts;
        parts.jpegPreview = jpegBytes(makeTestImage(400, 300, 9));
        parts.rawSize = QSize(11648, 8736);
        parts.rawData = false;
        const QString file = path("gfx.dng");
        QVERIFY(writeFile(file, makeDng(parts)));

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info.width, 11648);
        QCOMPARE(result.info.height, 8736);
        QCOMPARE(result.picture.size(), QSize(191, 143));
    }

    // The info column shows how far reading got. A broken preview leaves the raw size of 24 by 24
    // known, an oversized claim is still reported with its numbers, and a file that is no raw
    // image at all gives 0 by 0.
    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<LoadStatus>("status");
        QTest::addColumn<QSize>("info");
        QTest::newRow("cut in the preview") << "cut"
                                            << "cut.dng" << LoadStatus::Damaged << QSize(24, 24);
        QTest::newRow("preview that is no JPEG") << "zeros"
                                                 << "zeros.dng" << LoadStatus::Damaged << QSize(24, 24);
        QTest::newRow("raw image of 400 megapixels claimed")
            << "bomb"
            << "bomb.dng" << LoadStatus::TooLarge << QSize(20000, 20000);
        QTest::newRow("a TIFF file named nef") << "tiff"
                                               << "tiff.nef" << LoadStatus::Damaged << QSize(0, 0);
        QTest::newRow("a JPEG file named cr2") << "jpeg"
                                               << "jpeg.cr2" << LoadStatus::Damaged << QSize(0, 0);
        QTest::newRow("noise named arw") << "noise"
                                         << "noise.arw" << LoadStatus::Damaged << QSize(0, 0);
    }

    void refusesDamagedFiles()
    {
        QFETCH(QString, damage);
        QFETCH(QString, fileName);
        QFETCH(LoadStatus, status);
        QFETCH(QSize, info);

        DngParts parts;
        parts.jpegPreview = jpegBytes(makeTestImage(400, 300, 8));
        QByteArray bytes;
        if (damage == "cut") {
            bytes = makeDng(parts);
            const qsizetype previewAt = bytes.indexOf(parts.jpegPreview);
            QVERIFY(previewAt > 0);
            bytes.truncate(previewAt + parts.jpegPreview.size() / 2);
        } else if (damage == "zeros") {
            bytes = makeDng(parts);
            const qsizetype previewAt = bytes.indexOf(parts.jpegPreview);
            QVERIFY(previewAt > 0);
            bytes.replace(previewAt, parts.jpegPreview.size(), QByteArray(parts.jpegPreview.size(), '\0'));
        } else if (damage == "bomb") {
            parts.rawSize = QSize(20000, 20000);
            parts.rawData = false;
            bytes = makeDng(parts);
        } else if (damage == "tiff") {
            QVERIFY(writeImage(path("plain.tif"), makeTestImage(64, 48, 2), "tiff"));
            bytes = readFile(path("plain.tif"));
        } else if (damage == "jpeg") {
            bytes = parts.jpegPreview;
        } else {
            bytes = randomBytes(20000, 11);
        }
        const QString file = path(fileName);
        QVERIFY(writeFile(file, bytes));

        ProgressRecorder progress;
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, progress.callback());
        QCOMPARE(result.status, status);
        QCOMPARE(result.formatName, QFileInfo(fileName).suffix());
        QCOMPARE(result.info, (ImageInfo { info.width(), info.height(), bytes.size() }));
        QVERIFY(progress.endedAtHundred());
    }

    // The preview a camera RAW file embeds goes through the same door as a
    // .jpg file: refused before a pixel is decoded for what would refuse the
    // file, nothing claimed, the progress closed.
    void hostilePreviewsAreRefusedAsJpegFilesAre_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("nikon");
        QTest::addColumn<LoadStatus>("status");
        QTest::newRow("500 scans") << "scans 500" << false << LoadStatus::Loaded;
        QTest::newRow("501 scans") << "scans 501" << false << LoadStatus::TooManyScans;
        QTest::newRow("5000 scans") << "scans 5000" << false << LoadStatus::TooManyScans;
        QTest::newRow("5000 scans, NEF") << "scans 5000" << true << LoadStatus::TooManyScans;
        QTest::newRow("coefficients of 16384 x 16384")
            << "coefficients" << false << LoadStatus::TooLargeToDecode;
        QTest::newRow("coefficients of 16384 x 16384, NEF")
            << "coefficients" << true << LoadStatus::TooLargeToDecode;
    }

    void hostilePreviewsAreRefusedAsJpegFilesAre()
    {
        QFETCH(QString, kind);
        QFETCH(bool, nikon);
        QFETCH(LoadStatus, status);
        const QByteArray preview = kind == "coefficients"
            ? hostile::coefficientBomb()
            : withScansRepeated(
                hostile::progressiveJpeg(makeSmoothImage(64, 48)), kind.section(' ', 1).toInt());
        QVERIFY(!preview.isEmpty());
        const QString name = nikon ? QStringLiteral("hostile.nef") : QStringLiteral("hostile.dng");
        const QString file = path(name);
        QVERIFY(writeFile(file, hostile::rawWithPreview(preview, nikon)));

        ProgressRecorder progress;
        DecodeBudget::shared().resetPeak();
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, progress.callback());
        QCOMPARE(result.status, status);
        QCOMPARE(result.formatName, QFileInfo(name).suffix());
        QCOMPARE(result.info, (ImageInfo { 24, 24, QFileInfo(file).size() }));
        if (status == LoadStatus::Loaded) {
            QCOMPARE(result.picture.size(), QSize(191, 143));
        } else {
            QVERIFY(result.picture.isNull());
            QCOMPARE(DecodeBudget::shared().peakBytes(), 0);
        }
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
        QVERIFY(progress.endedAtHundred());
    }

    // What decoding the preview holds is claimed before it begins, as for a
    // .jpg file: its coefficients and its output at libjpeg's scale, not the
    // preview's whole size in pixels.
    void previewClaimsWhatItsDecodingHolds()
    {
        const QByteArray preview = hostile::progressiveJpeg(makeSmoothImage(2400, 1600));
        QVERIFY(!preview.isEmpty());
        DngParts parts;
        parts.jpegPreview = preview;
        const QString file = path("claimed.dng");
        QVERIFY(writeFile(file, makeDng(parts)));

        DecodeBudget::shared().resetPeak();
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0);
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.picture.size(), QSize(191, 127));
        const JpegLayout layout = layoutOf(preview);
        QVERIFY(layout.progressive && layout.coefficientBytes > 0);
        QCOMPARE(
            DecodeBudget::shared().peakBytes(), decodeCost(QSize(2400, 1600), QSize(191, 127), true, layout));
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
    }

    // The preview is read through the device that sees the stop flags, while
    // it decodes: asked to stop by the progress callback part-way, or by
    // read-ahead's owner as it begins, the decoding ends Stopped.
    void previewDecodingStopsWhenAsked_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("the progress callback") << false;
        QTest::newRow("read-ahead's stop flag") << true;
    }

    void previewDecodingStopsWhenAsked()
    {
        QFETCH(bool, readAhead);
        DngParts parts;
        parts.jpegPreview = hostile::progressiveJpeg(makeTestImage(1600, 1200, 4));
        QVERIFY(parts.jpegPreview.size() > 500000);
        const QString file = path("stopped.dng");
        QVERIFY(writeFile(file, makeDng(parts)));

        LoadResult result;
        if (readAhead) {
            std::atomic<bool> stop { false };
            const DecodeControl control = stoppedAtStart(stop);
            result = loadImage(file, QSize(191, 188), 1.0, {}, &control);
        } else {
            gStopFrom = 50;
            result = loadImage(file, QSize(191, 188), 1.0, stopFrom);
            gStopFrom = -1;
        }
        QCOMPARE(result.status, LoadStatus::Stopped);
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
    }

    // LibRaw reads a JPEG preview's first two bytes as its start-of-image
    // marker whatever they hold (some cameras spoil them), and so does the
    // door.
    void previewWithSpoiledMarkerShows()
    {
        DngParts parts;
        parts.jpegPreview = jpegBytes(makeHalvesImage(400, 300));
        QByteArray bytes = makeDng(parts);
        const qsizetype at = bytes.indexOf(parts.jpegPreview);
        QVERIFY(at > 0);
        bytes[at] = 0;
        bytes[at + 1] = 0;
        const QString file = path("spoiled.dng");
        QVERIFY(writeFile(file, bytes));

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0);
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.picture.size(), QSize(191, 143));
        QCOMPARE(redSide(result.picture), QStringLiteral("left"));
    }
};

VORNET_TEST(RawReaderTest)
#include "tst_raw.moc"
