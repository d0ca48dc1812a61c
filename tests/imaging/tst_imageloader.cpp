// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/ImageFixtures.h"
#include "common/PcxWriter.h"
#include "common/TestRegistry.h"

#include "files/SystemError.h"
#include "imaging/DecodeBudget.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// Runs loadImage over pictures that are whole, cut, mislabelled, oversized or not there at all,
// and checks status, info, picture, error text and progress reports; fitRect is checked on its own
// with plain numbers. Progress goes through a plain callback function, which leaves its reports in
// these file-wide variables. A test registers the callback before it loads and reads the reports
// afterwards, and cleanup() resets all of it between rows. Tests of memory use read the shared
// DecodeBudget, which has to be back at zero after a load. Fixtures live in one temporary folder,
// and costly ones are written once and reused.
std::vector<qint32> gReports;
// The callback answers false from this percentage on; -1 never.
qint32 gStopFrom = -1;

// Answering false asks the loader to stop. With gStopFrom at 30 the answer to 29 is true, to 30
// and above false. The report that is refused is recorded too, which reportsProgress() relies on
// when it counts.
bool recordProgress(qint32 percent)
{
    gReports.push_back(percent);
    return gStopFrom < 0 || percent < gStopFrom;
}

// Averages each channel over the whole picture, so that a source and its scaled copy can be
// compared although their sizes differ.
QRgb meanColour(const QImage &image)
{
    // One pixel layout for every source, palette pictures such as GIF included.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // 64 bits, because an int would overflow after about 8.4 million pixels of value 255.
    qint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    }
    // At least 1, so that a null image gives black instead of a division by zero. The width is
    // widened before multiplying, so the product cannot overflow an int.
    const qint64 count = qMax<qint64>(1, qint64(rgb.width()) * rgb.height());
    return qRgb(int(red / count), int(green / count), int(blue / count));
}

// Each channel has to pass by itself and the limit is inclusive: with a tolerance of 6, 100 and
// 106 are close, 100 and 107 are not. Alpha is ignored.
bool coloursClose(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Detail everywhere, so that the encoded file is big and a scaled decode
// differs visibly from a cropped one.
QImage makeLargePhoto(int width, int height)
{
    QImage image = makeSmoothImage(width, height);
    QPainter painter(&image);
    painter.setPen(QColor(250, 250, 250));
    // Lines every 7 pixels across and every 11 down put edges all over the picture.
    for (int x = 0; x < width; x += 7)
        painter.drawLine(x, 0, x, height);
    for (int y = 0; y < height; y += 11)
        painter.drawLine(0, y, width, y);
    return image;
}

} // namespace

class ImageLoaderTest : public QObject
{
    Q_OBJECT

private:
    // Only joins the names and does not look at the disk, so it also serves for files that must
    // not exist.
    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

