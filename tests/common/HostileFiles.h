// SPDX-License-Identifier: MIT
#pragma once

#include "common/FormatFixtures.h"
#include "common/HeifGrid.h"
#include "common/ImageFixtures.h"
#include "common/PcxWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#include <libheif/heif.h>

#include <array>
#include <cstring>
#include <functional>

// Hostile pictures of every format the file list admits, made in code, as an
// attacker would send them: headers that claim the largest picture a format
// allows, and files whose structure keeps a decoder busy for minutes or makes
// it allocate gigabytes, also where a container hands them to another
// decoder. Header-only, so that the benchmarks use the same files.
namespace vornet::test {

struct HostileFile
{
    QString name; // its suffix chooses the reader
    QString what; // what makes it hostile, for reports
    // How the loader ends, and the information box that selecting it in the
    // main window brings (empty where the picture shows).
    imaging::LoadStatus status;
    QString box;
    std::function<QByteArray()> make; // empty bytes when it could not be made
};

namespace hostile {

inline QByteArray progressiveJpeg(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(75);
    return writer.write(picture) ? bytes : QByteArray();
}

// A smooth progressive JPEG of 2048 x 1536 whose last scan, a few bytes that
// refine every block, is repeated until it has 5000 of them: a file of a
// couple of hundred kilobytes that keeps libjpeg going over its whole
// coefficient buffer for a minute.
inline QByteArray scanBomb()
{
    return withScansRepeated(progressiveJpeg(makeSmoothImage(2048, 1536)), 5000);
}

// A progressive JPEG of a few kilobytes whose frame header claims 16384 x
// 16384: within the pixel limit, but its coefficients alone take 1.5 GB.
inline QByteArray coefficientBomb()
{
    QByteArray bytes = progressiveJpeg(makeSmoothImage(64, 48));
    return setJpegFrameSize(bytes, 16384, 16384) ? bytes : QByteArray();
}

// A camera RAW file, a DNG or a Nikon NEF, whose embedded preview is jpeg.
inline QByteArray rawWithPreview(const QByteArray &jpeg, bool nikon)
{
    if (jpeg.isEmpty())
        return {};
    DngParts parts;
    parts.jpegPreview = jpeg;
    parts.nikon = nikon;
    return makeDng(parts);
}

// A HEIF file of one picture encoded by libheif (x265 or aom), in memory.
inline QByteArray heifBytes(const QImage &picture, heif_compression_format compression)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(context, compression, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 50);
        heif_image *image = detail::heifImageOf(picture);
        heif_writer writer { 1, &detail::writeToArray };
        if (image
            && heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok)
            heif_context_write(context, &writer, &out);
        if (image)
            heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return out;
}

// A HEIC grid picture: one encoded tile of 512 x 512, referred to by every
// cell of a grid of rows x columns whose header claims a canvas of canvas,
// while the size stored for the picture ('ispe') is stored. A small file
// that a decoder trusting the grid's header fills gigabytes from.
inline QByteArray heicGrid(int rows, int columns, QSize canvas, QSize stored)
{
    using namespace detail;
    EncodedItem tile;
    if (!encodeItem(makeSmoothImage(512, 512), HeicColour(), 50, &tile).isEmpty() || rows < 1 || rows > 256
        || columns < 1 || columns > 256)
        return {};
    const auto ispe = [](QSize size) {
        return fullBox("ispe", 0, 0, be32(quint32(size.width())) + be32(quint32(size.height())));
    };
    const auto infe = [](quint16 id, const char *type, bool hidden) {
        return fullBox(
            "infe", 2, hidden ? 1 : 0, be16(id) + be16(0) + QByteArray(type, 4) + QByteArray(1, '\0'));
    };
    // The grid's own data, with 32-bit sides; in 'idat'.
    const QByteArray grid = QByteArray(1, '\0') + QByteArray(1, char(1)) + QByteArray(1, char(rows - 1))
        + QByteArray(1, char(columns - 1)) + be32(quint32(canvas.width())) + be32(quint32(canvas.height()));
    QByteArray dimg = be16(2) + be16(quint32(rows * columns));
    for (int i = 0; i < rows * columns; ++i)
        dimg += be16(1);
    // Item 1 the tile (in the file), item 2 the grid (in 'idat').
    const QByteArray ipma = be32(2) + be16(1) + QByteArray(1, char(2)) + QByteArray(1, char(0x81))
        + QByteArray(1, char(0x02)) + be16(2) + QByteArray(1, char(1)) + QByteArray(1, char(0x03));
    const QByteArray iprp = box(
        "iprp", box("ipco", tile.hvcC + ispe(QSize(512, 512)) + ispe(stored)) + fullBox("ipma", 0, 0, ipma));
    const auto meta = [&](quint32 tileOffset) {
        const QByteArray iloc = QByteArray(1, char(0x44)) + QByteArray(1, '\0') + be16(2) + be16(1) + be16(0)
            + be16(0) + be16(1) + be32(tileOffset) + be32(quint32(tile.data.size())) + be16(2) + be16(1)
            + be16(0) + be16(1) + be32(0) + be32(quint32(grid.size()));
        return fullBox("meta", 0, 0,
            fullBox("hdlr", 0, 0, be32(0) + QByteArray("pict") + QByteArray(13, '\0'))
                + fullBox("pitm", 0, 0, be16(2)) + fullBox("iloc", 1, 0, iloc)
                + fullBox("iinf", 0, 0, be16(2) + infe(1, "hvc1", true) + infe(2, "grid", false))
                + fullBox("iref", 0, 0, box("dimg", dimg)) + iprp + box("idat", grid));
    };
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + QByteArray("mif1heic"));
    const qsizetype metaSize = meta(0).size();
    return ftyp + meta(quint32(ftyp.size() + metaSize + 8)) + box("mdat", tile.data);
}

