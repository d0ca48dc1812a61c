// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"

#include "imaging/JpegMarkers.h"

#include <QBuffer>
#include <QTest>

using namespace vornet::imaging;

namespace {

QByteArray segment(quint8 marker, const QByteArray &payload)
{
    const int length = int(payload.size()) + 2;
    const char head[] = { char(0xff), char(marker), char(length >> 8), char(length & 0xff) };
    return QByteArray(head, sizeof head) + payload;
}

// A frame header of 3 components, 300 wide and 200 high.
QByteArray frame(quint8 marker)
{
    return segment(marker, QByteArray::fromHex("0800c8012c03011100021101031101"));
}

// A scan header and its entropy-coded data.
QByteArray scan(const QByteArray &data = QByteArray::fromHex("1234"))
{
    return segment(0xda, QByteArray::fromHex("03010002110311003f00")) + data;
}

const QByteArray kSoi = QByteArray::fromHex("ffd8");
const QByteArray kEoi = QByteArray::fromHex("ffd9");

} // namespace

// The walk over a JPEG's markers that counts a progressive file's scans
// before it is decoded, on files made byte by byte.
class JpegMarkersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsScans_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("isJpeg");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("scans");

        const QByteArray tables
            = segment(0xdb, QByteArray(65, char(1))) + segment(0xc4, QByteArray(29, char(0)));
        QTest::newRow("progressive, two scans")
            << kSoi + tables + frame(0xc2) + scan() + scan() + kEoi << true << true << 2;
        QTest::newRow("arithmetic progressive (SOF10)")
            << kSoi + frame(0xca) + scan() + scan() + scan() + kEoi << true << true << 3;
        // Stuffed bytes and restart markers are data, fill bytes may come
        // before a marker, and bytes FF DA inside a payload are payload.
        QTest::newRow("stuffing, restarts and fill bytes") << kSoi + frame(0xc2)
                + scan(QByteArray::fromHex("11ff0022ffd033ffd7ffff00")) + QByteArray::fromHex("ffff") + scan()
                + kEoi << true << true << 2;
        QTest::newRow("an EXIF thumbnail's scans are payload") << kSoi
                + segment(0xe1, QByteArray("Exif\0\0", 6) + QByteArray::fromHex("ffdaffda").repeated(600))
                + frame(0xc2) + scan() + kEoi << true << true << 1;
        QTest::newRow("500 scans") << kSoi + frame(0xc2) + scan().repeated(500) + kEoi << true << true << 500;
        QTest::newRow("501 scans") << kSoi + frame(0xc2) + scan().repeated(501) + kEoi << true << true << 501;
        QTest::newRow("counting stops past the limit")
            << kSoi + frame(0xc2) + scan().repeated(5000) + kEoi << true << true << 501;
        QTest::newRow("nothing counted after the end of the image")
            << kSoi + frame(0xc2) + scan() + kEoi + scan().repeated(600) << true << true << 1;
        QTest::newRow("cut off in a scan")
            << kSoi + frame(0xc2) + scan() + scan().left(7) << true << true << 2;
        QTest::newRow("baseline is not walked")
            << kSoi + frame(0xc0) + scan().repeated(600) + kEoi << true << false << 0;
        QTest::newRow("a scan before the frame header")
            << kSoi + scan().repeated(600) + frame(0xc2) + kEoi << true << false << 0;
        QTest::newRow("a segment length below 2")
            << kSoi + QByteArray::fromHex("ffe10001") + frame(0xc2) << true << false << 0;
        QTest::newRow("no JPEG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << false << false << 0;
        QTest::newRow("empty") << QByteArray() << false << false << 0;
    }
    void countsScans()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, isJpeg);
        QFETCH(bool, progressive);
        QFETCH(int, scans);
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const JpegLayout layout = walkJpegMarkers(buffer);
        QCOMPARE(layout.isJpeg, isJpeg);
        QCOMPARE(layout.progressive, progressive);
        QCOMPARE(layout.scans, scans);
        QCOMPARE(layout.tooManyScans(), scans > 500);
        if (progressive) {
            QCOMPARE(layout.width, 300);
            QCOMPARE(layout.height, 200);
            QCOMPARE(layout.components, 3);
        }
    }

    // The coefficient buffer libjpeg allocates for a progressive decoding:
    // blocks of 8 x 8 at each component's sampling, rounded up to whole MCUs,
    // 128 bytes a block.
    void sizesTheCoefficients_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("bytes");
        // 300 x 200: 38 x 25 blocks at full size.
        QTest::newRow("4:4:4") << QByteArray::fromHex("0800c8012c03011100021101031101") << qint64(3 * 38 * 25 * 128);
        // Luma 38 x 26 (25 rounded up to the MCU of 2), chroma 19 x 13 each.
        QTest::newRow("4:2:0") << QByteArray::fromHex("0800c8012c03012200021101031101")
                               << qint64((38 * 26 + 2 * 19 * 13) * 128);
        // Luma 38 x 25, chroma 19 x 25 each.
        QTest::newRow("4:2:2") << QByteArray::fromHex("0800c8012c03012100021101031101")
                               << qint64((38 * 25 + 2 * 19 * 25) * 128);
        QTest::newRow("grey") << QByteArray::fromHex("0800c8012c01011100") << qint64(38 * 25 * 128);
        // 16384 x 16384 at 4:2:0: 2048 x 2048 luma blocks, 1024 x 1024 chroma.
        QTest::newRow("16384 x 16384, 4:2:0") << QByteArray::fromHex("084000400003012200021101031101")
                                             << qint64((2048 * 2048 + 2 * 1024 * 1024) * 128);
        // The component list cut short: not known.
        QTest::newRow("components missing") << QByteArray::fromHex("0800c8012c030122") << qint64(0);
    }
    void sizesTheCoefficients()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, bytes);
        QByteArray jpeg = kSoi + segment(0xc2, header) + scan() + kEoi;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const JpegLayout layout = walkJpegMarkers(buffer);
        QVERIFY(layout.progressive);
        QCOMPARE(layout.coefficientBytes, bytes);
        // A baseline file is not walked that far.
        QByteArray baseline = kSoi + segment(0xc0, header) + scan() + kEoi;
        QBuffer baselineBuffer(&baseline);
        QVERIFY(baselineBuffer.open(QIODevice::ReadOnly));
        QCOMPARE(walkJpegMarkers(baselineBuffer).coefficientBytes, qint64(0));
    }

    // A reader of the header (the capture time) stops at the frame header
    // of a progressive file too, keeping what came before it, and reads no
    // further than the walk's first 64 KB.
    void stopsAtTheFrameHeaderWhenAsked()
    {
        const QByteArray exif = QByteArray("II*\0\x08\0\0\0\0\0", 10);
        QByteArray jpeg = kSoi + segment(0xe1, QByteArray("Exif\0\0", 6) + exif) + frame(0xc2)
            + scan(QByteArray(200, '\x11')).repeated(2000) + kEoi;
        QVERIFY(jpeg.size() > 4 * 64 * 1024);
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const JpegLayout header = walkJpegMarkers(buffer, JpegWalk::HeaderOnly);
        QVERIFY(header.progressive);
        QCOMPARE(header.width, 300);
        QCOMPARE(header.scans, 0);
        QCOMPARE(header.coefficientBytes, qint64(3 * 38 * 25 * 128));
        QCOMPARE(header.exif, exif);
        QVERIFY(buffer.pos() <= 64 * 1024);
        QVERIFY(buffer.seek(0));
        const JpegLayout whole = walkJpegMarkers(buffer);
        QCOMPARE(whole.scans, 501);
        QCOMPARE(whole.exif, exif);

        // An EXIF block among the scans is not the header's, however far
        // the walk goes.
        QByteArray late
            = kSoi + frame(0xc2) + scan() + segment(0xe1, QByteArray("Exif\0\0", 6) + exif) + scan() + kEoi;
        QBuffer lateBuffer(&late);
        QVERIFY(lateBuffer.open(QIODevice::ReadOnly));
        const JpegLayout walked = walkJpegMarkers(lateBuffer);
        QCOMPARE(walked.scans, 2);
        QVERIFY(walked.exif.isEmpty());
    }
};

VORNET_TEST(JpegMarkersTest)

#include "tst_jpegmarkers.moc"
