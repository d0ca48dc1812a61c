// SPDX-License-Identifier: MIT
#include "common/FormatFixtures.h"
#include "common/Fixtures.h"
#include "common/ImageFixtures.h"
#include "common/PcxWriter.h"
#include "common/TestRegistry.h"

#include "imaging/ImageFormats.h"
#include "imaging/ProgressDevice.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// The bytes of a file that, half-way through, either fail to read (an I/O
// error, which no file system here produces on demand) or ask the decoding
// to stop, as read-ahead does when the user moves on.
class CutShortDevice : public QIODevice
{
public:
    CutShortDevice(const QByteArray &bytes, qint64 cut, bool fail, std::atomic<bool> *stop)
        : mBytes(bytes)
        , mCut(cut)
        , mFail(fail)
        , mStop(stop)
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return mBytes.size(); }

protected:
    // A read that would cross the middle fails whole; or, where the decoding
    // is to stop, it ends at the middle and asks for the stop, which the
    // decoder's next read finds.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 from = pos();
        qint64 end = qMin(from + maxSize, qint64(mBytes.size()));
        if (mFail && end > mCut)
            return -1;
        if (!mFail && from < mCut && end >= mCut) {
            end = mCut;
            mStop->store(true);
        }
        const qint64 n = qMax<qint64>(0, end - from);
        std::memcpy(data, mBytes.constData() + from, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray mBytes;
    qint64 mCut;
    bool mFail;
    std::atomic<bool> *mStop;
};

QByteArray qtEncoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(picture) ? bytes : QByteArray();
}

} // namespace

// A decoder whose reads fail or stop half-way gives up cleanly: no crash,
// no write outside its buffers (the sanitizers watch), and the loader can
// tell the failure and the stop from a picture that decoded.
class DecodeCutShortTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        ensureImageFormats();
    }

    void givesUpCleanly_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("readerFormat");
        QTest::addColumn<bool>("fail");
        const char *formats[][2] = { { "jpg", "jpeg" }, { "progressive jpg", "jpeg" }, { "png", "png" },
            { "gif", "gif" }, { "bmp", "bmp" }, { "tif", "tiff" }, { "pcx", "pcx" }, { "webp", "libwebp" },
            { "heic", "heic" }, { "avif", "avif" }, { "dng", "raw" } };
        for (const auto &format : formats) {
            for (bool fail : { true, false }) {
                QTest::addRow("%s, %s", format[0], fail ? "read fails" : "stopped")
                    << QString::fromLatin1(format[0]) << QByteArray(format[1]) << fail;
            }
        }
    }

    void givesUpCleanly()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, readerFormat);
        QFETCH(bool, fail);

        const QByteArray bytes = fileOf(format);
        QVERIFY2(!bytes.isEmpty(), qPrintable(mError));
        std::atomic<bool> stop { false };
        CutShortDevice source(bytes, bytes.size() / 2, fail, &stop);
        QVERIFY(source.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ProgressDevice device(&source, nullptr);
        device.setStopFlag(&stop);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QImageReader reader(&device, readerFormat);
        reader.setAutoDetectImageFormat(false);
        QVERIFY(reader.canRead());
        QImage picture;
        reader.read(&picture);
        // A failure every decoder meets, since each reads past the middle;
        // a stop only a decoder that reads on after the short read there
        // meets. What matters most is that the sanitizers find nothing.
        QCOMPARE(device.readFailed(), fail);
        QVERIFY(!device.stopped() || !fail);
    }

private:
    // A noisy picture, which no format compresses to a few bytes, of that
    // format; empty, with mError set, when it could not be made.
    QByteArray fileOf(const QString &format)
    {
        // A DNG's preview comes first; it must reach past the middle and
        // past the reader's first window of 64 KiB.
        const QImage picture = format == QLatin1String("dng") ? makeTestImage(1200, 900, 7)
                                                              : makeTestImage(480, 360, 7);
        const QString stem = QDir(mDir.path()).filePath(QStringLiteral("picture"));
        if (format == QLatin1String("jpg"))
            return qtEncoded(picture, "jpeg");
        if (format == QLatin1String("progressive jpg")) {
            const QString file = stem + QStringLiteral(".jpg");
            return writeImage(file, picture, "jpg", true) ? readFile(file) : QByteArray();
        }
        if (format == QLatin1String("gif"))
            return encodeGif(picture);
        if (format == QLatin1String("pcx")) {
            PcxWriteOptions options;
            options.planes = 3;
            return encodePcx(picture.convertToFormat(QImage::Format_RGB32), options);
        }
        if (format == QLatin1String("heic") || format == QLatin1String("avif")) {
            const QString file = stem + QLatin1Char('.') + format;
            mError = format == QLatin1String("heic") ? encodeHeic(file, picture) : encodeAvif(file, picture);
            return mError.isEmpty() ? readFile(file) : QByteArray();
        }
        // The RAW reader reads a bitmap preview itself; a JPEG one it leaves
        // to the loader's JPEG decoding, which the JPEG rows cover.
        if (format == QLatin1String("dng")) {
            DngParts parts;
            parts.bitmapPreview = picture;
            return makeDng(parts);
        }
        return qtEncoded(picture, format.toLatin1().constData());
    }

    QTemporaryDir mDir;
    QString mError;
};

VORNET_TEST(DecodeCutShortTest)
#include "tst_decodecutshort.moc"