// What item 1 of derivedPicture() is.
enum class DerivedFrom { Picture, ExifBlock, NoItem };

// A HEIC whose primary picture is an 'iden' item, the same picture as item 1:
// a picture of 512 x 512, the file's EXIF block, or no item at all. libheif
// 1.15 asserts while decoding the last two and so ends the whole program.
inline QByteArray derivedPicture(DerivedFrom from)
{
    using namespace detail;
    EncodedItem tile;
    if (from == DerivedFrom::Picture && !encodeItem(makeSmoothImage(512, 512), HeicColour(), 50, &tile).isEmpty())
        return {};
    const QByteArray ispe = fullBox("ispe", 0, 0, be32(512) + be32(512));
    const QByteArray item = from == DerivedFrom::Picture ? tile.data : be32(0) + QByteArray("MM\0*\0\0\0\x08\0\0", 10);
    const auto infe = [](quint16 id, const char *type) {
        return fullBox("infe", 2, 0, be16(id) + be16(0) + QByteArray(type, 4) + QByteArray(1, '\0'));
    };
    // Item 1 in 'idat', item 2 with no data of its own.
    const QByteArray iloc = QByteArray(1, char(0x44)) + QByteArray(1, '\0') + be16(2) + be16(1) + be16(1)
        + be16(0) + be16(1) + be32(0) + be32(quint32(item.size())) + be16(2) + be16(1) + be16(0) + be16(0);
    QByteArray ipma = be32(from == DerivedFrom::Picture ? 2 : 1);
    if (from == DerivedFrom::Picture)
        ipma += be16(1) + QByteArray(1, char(2)) + QByteArray(1, char(0x81)) + QByteArray(1, char(0x02));
    const char ispeIndex = from == DerivedFrom::Picture ? 2 : 1;
    ipma += be16(2) + QByteArray(1, char(1)) + QByteArray(1, ispeIndex);
    const QByteArray iprp = box("iprp", box("ipco", tile.hvcC + ispe) + fullBox("ipma", 0, 0, ipma));
    const QByteArray dimg = box("dimg", be16(2) + be16(1) + be16(from == DerivedFrom::NoItem ? 9 : 1));
    const QByteArray meta = fullBox("meta", 0, 0,
        fullBox("hdlr", 0, 0, be32(0) + QByteArray("pict") + QByteArray(13, '\0'))
            + fullBox("pitm", 0, 0, be16(2)) + fullBox("iloc", 1, 0, iloc)
            + fullBox("iinf", 0, 0,
                be16(2) + infe(1, from == DerivedFrom::Picture ? "hvc1" : "Exif") + infe(2, "iden"))
            + fullBox("iref", 0, 0, dimg) + iprp + box("idat", item));
    return box("ftyp", QByteArray("heic") + be32(0) + QByteArray("mif1heic")) + meta;
}

