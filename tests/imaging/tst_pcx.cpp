// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/PcxWriter.h"
#include "common/SequentialBytes.h"
#include "common/TestRegistry.h"

#include "imaging/ImageFormats.h"
#include "imaging/pcx/PcxHandler.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet::test;

namespace {

// Distinct colours, so that a wrong index shows as a wrong colour.
QVector<QRgb> distinctColours(int count)
{
    // Blue falls by one per entry, which alone keeps up to 256 entries distinct: entry 0 is (11,
    // 13, 255), entry 1 is (48, 104, 254).
    QVector<QRgb> table;
    for (int i = 0; i < count; ++i)
        table.append(qRgb((i * 37 + 11) & 0xff, (i * 91 + 13) & 0xff, 255 - i));
    return table;
}

// Indices that make the encoder use long runs (whole rows of one value,
// longer than 63 bytes on wide images), literals, and the highest indices,
// whose bytes reach 0xC0 and must be escaped.
QImage indexedPattern(int width, int height, int colours)
{
    QImage img(width, height, QImage::Format_Indexed8);
    // Two-colour pictures use plain black and white because the reader ignores the header palette
    // at 1 bit, as the hand-written case below shows.
    img.setColorTable(
        colours == 2 ? QVector<QRgb> { qRgb(0, 0, 0), qRgb(255, 255, 255) } : distinctColours(colours));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int index;
            // Rows take turns in threes. With 256 colours, row 0 is all index 1 and row 3 all
            // index 2; in row 1 neighbours differ by 7, so no two bytes form a run; row 2 starts
            // at 255 and drops by one every five pixels.
            switch (y % 3) {
            case 0:
                index = (y / 3 + 1) % colours;
                break;
            case 1:
                index = (x * 7 + y) % colours;
                break;
            default:
                index = colours - 1 - (x / 5) % colours;
                break;
            }
            img.setPixel(x, y, uint(index));
        }
    }
    return img;
}

// Makes the source for the 24-bit and 32-bit layouts, which store colours directly and have no
// palette.
QImage directPattern(int width, int height, bool alpha)
{
    QImage img = makeTestImage(width, height, 7).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The first row is one colour whose three bytes all have the top two bits set, the
            // mark of a run code. Every plane of that row thus needs its values written as runs;
            // 0xC0 is the lowest such value.
            QRgb pixel = y == 0 ? qRgb(0xc8, 0xff, 0xc0) : img.pixel(x, y);
            // Alpha gets its own pattern, 11 at (1, 0) and 3 at (0, 1), so a fourth plane that is
            // dropped, or mixed up with a colour plane, shows in the comparison.
            if (alpha)
                pixel = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), (x * 11 + y * 3) & 0xff);
            img.setPixel(x, y, pixel);
        }
    }
    return alpha ? img : img.convertToFormat(QImage::Format_RGB32);
}

// Picks a source the layout can hold without loss, so that the tests may ask for exact equality.
// Eight bits in three or four planes is direct colour; anything else is indexed with bits times
// planes per pixel, for example 1 bit in 4 planes gives 1 << 4 = 16 colours.
QImage sourceFor(const PcxWriteOptions &options, int width, int height)
{
    if (options.bitsPerPixel == 8 && options.planes >= 3)
        return directPattern(width, height, options.planes == 4);
    return indexedPattern(width, height, 1 << (options.bitsPerPixel * options.planes));
}

// QImages of different formats never compare equal, and a 1-bit file decodes to Format_Mono while
// its source is Format_Indexed8. Both sides are converted first so that colours are what is
// compared.
QImage asArgb(const QImage &img)
{
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The result of the read and the picture are kept apart because a failed read can still leave a
// picture, which the truncation test examines.
struct Decoded
{
    bool ok;
    QImage image;
};

Decoded decodeFile(const QString &path)
{
    // No format is named, so finding the PCX handler is part of what these tests exercise.
    QImageReader reader(path);
    QImage image;
    const bool ok = reader.read(&image);
    return { ok, image };
}

} // namespace