    // 800 x 600 with noise: a few hundred kilobytes, so that progress moves
    // through many steps.
    QString noisyJpeg(bool progressive)
    {
        const QString file = path(progressive ? "noisy-progressive.jpg" : "noisy.jpg");
        // Written on first use. The two kinds have different names, so neither is taken for the
        // other.
        if (!QFileInfo::exists(file))
            writeImage(file, makeTestImage(800, 600, 7), "jpg", progressive);
        return file;
    }

    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        ensureImageFormats();
    }

    void cleanup()
    {
        gReports.clear();
        gStopFrom = -1;
    }

    void decodesEachFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fileName");
        // The largest difference allowed in a channel's mean: 1 for lossless formats, for
        // rounding; more for JPEG, which is lossy, and most for GIF with its palette of at most
        // 256 colours.
        QTest::addColumn<int>("tolerance");
        QTest::newRow("jpg") << "jpg"
                             << "picture.jpg" << 6;
        QTest::newRow("png") << "png"
                             << "picture.png" << 1;
        QTest::newRow("bmp") << "bmp"
                             << "picture.bmp" << 1;
        QTest::newRow("gif") << "gif"
                             << "picture.gif" << 12;
        QTest::newRow("tif") << "tif"
                             << "picture.tif" << 1;
        QTest::newRow("pcx") << "pcx"
                             << "picture.pcx" << 1;
        // In this row and the next the suffix lies; the expected format is that of the contents.
        QTest::newRow("jpg named png") << "jpg"
                                       << "really-a-jpeg.png" << 6;
        QTest::newRow("png named jpg") << "png"
                                       << "really-a-png.jpg" << 1;
    }

    void decodesEachFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, fileName);
        QFETCH(int, tolerance);

        const QImage source = makeTestImage(320, 200, 3);
        const QString file = path(fileName);
        if (format == "pcx") {
            QVERIFY2(QImageReader::supportedImageFormats().contains("pcx"),
                "our PCX plugin is not registered: the build left it out");
            PcxWriteOptions options;
            options.planes = 3;
            QVERIFY(writeFile(file, encodePcx(source, options)));
        } else {
            QVERIFY(writePicture(file, source, format.toLatin1().constData()));
        }

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.formatName, format);
        QCOMPARE(result.info, (ImageInfo { 320, 200, QFileInfo(file).size() }));
        QCOMPARE(result.picture.size(), QSize(191, 119));
        const QRgb expected = meanColour(source);
        const QRgb got = meanColour(result.picture);
        QVERIFY2(coloursClose(got, expected, tolerance),
            qPrintable(QString("mean %1, expected %2").arg(got, 0, 16).arg(expected, 0, 16)));
    }

    void decodesLargeJpegAtTargetSize_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("baseline") << false << 1.0 << QSize(191, 127);
        QTest::newRow("progressive") << true << 1.0 << QSize(191, 127);
        // The fit is rounded in the view's units and then multiplied: 4000 * 191 / 6000 gives 127,
        // times 2 is 254. Fitting straight to 382 pixels would give 254.67 and so 255.
        QTest::newRow("baseline, ratio 2") << false << 2.0 << QSize(382, 254);
    }

    void decodesLargeJpegAtTargetSize()
    {
        QFETCH(bool, progressive);
        QFETCH(qreal, ratio);
        QFETCH(QSize, expected);

        const QString file = path(progressive ? "large-progressive.jpg" : "large.jpg");
        if (!QFileInfo::exists(file))
            QVERIFY(writeImage(file, makeLargePhoto(6000, 4000), "jpg", progressive));

        const LoadResult result = loadImage(file, QSize(191, 188), ratio, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info.width, 6000);
        QCOMPARE(result.info.height, 4000);
        QCOMPARE(result.picture.size(), expected);
    }

    void turnsByExifOrientation()
    {
        // Stored 300 x 200: red on the left, blue on the right. Orientation 6
        // turns it 90 degrees clockwise, so the red half ends up on top.
        QImage stored(300, 200, QImage::Format_RGB32);
        stored.fill(qRgb(0, 0, 255));
        QPainter(&stored).fillRect(0, 0, 150, 200, qRgb(255, 0, 0));
        const QString plain = path("stored.jpg");
        QVERIFY(writeImage(plain, stored, "jpg"));
        const QByteArray turned = withExifOrientation(readFile(plain), 6);
        QVERIFY(!turned.isEmpty());
        const QString file = path("turned.jpg");
        QVERIFY(writeFile(file, turned));

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info, (ImageInfo { 300, 200, qint64(turned.size()) }));
        QCOMPARE(result.picture.size(), QSize(125, 188));
        QVERIFY(coloursClose(result.picture.pixel(62, 20), qRgb(255, 0, 0), 40));
        QVERIFY(coloursClose(result.picture.pixel(62, 168), qRgb(0, 0, 255), 40));
    }

    void reportsProgress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("report");
        // The first percentage the callback refuses; -1 lets the load run to its end.
        QTest::addColumn<qint32>("stopFrom");
        QTest::addColumn<LoadStatus>("status");
        QTest::newRow("complete") << "whole" << true << -1 << LoadStatus::Loaded;
        QTest::newRow("complete progressive") << "progressive" << true << -1 << LoadStatus::Loaded;
        QTest::newRow("truncated") << "truncated" << true << -1 << LoadStatus::Damaged;
        QTest::newRow("not a picture") << "garbage" << true << -1 << LoadStatus::Damaged;
        // Every percentage is refused, so the first report already stops the load.
        QTest::newRow("stopped at once") << "whole" << true << 0 << LoadStatus::Stopped;
        QTest::newRow("stopped midway") << "whole" << true << 30 << LoadStatus::Stopped;
        QTest::newRow("stopped midway, progressive") << "progressive" << true << 50 << LoadStatus::Stopped;
        // The callback is registered here as well, so the row shows that the load's last argument
        // alone keeps it silent.
        QTest::newRow("not asked to report") << "whole" << false << -1 << LoadStatus::Loaded;
    }

    void reportsProgress()
    {
        QFETCH(QString, kind);
        QFETCH(bool, report);
        QFETCH(qint32, stopFrom);
        QFETCH(LoadStatus, status);

        QString file;
        if (kind == "whole" || kind == "progressive") {
            file = noisyJpeg(kind == "progressive");
        } else if (kind == "truncated") {
            const QByteArray whole = readFile(noisyJpeg(false));
            file = path("noisy-truncated.jpg");
            QVERIFY(writeFile(file, whole.left(whole.size() / 2)));
        } else {
            file = path("garbage.jpg");
            QVERIFY(writeFile(file, QByteArray(5000, 'x')));
        }

        gStopFrom = stopFrom;
        const LoadResult result = loadImage(
            file, QSize(191, 188), 1.0, report ? ProgressCallback(recordProgress) : ProgressCallback());
        QCOMPARE(result.status, status);

        if (!report) {
            QVERIFY(gReports.empty());
            return;
        }
        QVERIFY(!gReports.empty());
        QVERIFY(gReports.front() >= 0);
        for (size_t i = 1; i < gReports.size(); ++i)
            QVERIFY2(gReports[i] >= gReports[i - 1], qPrintable(QString("report %1 went back").arg(i)));
        QCOMPARE(gReports.back(), 100);
        QCOMPARE(int(std::count(gReports.begin(), gReports.end(), 100)), 1);
        if (stopFrom >= 0) {
            // Nothing but the closing report after the answer to stop.
            const auto firstRefused
                = std::find_if(gReports.begin(), gReports.end(), [=](qint32 p) { return p >= stopFrom; });
            QVERIFY(firstRefused != gReports.end());
            QCOMPARE(int(std::distance(firstRefused, gReports.end())), 2);
        } else if (kind != "garbage") {
            // Real progress, not a jump from start to end.
            QVERIFY2(gReports.size() > 10, qPrintable(QString("%1 reports").arg(gReports.size())));
        }
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<LoadStatus>("status");
        QTest::addColumn<QSize>("headerSize");
        // A damaged file may still give the part that could be decoded, so the status alone does
        // not tell whether there is a picture.
        QTest::addColumn<bool>("hasPicture");
        QTest::addColumn<QString>("formatName");
        QTest::newRow("truncated jpg")
            << "truncated"
            << "cut.jpg" << LoadStatus::Damaged << QSize(640, 480) << true << "jpg";
        QTest::newRow("truncated progressive jpg")
            << "truncated progressive"
            << "cutp.jpg" << LoadStatus::Damaged << QSize(640, 480) << true << "jpg";
        QTest::newRow("truncated png")
            << "truncated"
            << "cut.png" << LoadStatus::Damaged << QSize(640, 480) << true << "png";
        QTest::newRow("truncated gif")
            << "truncated"
            << "cut.gif" << LoadStatus::Damaged << QSize(640, 480) << true << "gif";
        QTest::newRow("truncated bmp")
            << "truncated"
            << "cut.bmp" << LoadStatus::Damaged << QSize(640, 480) << true << "bmp";
        // A TIFF's directory, which holds the size, may stand behind the pixels. With the end cut
        // off, this row expects neither a size nor a picture.
        QTest::newRow("truncated tif") << "truncated"
                                       << "cut.tif" << LoadStatus::Damaged << QSize(0, 0) << false << "tif";
        QTest::newRow("zero bytes") << "empty"
                                    << "empty.jpg" << LoadStatus::Damaged << QSize(0, 0) << false << "jpg";
        // The contents name no format, so the name comes from the suffix.
        QTest::newRow("garbage named jpg")
            << "garbage"
            << "garbage.jpg" << LoadStatus::Damaged << QSize(0, 0) << false << "jpg";
        // The suffix is brought to one spelling: "JPEG" is reported as "jpg".
        QTest::newRow("jpeg suffix") << "garbage"
                                     << "garbage.JPEG" << LoadStatus::Damaged << QSize(0, 0) << false
                                     << "jpg";
        QTest::newRow("huge progressive jpg")
            << "huge jpg"
            << "huge.jpg" << LoadStatus::TooLarge << QSize(60000, 60000) << false << "jpg";
        // Even for a refused file the contents win over the suffix, so "pcx" is expected.
        QTest::newRow("huge pcx named jpg")
            << "huge pcx"
            << "huge-pcx.jpg" << LoadStatus::TooLarge << QSize(60000, 60000) << false << "pcx";
        // Opening a FIFO for reading normally blocks until somebody writes to it; nobody does
        // here, so a loader that simply opened it would hang.
        QTest::newRow("fifo") << "fifo"
                              << "pipe.jpg" << LoadStatus::Unreadable << QSize(0, 0) << false << "jpg";
    }

    void refusesBadFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(LoadStatus, status);
        QFETCH(QSize, headerSize);
        QFETCH(bool, hasPicture);
        QFETCH(QString, formatName);

        const QString file = path(fileName);
        const QString format = QFileInfo(fileName).suffix();
        const QImage source = makeTestImage(640, 480, 5);
        if (kind.startsWith("truncated")) {
            const QString whole = path("whole-" + fileName);
            QVERIFY(writePicture(whole, source, format.toLatin1().constData(), kind.endsWith("progressive")));
            const QByteArray bytes = readFile(whole);
            QVERIFY(writeFile(file, bytes.left(bytes.size() * 6 / 10)));
        } else if (kind == "empty") {
            QVERIFY(writeFile(file, {}));
        } else if (kind == "garbage") {
            QVERIFY(writeFile(file, QByteArray("this is no picture, only words.\n").repeated(40)));
        } else if (kind == "huge jpg") {
            const QString small = path("small-progressive.jpg");
            QVERIFY(writeImage(small, makeSmoothImage(64, 48), "jpg", true));
            QByteArray bytes = readFile(small);
            QVERIFY(setJpegFrameSize(bytes, 60000, 60000));
            QVERIFY(writeFile(file, bytes));
        } else if (kind == "huge pcx") {
            QVERIFY2(QImageReader::supportedImageFormats().contains("pcx"),
                "our PCX plugin is not registered: the build left it out");
            QVERIFY(writeFile(file, pcxHeader(8, 3, 60000, 60000, 60000) + QByteArray(4096, char(0xc1))));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, recordProgress);
        QCOMPARE(result.status, status);
        QCOMPARE(result.info.width, headerSize.width());
        QCOMPARE(result.info.height, headerSize.height());
        QCOMPARE(result.info.fileSize, QFileInfo(file).size());
        QCOMPARE(!result.picture.isNull(), hasPicture);
        if (hasPicture)
            QVERIFY(result.picture.width() <= 191 && result.picture.height() <= 188);
        QCOMPARE(result.formatName, formatName);
        // Only a file that could not be read has a system's reason.
        QCOMPARE(result.errorText.isEmpty(), status != LoadStatus::Unreadable);
        if (!gReports.empty())
            QCOMPARE(gReports.back(), 100);
    }

    // Refused before decoding, so quickly: nothing decoded, no memory
    // claimed.
    void refusesHostileJpegs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<LoadStatus>("status");
        QTest::addColumn<QSize>("headerSize");
        QTest::newRow("500 scans") << "scans 500" << LoadStatus::Loaded << QSize(64, 48);
        QTest::newRow("501 scans") << "scans 501" << LoadStatus::TooManyScans << QSize(64, 48);
        QTest::newRow("5000 scans") << "scans 5000" << LoadStatus::TooManyScans << QSize(64, 48);
        QTest::newRow("thumbnail of 600 scans in EXIF") << "thumbnail" << LoadStatus::Loaded << QSize(64, 48);
        QTest::newRow("coefficients of 16384 x 16384")
            << "coefficients" << LoadStatus::TooLargeToDecode << QSize(16384, 16384);
        // Coefficients 217 MB (4:2:0) and the output at full size 289 MB:
        // over the budget of 384 MiB (402.7 MB) only with both.
        QTest::newRow("coefficients and output together")
            << "both" << LoadStatus::TooLargeToDecode << QSize(8500, 8500);
    }
    void refusesHostileJpegs()
    {
        QFETCH(QString, kind);
        QFETCH(LoadStatus, status);
        QFETCH(QSize, headerSize);
        const QString scratch = path("scratch.jpg");
        QByteArray bytes;
        QSize view(191, 188);
        if (kind.startsWith("scans")) {
            bytes = progressiveScanBomb(scratch, kind.section(' ', 1).toInt());
            QCOMPARE(jpegScanCount(bytes), kind.section(' ', 1).toInt());
        } else if (kind == "thumbnail") {
            const QByteArray thumbnail = progressiveScanBomb(scratch, 600);
            QVERIFY(!thumbnail.isEmpty());
            QVERIFY(writeImage(scratch, makeSmoothImage(64, 48), "jpg", true));
            const QByteArray main = readFile(scratch);
            const QByteArray payload = QByteArray("Exif\0\0", 6) + thumbnail.left(65000);
            const quint16 length = quint16(payload.size() + 2);
            const char head[] = { char(0xff), char(0xe1), char(length >> 8), char(length & 0xff) };
            bytes = main.left(2) + QByteArray(head, sizeof head) + payload + main.mid(2);
        } else if (kind == "coefficients") {
            bytes = progressiveCoefficientBomb(scratch);
        } else {
            QVERIFY(writeImage(scratch, makeSmoothImage(64, 48), "jpg", kind == "both"));
            bytes = readFile(scratch);
            QVERIFY(setJpegFrameSize(bytes, quint16(headerSize.width()), quint16(headerSize.height())));
            // Decoded at its own size.
            if (kind == "both")
                view = QSize();
        }
        QVERIFY(!bytes.isEmpty());
        const QString file = path("hostile.jpg");
        QVERIFY(writeFile(file, bytes));

        DecodeBudget::shared().resetPeak();
        const LoadResult result = loadImage(file, view, 1.0, recordProgress);
        QCOMPARE(result.status, status);
        QCOMPARE(result.formatName, QStringLiteral("jpg"));
        QCOMPARE(result.info, (ImageInfo { headerSize.width(), headerSize.height(), bytes.size() }));
        QVERIFY(result.errorText.isEmpty());
        if (status == LoadStatus::TooManyScans || status == LoadStatus::TooLargeToDecode) {
            QVERIFY(result.picture.isNull());
            QCOMPARE(gReports.back(), 100);
            QCOMPARE(DecodeBudget::shared().peakBytes(), 0);
        }
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
    }

    // The selected picture takes the room read-ahead holds: read-ahead is
    // asked to stop, and the selected picture waits for it, never fails.
    void selectedPictureTakesTheRoomOfReadAhead()
    {
        const QString file = path("selected-progressive.jpg");
        QVERIFY(writeImage(file, makeLargePhoto(3000, 2000), "jpg", true));
        DecodeBudget &budget = DecodeBudget::shared();
        QCOMPARE(budget.bytesInUse(), 0);

        // Read-ahead holding nearly all of it, on a worker that stops when
        // asked to (or when the test gives up).
        std::atomic<int> holding { -1 };
        std::atomic<bool> gaveWay { false };
        std::atomic<bool> giveUp { false };
        std::jthread readAhead([&] {
            DecodeBudget::Grant grant = budget.claimForReadAhead(budget.totalBytes() - 1024, {});
            holding = grant.isValid() ? 1 : 0;
            while (grant.isValid() && !grant.cancelFlag()->load() && !giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gaveWay = grant.isValid() && grant.cancelFlag()->load();
        });
        const auto stopWorker = qScopeGuard([&] { giveUp = true; });
        QVERIFY(QTest::qWaitFor([&] { return holding >= 0; }, 5000));
        QCOMPARE(holding.load(), 1);
        budget.resetPeak();

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        giveUp = true;
        readAhead.join();
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info.width, 3000);
        QCOMPARE(result.picture.size(), QSize(191, 127));
        QVERIFY(gaveWay);
        // 18 MB of coefficients (4:2:0) and 1500 x 1000 of output at 1/2.
        QVERIFY(budget.peakBytes() <= budget.totalBytes());
        QCOMPARE(budget.bytesInUse(), 0);
    }

    // A file the system would not let us open says why, in the system's
    // words; nothing is decoded and no progress reported.
    void unreadableFilesSayWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        // Copying one fails with the same reason.
        QTest::newRow("fifo") << "fifo" << EINVAL;
        QTest::newRow("loop of links") << "loop" << ELOOP;
        QTest::newRow("name too long") << "long" << ENAMETOOLONG;
    }
    void unreadableFilesSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QString file = path(kind + "-x.jpg");
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == "loop")
            QVERIFY(QFile::link(file, file));
        else
            file = path(QString(256, QLatin1Char('x')) + ".jpg");
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, recordProgress);
        QCOMPARE(result.status, LoadStatus::Unreadable);
        QCOMPARE(result.errorText, vornet::files::systemErrorText(error));
        QCOMPARE(result.formatName, QStringLiteral("jpg"));
        QVERIFY(result.picture.isNull());
        QVERIFY(gReports.empty());
    }

    // All of these count as no file at all, which is kept apart from a file that is there but
    // cannot be read: no error text, no progress.
    void namesNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty name") << QString();
        QTest::newRow("missing file") << "missing.jpg";
        QTest::newRow("folder") << "folder.jpg";
        QTest::newRow("dangling link") << "dangling.jpg";
        // A path that goes through a plain file as if it were a folder.
        QTest::newRow("below a file") << "plain.jpg/x.jpg";
    }

    void namesNoFile()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(mDir.path()).mkpath("folder.jpg"));
        QVERIFY(QFileInfo(path("dangling.jpg")).isSymLink()
            || QFile::link(path("nowhere.jpg"), path("dangling.jpg")));
        QVERIFY(writeFile(path("plain.jpg"), "not a folder"));
        const LoadResult result
            = loadImage(name.isEmpty() ? name : path(name), QSize(191, 188), 1.0, recordProgress);
        QCOMPARE(result.status, LoadStatus::NoFile);
        QCOMPARE(result.info, ImageInfo {});
        QVERIFY(result.picture.isNull());
        QVERIFY(result.errorText.isEmpty());
        QVERIFY(gReports.empty());
    }

    void reportsFileLength()
    {
        const QString file = path("padded.jpg");
        QVERIFY(writeImage(file, makeSmoothImage(640, 480), "jpg", false, 51200));
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info, (ImageInfo { 640, 480, 51200 }));
    }

    void fitsByStretchRatio_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QRect>("expected");
        // Tall: full height, 97 spare pixels, the half rounded up.
        QTest::newRow("tall") << QSize(100, 200) << QSize(191, 188) << QRect(49, 0, 94, 188);
        // 120 * 141 / 160 = 105.75 gives 106 columns; the 35 spare pixels halve to 17.5, so 18 on
        // the left.
        QTest::newRow("tall, odd spare") << QSize(120, 160) << QSize(141, 141) << QRect(18, 0, 106, 141);
        // Wide: full width, and 100 * 191 / 300 = 63.7 gives 64 rows with 62 of the 124 spare ones
        // above.
        QTest::newRow("wide") << QSize(300, 100) << QSize(191, 188) << QRect(0, 62, 191, 64);
        QTest::newRow("photo") << QSize(6000, 4000) << QSize(191, 188) << QRect(0, 31, 191, 127);
        // Taking the full height leaves 3 spare columns, and 1.5 rounds up to 2.
        QTest::newRow("square counts as tall") << QSize(50, 50) << QSize(191, 188) << QRect(2, 0, 188, 188);
        QTest::newRow("square in square") << QSize(640, 640) << QSize(141, 141) << QRect(0, 0, 141, 141);
        // 3 * 10 / 4 = 7.5 becomes 8 rows, with one spare row on each side.
        QTest::newRow("side rounded half up") << QSize(4, 3) << QSize(10, 10) << QRect(0, 1, 10, 8);
        QTest::newRow("scaled up") << QSize(10, 5) << QSize(191, 188) << QRect(0, 46, 191, 96);
        // The picture's own shape chooses the side to fill, not the view's. Being slightly tall it
        // gets the full 200 rows, so it is 198 wide and starts at (50 - 198) / 2 = -74.
        QTest::newRow("tall overhangs a narrow view")
            << QSize(100, 101) << QSize(50, 200) << QRect(-74, 0, 198, 200);
        // 188 / 5000 rounds to 0 columns, but a side never falls below 1; the 190 spare columns
        // put it at 95.
        QTest::newRow("thread-thin") << QSize(1, 5000) << QSize(191, 188) << QRect(95, 0, 1, 188);
        // An empty picture or view gives a null rectangle, so nothing is divided by zero.
        QTest::newRow("empty picture") << QSize(0, 0) << QSize(191, 188) << QRect();
        QTest::newRow("empty view") << QSize(300, 100) << QSize(0, 0) << QRect();
    }

    void fitsByStretchRatio()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, view);
        QFETCH(QRect, expected);
        QCOMPARE(fitRect(picture, view), expected);
    }
};

VORNET_TEST(ImageLoaderTest)

#include "tst_imageloader.moc"