// An AVIF whose stored size is the largest AV1 allows, 65536 x 65536.
inline QByteArray largestAvif()
{
    QByteArray bytes = heifBytes(makeSmoothImage(64, 48), heif_compression_AV1);
    return setIspe(bytes, 65536, 65536) ? bytes : QByteArray();
}

// A lossy WebP whose frame header claims the largest sides VP8 allows,
// 16383 x 16383: within the pixel limit, a gigabyte to decode.
inline QByteArray largestWebp()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!makeSmoothImage(64, 48).save(&buffer, "webp", 50))
        return {};
    // The key frame's start code, then 14 bits of width and of height.
    const qsizetype code = bytes.indexOf(QByteArray("\x9d\x01\x2a", 3));
    if (!bytes.startsWith("RIFF") || bytes.mid(12, 4) != "VP8 " || code < 0 || code + 7 > bytes.size())
        return {};
    qToLittleEndian(quint16(16383), bytes.data() + code + 3);
    qToLittleEndian(quint16(16383), bytes.data() + code + 5);
    return bytes;
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims 65536 x 65536 (its checksum made right).
inline QByteArray largestPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!makeSmoothImage(64, 48).save(&buffer, "png") || bytes.mid(12, 4) != "IHDR")
        return {};
    qToBigEndian(quint32(65536), bytes.data() + 16);
    qToBigEndian(quint32(65536), bytes.data() + 20);
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

// A BMP whose header claims 65536 x 65536.
inline QByteArray largestBmp()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!makeSmoothImage(64, 48).save(&buffer, "bmp") || bytes.size() < 26)
        return {};
    qToLittleEndian(qint32(65536), bytes.data() + 18);
    qToLittleEndian(qint32(65536), bytes.data() + 22);
    return bytes;
}

// A little-endian TIFF of 8-bit grey pages, each a directory of its own with
// its strip before it: width x height claimed, data bytes of pixels given.
inline QByteArray tiffPages(int pages, quint32 width, quint32 height, quint32 data)
{
    QByteArray out("II*\0\0\0\0\0", 8);
    qsizetype link = 4; // where the offset of the next directory goes
    auto entry = [](QByteArray &ifd, quint16 tag, quint16 type, quint32 value) {
        char bytes[12] = {};
        qToLittleEndian(tag, bytes);
        qToLittleEndian(type, bytes + 2);
        qToLittleEndian(quint32(1), bytes + 4);
        if (type == 3)
            qToLittleEndian(quint16(value), bytes + 8);
        else
            qToLittleEndian(value, bytes + 8);
        ifd.append(bytes, 12);
    };
    for (int page = 0; page < pages; ++page) {
        const quint32 strip = quint32(out.size());
        out.append(QByteArray(qsizetype(data), char(0x80 + page % 64)));
        if (out.size() % 2)
            out.append('\0');
        qToLittleEndian(quint32(out.size()), out.data() + link);
        QByteArray ifd;
        char count[2];
        qToLittleEndian(quint16(9), count);
        ifd.append(count, 2);
        entry(ifd, 256, 4, width);
        entry(ifd, 257, 4, height);
        entry(ifd, 258, 3, 8);
        entry(ifd, 259, 3, 1);
        entry(ifd, 262, 3, 1);
        entry(ifd, 273, 4, strip);
        entry(ifd, 277, 3, 1);
        entry(ifd, 278, 4, height);
        entry(ifd, 279, 4, data);
        link = out.size() + ifd.size();
        ifd.append(QByteArray(4, '\0'));
        out.append(ifd);
    }
    return out;
}

} // namespace hostile