class TestPcx : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;

    // Returns an empty path on failure, since QVERIFY cannot be used in a function that returns a
    // value. Callers check the path before they decode. Rows of one data-driven test write to the
    // same name in turn.
    QString writePcx(const QString &name, const QByteArray &bytes)
    {
        const QString path = mDir.filePath(name);
        if (!writeFile(path, bytes))
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        // Runs before the other test functions, as Qt Test calls initTestCase first; the list
        // queries below and every decoding rely on the handler being registered.
        vornet::imaging::ensureImageFormats();
        QVERIFY(mDir.isValid());
        QVERIFY(QImageReader::supportedImageFormats().contains("pcx"));
        QVERIFY(QImageReader::supportedMimeTypes().contains("image/x-pcx"));
    }

    void decodesEachLayout_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("planes");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Extra bytes at the end of each line of a plane, beyond what the width needs. The decoder
        // has to step over them without showing them as pixels.
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("rle");
        QTest::addColumn<int>("format");

        const int mono = QImage::Format_Mono;
        const int indexed = QImage::Format_Indexed8;
        const int rgb = QImage::Format_RGB32;
        const int argb = QImage::Format_ARGB32;
        // 37 pixels need 5 bytes, and the last byte holds 5 pixels and 3 unused bits.
        QTest::newRow("1-bit, odd width") << 1 << 1 << 37 << 7 << 0 << true << mono;
        QTest::newRow("1-bit, padded line") << 1 << 1 << 16 << 5 << 3 << true << mono;
        // A run code has six bits for its count, so 63 is the longest run. 600 pixels at 1 bit are
        // 75 bytes, which a row of one value must split in two.
        QTest::newRow("1-bit, runs over 63 bytes") << 1 << 1 << 600 << 4 << 0 << true << mono;
        QTest::newRow("4-bit planar, odd width") << 1 << 4 << 29 << 9 << 0 << true << indexed;
        QTest::newRow("4-bit planar, odd padded line") << 1 << 4 << 30 << 6 << 2 << true << indexed;
        // 700 pixels fill 87.5 bytes, so each plane's line has at least 88 and again passes the
        // limit of 63, this time with four planes to a row.
        QTest::newRow("4-bit planar, runs over 63 bytes") << 1 << 4 << 700 << 6 << 0 << true << indexed;
        // Three planes give eight colours, two give four. Both still decode to an 8-bit indexed
        // picture, like the packed 2-bit and 4-bit layouts.
        QTest::newRow("3-bit planar") << 1 << 3 << 21 << 6 << 0 << true << indexed;
        QTest::newRow("2-bit planar") << 1 << 2 << 19 << 6 << 0 << true << indexed;
        QTest::newRow("4-bit packed, odd width") << 4 << 1 << 33 << 9 << 0 << true << indexed;
        QTest::newRow("4-bit packed, odd padded line") << 4 << 1 << 40 << 6 << 1 << true << indexed;
        QTest::newRow("2-bit packed") << 2 << 1 << 13 << 6 << 0 << true << indexed;
        QTest::newRow("8-bit, runs over 63") << 8 << 1 << 130 << 10 << 0 << true << indexed;
        QTest::newRow("8-bit, odd width and line") << 8 << 1 << 31 << 7 << 0 << true << indexed;
        QTest::newRow("8-bit, padded line") << 8 << 1 << 31 << 7 << 3 << true << indexed;
        QTest::newRow("8-bit, stored") << 8 << 1 << 40 << 6 << 0 << false << indexed;
        QTest::newRow("24-bit") << 8 << 3 << 65 << 9 << 0 << true << rgb;
        QTest::newRow("24-bit, odd padded line") << 8 << 3 << 17 << 6 << 2 << true << rgb;
        QTest::newRow("24-bit, stored") << 8 << 3 << 20 << 5 << 0 << false << rgb;
        QTest::newRow("32-bit") << 8 << 4 << 23 << 5 << 0 << true << argb;
        // The one pixel lies in row 0 of the direct pattern, so its bytes are C8, FF and C0. Each
        // needs escaping, which makes the smallest picture also a test of three one-byte runs.
        QTest::newRow("single pixel") << 8 << 3 << 1 << 1 << 0 << true << rgb;
    }

    void decodesEachLayout()
    {
        QFETCH(int, bits);
        QFETCH(int, planes);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, extra);
        QFETCH(bool, rle);
        QFETCH(int, format);

        PcxWriteOptions options;
        options.bitsPerPixel = bits;
        options.planes = planes;
        options.extraBytesPerLine = extra;
        options.runLengthEncoded = rle;
        const QImage source = sourceFor(options, width, height);
        const QString path = writePcx(QStringLiteral("layout.pcx"), encodePcx(source, options));
        QVERIFY(!path.isEmpty());

        const Decoded decoded = decodeFile(path);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.image.size(), QSize(width, height));
        // The format is checked on its own because the comparison below converts both pictures and
        // would hide a wrong one.
        QCOMPARE(int(decoded.image.format()), format);
        QCOMPARE(asArgb(decoded.image), asArgb(source));
    }

    // Bytes written out by hand, so that the encoder above cannot share a
    // misreading with the decoder.
    void decodesHandWrittenBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVector<QRgb>>("pixels");

        {
            // 3 x 2, 8 bits, lines of 4 bytes. The run "C3 00" covers the pad
            // byte of line 0 and two pixels of line 1; "C1 C8" escapes 0xC8.
            QByteArray file = pcxHeader(8, 1, 3, 2, 4);
            file += QByteArray::fromHex("c205"
                                        "07"
                                        "c300"
                                        "c1c8"
                                        "00");
            // The palette block is a marker byte 0x0C and 256 entries of 3 bytes, 769 in all.
            // Entry n starts at 1 + 3n, so entry 0xC8 (200) takes bytes 601 to 603.
            QByteArray palette(769, '\0');
            palette[0] = 0x0c;
            const auto setColour = [&palette](int index, int r, int g, int b) {
                palette[1 + 3 * index] = char(r);
                palette[2 + 3 * index] = char(g);
                palette[3 + 3 * index] = char(b);
            };
            setColour(5, 1, 2, 3);
            setColour(7, 4, 5, 6);
            setColour(0, 7, 8, 9);
            setColour(0xc8, 10, 11, 12);
            file += palette;
            QTest::newRow("8-bit, run across lines, escaped literal")
                << file << QSize(3, 2)
                << QVector<QRgb> { qRgb(1, 2, 3), qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(7, 8, 9),
                       qRgb(10, 11, 12) };
        }
        {
            // 1 x 1, 24 bits in planes of 2 bytes: red, green, blue in turn.
            QByteArray file = pcxHeader(8, 3, 1, 1, 2);
            // All values are below 0xC0 and stand for themselves. The second byte of each pair is
            // padding; a decoder that took the bytes as interleaved pixels would read (10, 00, 20)
            // in hex instead.
            file += QByteArray::fromHex("1000"
                                        "2000"
                                        "3000");
            QTest::newRow("24-bit plane order")
                << file << QSize(1, 1) << QVector<QRgb> { qRgb(0x10, 0x20, 0x30) };
        }
        {
            // 8 x 1 in four planes: plane 0 is the lowest bit of the index.
            const QVector<QRgb> colours = distinctColours(16);
            QByteArray file = pcxHeader(1, 4, 8, 1, 1, true, colours);
            // The leftmost pixel is the highest bit. Plane 0 is 80, plane 1 is C0 (escaped), plane
            // 2 is 00 and plane 3 is 01. Pixel 0 is in planes 0 and 1, giving 1 + 2 = 3; pixel 1
            // is in plane 1, giving 2; pixel 7 is in plane 3, giving 8.
            file += QByteArray::fromHex("80"
                                        "c1c0"
                                        "00"
                                        "01");
            QTest::newRow("4-bit planar bit order")
                << file << QSize(8, 1)
                << QVector<QRgb> { colours[3], colours[2], colours[0], colours[0], colours[0], colours[0],
                       colours[0], colours[8] };
        }
        {
            // 3 x 1, 4 bits packed, high nibble first.
            const QVector<QRgb> colours = distinctColours(16);
            QByteArray file = pcxHeader(4, 1, 3, 1, 2, true, colours);
            // "C1 F3" unpacks to F3, the indices 15 and 3. The high half of 50 is index 5, and its
            // low half lies beyond the width and is ignored.
            file += QByteArray::fromHex("c1f3"
                                        "50");
            QTest::newRow("4-bit packed nibble order")
                << file << QSize(3, 1) << QVector<QRgb> { colours[15], colours[3], colours[5] };
        }
        {
            // A version 3 file has no palette of its own: the standard colours apply.
            QByteArray file = pcxHeader(1, 4, 2, 1, 1, true, distinctColours(16), 0, 0, 3);
            // The planes are 40, 00, 80 and C0. Pixel 0 is in planes 2 and 3, index 4 + 8 = 12, a
            // light red; pixel 1 is in planes 0 and 3, index 1 + 8 = 9, a light blue. The header
            // does carry other colours, so using them would fail the test.
            file += QByteArray::fromHex("40"
                                        "00"
                                        "80"
                                        "c1c0");
            QTest::newRow("version 3 standard colours")
                << file << QSize(2, 1) << QVector<QRgb> { qRgb(0xff, 0x55, 0x55), qRgb(0x55, 0x55, 0xff) };
        }
        {
            // 10 x 1, 1 bit: the header palette is ignored, 0 is black and 1 white.
            QByteArray file = pcxHeader(1, 1, 10, 1, 2, true, distinctColours(16));
            // A5 is 10100101, the first eight pixels. The escaped C0 supplies two more ones, and
            // its last six bits are padding.
            file += QByteArray::fromHex("a5"
                                        "c1c0");
            const QRgb b = qRgb(0, 0, 0);
            const QRgb w = qRgb(255, 255, 255);
            QTest::newRow("1-bit black and white")
                << file << QSize(10, 1) << QVector<QRgb> { w, b, w, b, b, w, b, w, w, w };
        }
    }

    void decodesHandWrittenBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(QVector<QRgb>, pixels);

        const QString path = writePcx(QStringLiteral("hand.pcx"), file);
        QVERIFY(!path.isEmpty());
        const Decoded decoded = decodeFile(path);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.image.size(), size);
        // Expected pixels are listed row by row without padding, so pixel (x, y) is at y * width +
        // x: in the 3 x 2 case, (2, 1) is entry 5.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(decoded.image.pixel(x, y), pixels[y * size.width() + x]);
        }
    }

    // The header stores the first and last column and row, not a size, so width is last - first +
    // 1. Columns 10 to 54 make 45; a reader that ignored the start would report 55. A first row of
    // 300 also needs both bytes of its word.
    void windowOffsetsGiveTheSize()
    {
        PcxWriteOptions options;
        options.xMin = 10;
        options.yMin = 300;
        const QImage source = indexedPattern(45, 12, 256);
        const QString path = writePcx(QStringLiteral("offset.pcx"), encodePcx(source, options));
        QVERIFY(!path.isEmpty());
        const Decoded decoded = decodeFile(path);
        QVERIFY(decoded.ok);
        QCOMPARE(asArgb(decoded.image), asArgb(source));
    }

    // Size and format must be available before any pixel data is decoded, and asking for them must
    // not use up the file.
    void sizeComesFromTheHeaderAlone()
    {
        // A header and nothing else: the size is known, the picture is not.
        const QString headerOnly
            = writePcx(QStringLiteral("header.pcx"), pcxHeader(8, 1, 640, 480, 640, true, {}, 5, 7));
        QVERIFY(!headerOnly.isEmpty());
        {
            QImageReader reader(headerOnly);
            QVERIFY(reader.supportsOption(QImageIOHandler::Size));
            QCOMPARE(reader.size(), QSize(640, 480));
            QCOMPARE(reader.imageFormat(), QImage::Format_Indexed8);
            QImage image;
            // Having answered for the size does not make the reading succeed: there is no pixel
            // data at all.
            QVERIFY(!reader.read(&image));
        }

        // Asking for the size first must leave the file readable.
        PcxWriteOptions options;
        options.planes = 3;
        const QImage source = directPattern(33, 8, false);
        const QString full = writePcx(QStringLiteral("full.pcx"), encodePcx(source, options));
        QVERIFY(!full.isEmpty());
        QImageReader reader(full);
        QCOMPARE(reader.size(), QSize(33, 8));
        QCOMPARE(reader.imageFormat(), QImage::Format_RGB32);
        const QImage image = reader.read();
        QCOMPARE(asArgb(image), asArgb(source));
        // Asked again after the read, when the device has moved on from the header; the answer has
        // to stay the same.
        QCOMPARE(reader.size(), QSize(33, 8));
    }

    void recognisedByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("named .jpg") << QStringLiteral("picture.jpg");
        QTest::newRow("named .PCX") << QStringLiteral("PICTURE.PCX");
        QTest::newRow("no suffix") << QStringLiteral("picture");
    }

    // Three file names, one content: a wrong, an upper-case or an absent suffix must not change
    // which handler is chosen.
    void recognisedByContent()
    {
        QFETCH(QString, name);
        PcxWriteOptions options;
        options.bitsPerPixel = 4;
        const QImage source = indexedPattern(27, 5, 16);
        const QString path = writePcx(name, encodePcx(source, options));
        QVERIFY(!path.isEmpty());

        QCOMPARE(QImageReader::imageFormat(path), QByteArray("pcx"));
        QImageReader reader(path);
        // Makes the reader ignore the suffix and probe the content alone.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), QByteArray("pcx"));
        QCOMPARE(reader.size(), QSize(27, 5));
        QCOMPARE(asArgb(reader.read()), asArgb(source));
    }

    // The reverse case: a JPEG with a .pcx suffix must go to the JPEG reader. The direct call to
    // canRead at the end checks the handler itself, apart from the order in which Qt asks its
    // handlers.
    void otherFormatsAreNotClaimed()
    {
        const QString path = mDir.filePath(QStringLiteral("really-a-jpeg.pcx"));
        QVERIFY(writeImage(path, makeTestImage(40, 30), "jpg"));
        QCOMPARE(QImageReader::imageFormat(path), QByteArray("jpeg"));
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.read().size(), QSize(40, 30));

        QByteArray bytes = readFile(path);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(!vornet::imaging::PcxHandler::canRead(&buffer));
    }

    void canReadLeavesTheDeviceAlone()
    {
        QByteArray bytes = encodePcx(indexedPattern(9, 3, 256), PcxWriteOptions {});
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(vornet::imaging::PcxHandler::canRead(&buffer));
        // Handlers are probed in turn on the same device, so one that moved the position would
        // make the next probe, or its own reading, start in the wrong place.
        QCOMPARE(buffer.pos(), 0);
    }

    // Each row alters one good 50 x 40 file of 24 bits, so that a failure comes from the damage
    // named in the row. The last two build a new header instead.
    void damagedFilesFail_data()
    {
        QTest::addColumn<QByteArray>("file");

        PcxWriteOptions options;
        options.planes = 3;
        const QByteArray good = encodePcx(directPattern(50, 40, false), options);
        // Both helpers change a copy, one for a single byte and one for a two-byte word; the good
        // file stays as it is for the next row.
        const auto header = [&good](int offset, int value) {
            QByteArray bytes = good;
            bytes[offset] = char(value);
            return bytes;
        };
        const auto headerWord = [&good](int offset, int value) {
            QByteArray bytes = good;
            putWord(bytes, offset, value);
            return bytes;
        };

        QTest::newRow("empty") << QByteArray();
        // The header is 128 bytes. These cuts fall inside it, exactly at its end, and just after
        // the pixel data has begun.
        for (int cut : { 1, 64, 127, 128, 129, 130 })
            QTest::addRow("cut at %d", cut) << good.left(cut);
        for (int percent : { 10, 33, 50, 77, 99 })
            QTest::addRow("cut at %d%%", percent) << good.left(good.size() * percent / 100);
        QTest::newRow("one byte short") << good.left(good.size() - 1);
        QTest::newRow("not a PCX manufacturer") << header(0, 0x0b);
        QTest::newRow("version 1") << header(1, 1);
        QTest::newRow("version 6") << header(1, 6);
        QTest::newRow("encoding 2") << header(2, 2);
        QTest::newRow("zero bits") << header(3, 0);
        QTest::newRow("3 bits") << header(3, 3);
        QTest::newRow("16 bits") << header(3, 16);
        QTest::newRow("zero planes") << header(65, 0);
        QTest::newRow("2 planes of 8 bits") << header(65, 2);
        QTest::newRow("255 planes") << header(65, 255);
        // The good file's columns are 0 to 49 and its rows 0 to 39, so a start of 60 lies past the
        // end in both directions and the size would come out negative.
        QTest::newRow("Xmax below Xmin") << headerWord(4, 60);
        QTest::newRow("Ymax below Ymin") << headerWord(6, 60);
        QTest::newRow("BytesPerLine zero") << headerWord(66, 0);
        // One byte less than the 50 a plane's row needs; accepting it would leave the last pixel
        // without data.
        QTest::newRow("BytesPerLine shorter than a row") << headerWord(66, 49);
        QByteArray huge = good;
        putWord(huge, 4, 0);
        putWord(huge, 6, 0);
        // From 0 to 65535 inclusive is 65536, one more than a 16-bit number holds, so width and
        // height must be computed in a wider type.
        putWord(huge, 8, 65535);
        putWord(huge, 10, 65535);
        putWord(huge, 66, 65535);
        QTest::newRow("65536 x 65536 at 24 bits") << huge;
        // 65535 pixels at 1 bit need 8192 bytes, so this header agrees with itself and the line
        // length gives no reason to refuse it. The picture would take over 500 MB, while the data
        // behind it belongs to a 50 x 40 one.
        QByteArray hugeMono = pcxHeader(1, 1, 65535, 65535, 8192) + good.mid(128);
        QTest::newRow("65535 x 65535 at 1 bit") << hugeMono;
        QTest::newRow("65535 x 65535 at 8 bits") << pcxHeader(8, 1, 65535, 65535, 65535) + good.mid(128);
    }

    void damagedFilesFail()
    {
        QFETCH(QByteArray, file);
        const QString path = writePcx(QStringLiteral("damaged.pcx"), file);
        QVERIFY(!path.isEmpty());
        // The format is named so that the PCX reader is asked for even where the damage has spoilt
        // the first bytes. The test wants a failed read and says nothing about what the image then
        // holds.
        QImageReader reader(path, "pcx");
        QImage image;
        QVERIFY(!reader.read(&image));
    }

    // A line is 3 planes of 50 bytes, 150 in all. 70 bytes hold all the red and part of the green
    // of row 0; 149 after 11 rows lack just the last blue value of the last row.
    void truncatedDataKeepsCompleteRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("partialBytes");
        QTest::newRow("no row") << 0 << 0;
        QTest::newRow("part of the first row") << 0 << 70;
        QTest::newRow("three rows and a half") << 3 << 75;
        QTest::newRow("all but the last byte") << 11 << 149;
    }

    void truncatedDataKeepsCompleteRows()
    {
        QFETCH(int, rows);
        QFETCH(int, partialBytes);

        // Stored, so that the position of each row's end is known.
        PcxWriteOptions options;
        options.planes = 3;
        options.runLengthEncoded = false;
        const int width = 50;
        const int height = 12;
        const QImage source = directPattern(width, height, false);
        const QByteArray good = encodePcx(source, options);
        const int lineBytes = width * 3;
        // Header, whole rows, then the partial one: three rows and a half is 128 + 3 * 150 + 75 =
        // 653 bytes.
        const QString path
            = writePcx(QStringLiteral("truncated.pcx"), good.left(128 + rows * lineBytes + partialBytes));
        QVERIFY(!path.isEmpty());

        const Decoded decoded = decodeFile(path);
        // The read reports failure, yet the picture has its full size and keeps what was complete.
        // A row with any byte missing stays black throughout, even where some of its planes had
        // arrived.
        QVERIFY(!decoded.ok);
        QCOMPARE(decoded.image.size(), QSize(width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb expected = y < rows ? source.pixel(x, y) : qRgb(0, 0, 0);
                QCOMPARE(decoded.image.pixel(x, y), expected);
            }
        }
    }

    void trailingPalette_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("cutFromEnd");
        QTest::addColumn<int>("marker");
        QTest::addColumn<bool>("colours");
        QTest::newRow("right after the data") << 0 << 0 << 0x0c << true;
        QTest::newRow("padding before it") << 300 << 0 << 0x0c << true;
        QTest::newRow("none: grey") << 0 << 769 << 0x0c << false;
        QTest::newRow("wrong marker: grey") << 0 << 0 << 0x0b << false;
        QTest::newRow("cut short: grey") << 0 << 100 << 0x0c << false;
    }

    // The 256-colour palette is found by its place at the end of the file, 769 bytes back, and is
    // accepted by its marker byte. Without a usable one the picture still decodes, with index n
    // shown as grey (n, n, n).
    void trailingPalette()
    {
        QFETCH(int, padding);
        QFETCH(int, cutFromEnd);
        QFETCH(int, marker);
        QFETCH(bool, colours);

        const QImage source = indexedPattern(70, 9, 256);
        QByteArray file = encodePcx(source, PcxWriteOptions {});
        // The order of these edits matters: the marker is changed while it is still 769 bytes from
        // the end, padding goes in front of it and leaves that distance alone, and the cut comes
        // last. Cutting 100 bytes first would put the marker at 669.
        file[file.size() - 769] = char(marker);
        // The filler has the top two bits set, so it would look like run codes to a decoder that
        // kept unpacking after the last row.
        file.insert(file.size() - 769, QByteArray(padding, '\xc7'));
        file.chop(cutFromEnd);
        const QString path = writePcx(QStringLiteral("palette.pcx"), file);
        QVERIFY(!path.isEmpty());

        const Decoded decoded = decodeFile(path);
        QVERIFY(decoded.ok);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const int index = source.pixelIndex(x, y);
                QCOMPARE(decoded.image.pixel(x, y), colours ? source.pixel(x, y) : qRgb(index, index, index));
            }
        }
    }

    // The caller counts progress by what is read; a picture of a few
    // megabytes must be consumed a chunk at a time, on a device that cannot
    // seek as well as on a file.
    void readsLargeFilesInChunks_data()
    {
        QTest::addColumn<bool>("sequential");
        QTest::newRow("file") << false;
        QTest::newRow("sequential device") << true;
    }

    void readsLargeFilesInChunks()
    {
        QFETCH(bool, sequential);

        // Mostly random values, since long runs would shrink the file. Every fourth row is solid
        // 0xC5, which keeps runs and escapes in the mix.
        QImage source(1200, 1000, QImage::Format_Indexed8);
        source.setColorTable(distinctColours(256));
        QRandomGenerator rng(3);
        for (int y = 0; y < source.height(); ++y) {
            uchar *line = source.scanLine(y);
            for (int x = 0; x < source.width(); ++x)
                line[x] = uchar(y % 4 == 0 ? 0xc5 : rng.bounded(256u));
        }
        const QByteArray file = encodePcx(source, PcxWriteOptions {});
        // Guards the test itself: a file smaller than the chunk limit could be read in one go and
        // prove nothing. About a quarter of the random bytes need two bytes, so 750 such rows come
        // to some 1.1 million.
        QVERIFY(file.size() > 1024 * 1024);

        QImage image;
        if (sequential) {
            // Format and size are asked for before the read on a device that cannot go back, so
            // both have to be answered without losing bytes the decoding needs.
            SequentialBytes device(file);
            QVERIFY(device.open(QIODevice::ReadOnly));
            QImageReader reader(&device);
            QCOMPARE(reader.format(), QByteArray("pcx"));
            QCOMPARE(reader.size(), source.size());
            QVERIFY(reader.read(&image));
            // The device records the largest single read asked of it; 256 KB is the most the
            // decoder may request. The file case has no such record and compares pixels only.
            QVERIFY2(
                device.largestRequest() <= 256 * 1024, qPrintable(QString::number(device.largestRequest())));
        } else {
            const QString path = writePcx(QStringLiteral("large.pcx"), file);
            QVERIFY(!path.isEmpty());
            const Decoded decoded = decodeFile(path);
            QVERIFY(decoded.ok);
            image = decoded.image;
        }
        QCOMPARE(asArgb(image), asArgb(source));
    }

    // Whatever the bytes, the reader returns; run under the sanitizers this
    // also shows that nothing is read or written out of bounds.
    void survivesRandomDamage()
    {
        // The allocation limit belongs to the whole process, so the old value is kept and put back
        // at the end for tests that run later.
        const int previousLimit = QImageReader::allocationLimit();
        // In megabytes. Damaged size fields can claim enormous pictures, and the low limit turns
        // those into failed reads instead of large allocations.
        QImageReader::setAllocationLimit(16);
        // A fixed seed makes the same damage on each run, so a failure can be repeated.
        QRandomGenerator rng(20240611);
        const QList<PcxWriteOptions> layouts = [] {
            QList<PcxWriteOptions> list;
            const std::initializer_list<std::pair<int, int>> depths
                = { { 1, 1 }, { 1, 4 }, { 4, 1 }, { 8, 1 }, { 8, 3 } };
            for (const auto &[bits, planes] : depths) {
                PcxWriteOptions options;
                options.bitsPerPixel = bits;
                options.planes = planes;
                list.append(options);
            }
            return list;
        }();
        for (const PcxWriteOptions &options : layouts) {
            const QByteArray good = encodePcx(sourceFor(options, 37, 11), options);
            // Five layouts with 150 rounds each make 750 damaged files. Each round starts from the
            // good bytes again, so damage does not pile up.
            for (int round = 0; round < 150; ++round) {
                QByteArray bytes = good;
                // One to eight bytes are overwritten, anywhere in the file, header and palette
                // included. Places may repeat, and a new value may equal the old one.
                const int changes = 1 + int(rng.bounded(8u));
                for (int i = 0; i < changes; ++i)
                    bytes[int(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256u));
                // A third of the rounds also lose their tail. The new length runs from 0 to one
                // less than the full size, so an empty file is possible.
                if (round % 3 == 0)
                    bytes.truncate(int(rng.bounded(quint32(bytes.size()))));
                QBuffer buffer(&bytes);
                QVERIFY(buffer.open(QIODevice::ReadOnly));
                QImageReader reader(&buffer, "pcx");
                const QSize size = reader.size();
                QImage image;
                // Failing is a fine outcome here. When the read succeeds, though, the picture must
                // have the size that was announced before it.
                if (reader.read(&image))
                    QCOMPARE(image.size(), size);
            }
        }
        QImageReader::setAllocationLimit(previousLimit);
    }
};

VORNET_TEST(TestPcx)

#include "tst_pcx.moc"