// Every kind, in the order of the table the tests and the benchmark print.
// The boxes are the ones the main window shows for the file.
inline QList<HostileFile> hostileFiles()
{
    const QString tooManyScans = QStringLiteral("\ntoo many scans");
    const QString tooLargeToDecode = QStringLiteral("\ntoo large to decode");
    const QString tooLarge = QStringLiteral("\nThe picture is larger than 268 megapixels");
    auto failed = [](const char *format, const QString &reason = {}) {
        return QStringLiteral("Reading %1 file failed").arg(QLatin1String(format)) + reason;
    };
    using namespace hostile;
    using imaging::LoadStatus;
    return {
        { "scan-bomb.jpg", "progressive JPEG, 5000 scans", LoadStatus::TooManyScans,
            failed("jpg", tooManyScans), scanBomb },
        { "coefficient-bomb.jpg", "progressive JPEG claiming 16384 x 16384", LoadStatus::TooLargeToDecode,
            failed("jpg", tooLargeToDecode), coefficientBomb },
        { "scan-bomb.dng", "DNG, its preview of 5000 scans", LoadStatus::TooManyScans,
            failed("dng", tooManyScans), [] { return rawWithPreview(scanBomb(), false); } },
        { "coefficient-bomb.dng", "DNG, its preview claiming 16384 x 16384", LoadStatus::TooLargeToDecode,
            failed("dng", tooLargeToDecode), [] { return rawWithPreview(coefficientBomb(), false); } },
        { "scan-bomb.nef", "NEF, its preview of 5000 scans", LoadStatus::TooManyScans,
            failed("nef", tooManyScans), [] { return rawWithPreview(scanBomb(), true); } },
        { "coefficient-bomb.nef", "NEF, its preview claiming 16384 x 16384", LoadStatus::TooLargeToDecode,
            failed("nef", tooLargeToDecode), [] { return rawWithPreview(coefficientBomb(), true); } },
        // libheif is held to the stored sides, so the canvas is refused.
        { "grid-canvas.heic", "HEIC grid, canvas 10000 x 10000 over 1024 x 1024", LoadStatus::Damaged,
            failed("heic"), [] { return heicGrid(2, 2, QSize(10000, 10000), QSize(1024, 1024)); } },
        { "grid-huge.heic", "HEIC grid, 20 x 20 tiles, 10000 x 10000", LoadStatus::TooLargeToDecode,
            failed("heic", tooLargeToDecode),
            [] { return heicGrid(20, 20, QSize(10000, 10000), QSize(10000, 10000)); } },
        { "derived-from-exif.heic", "HEIC whose picture is made of its EXIF block", LoadStatus::Damaged,
            failed("heic"), [] { return derivedPicture(DerivedFrom::ExifBlock); } },
        { "derived-from-nothing.heic", "HEIC whose picture is made of no item", LoadStatus::Damaged,
            failed("heic"), [] { return derivedPicture(DerivedFrom::NoItem); } },
        { "largest.avif", "AVIF of 65536 x 65536", LoadStatus::TooLarge, failed("avif", tooLarge),
            largestAvif },
        { "largest.webp", "WebP of 16383 x 16383", LoadStatus::TooLargeToDecode,
            failed("webp", tooLargeToDecode), largestWebp },
        { "largest.png", "PNG claiming 65536 x 65536", LoadStatus::TooLarge, failed("png", tooLarge),
            largestPng },
        // Qt's reader refuses the header itself, without telling a size.
        { "largest.bmp", "BMP claiming 65536 x 65536", LoadStatus::Damaged, failed("bmp"), largestBmp },
        { "largest.tif", "TIFF claiming 65536 x 65536", LoadStatus::TooLarge, failed("tif", tooLarge),
            [] { return tiffPages(1, 65536, 65536, 1024); } },
        { "largest.pcx", "PCX claiming 65536 x 65536", LoadStatus::TooLarge, failed("pcx", tooLarge),
            [] { return pcxHeader(1, 1, 65536, 65536, 8192) + QByteArray(4096, char(0xc1)); } },
        { "pages.tif", "TIFF of 5000 pages", LoadStatus::Loaded, QString(),
            [] { return tiffPages(5000, 16, 12, 16 * 12); } },
    };
}

} // namespace vornet::test
