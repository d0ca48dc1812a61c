// SPDX-License-Identifier: MIT
// Writes the seed corpora of the fuzz targets with the tests' own makers of
// pictures and settings files. Run by hand when the makers change:
//   vornet_fuzzseeds fuzz/corpus
// The seeds stay small (a few KB each): the fuzzer grows them itself.
#include "common/ExifFixtures.h"
#include "common/Fixtures.h"
#include "common/FormatFixtures.h"
#include "common/HostileFiles.h"
#include "common/ImageFixtures.h"
#include "common/PcxWriter.h"

#include "imaging/JpegMarkers.h"
#include "state/SettingsStore.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace vornet;
using namespace vornet::test;

namespace {

// Makes the folder when it is missing, then writes the file, and prints a line whether or not that
// worked; the size printed is the one asked for. The result is returned so that callers can chain
// seeds with &&, where the first failure keeps the later ones from being written.
bool put(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const bool ok = QDir().mkpath(folder) && writeFile(folder + QLatin1Char('/') + name, bytes);
    std::printf("%s/%s: %lld bytes%s\n", qPrintable(folder), qPrintable(name), qint64(bytes.size()),
        ok ? "" : " (FAILED)");
    return ok;
}

// The picture goes through a temporary file, which is removed on return once its bytes are read
// back. A picture that cannot be written gives an empty array, which callers must treat as a
// failure.
QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed"));
    if (!writePicture(path, image, format, progressive))
        return {};
    return readFile(path);
}

// Takes 1 to 256 colours: none would divide by zero below, and within 256 the falling blue value
// keeps every table entry different. With 2 colours the table is (11, 13, 255) and (48, 104, 254),
// and pixel (1, 0) gets index 7 % 2 = 1.
QImage indexed(int width, int height, int colours)
{
    QImage image(width, height, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table.append(qRgb((i * 37 + 11) & 0xff, (i * 91 + 13) & 0xff, 255 - i));
    // The table has to be set before the pixels: setPixel() refuses an index that lies outside the
    // colour table.
    image.setColorTable(table);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint((x * 7 + y * 3) % colours));
    return image;
}

// bits counts per plane, so an indexed image needs at most 2^(bits * planes) colours: 1 bit in 4
// planes holds 16.
QByteArray pcx(const QImage &image, int bits, int planes, bool rle = true, int version = 5)
{
    PcxWriteOptions options;
    options.bitsPerPixel = bits;
    options.planes = planes;
    options.runLengthEncoded = rle;
    options.version = version;
    return encodePcx(image, options);
}

bool writeIniSeeds(const QString &folder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
    bool ok = writeFile(path,
        "; kept by hand\r\n[Screen Position]\r\nTop=0x40\r\nLeft=-12\r\n\r\n[Mine]\r\nanything=at all\r\n"
        "[Statistics]\r\nTotal Space Deleted=1,5\r\nTotal Files Deleted=$FFFFFFFF\r\n");
    state::Settings settings;
    settings.Top = 211;
    settings.UseTargets = true;
    settings.MoveFiles = true;
    settings.CurrentDirectory = QStringLiteral("/home/ann/Pictures/2024 summer");
    settings.TargetNames = { QStringLiteral("Keep"), QStringLiteral("Family"), QStringLiteral("None"),
        QStringLiteral("Work") };
    settings.TargetDirectories = { QStringLiteral("/media/usb/keep"), QStringLiteral("/home/ann/family"),
        QStringLiteral("Undefined"), QStringLiteral("/srv/work/") };
    settings.Totals.TotalFilesDeleted = 1234;
    settings.Totals.TotalSpaceDeleted = 9.5367431640625E-5L;
    settings.Totals.TotalFilesTransferred = 77;
    settings.Totals.TotalSpaceTransferred = 123456.789L;
    // Read before the store saves, since the store writes to this same path.
    ok = ok && put(folder, QStringLiteral("hand-edited.ini"), readFile(path));
    state::SettingsStore store(path, QLatin1Char('.'));
    // The settings read here are dropped; what gets saved is the set filled in above.
    store.load();
    ok = ok && store.save(settings).result == state::SettingsStore::SaveResult::Saved;
    ok = ok && put(folder, QStringLiteral("saved.ini"), readFile(path));
    // Written directly, not through the store, so that spaces around a value, grouped thousands
    // and two sections differing only in case stay as they are.
    ok = ok
        && put(folder, QStringLiteral("foreign-locale.ini"),
            "[Statistics]\nTotal Space Transfered=1.234.567,5\nTotal Space Deleted=1E39\n"
            "[Targets]\nMove Files=yes\nTarget 1 Directory=  /spaced/  \n[targets]\nTarget 2 Name=second\n");
    return ok;
}

// One seed for each pairing of depth and planes, in both run-length encoded and stored form. The
// odd widths make rows end inside a byte: 21 pixels at 1 bit fill two bytes and 5 bits of a third.
bool writePcxSeeds(const QString &folder)
{
    const QImage photo = makeTestImage(20, 14, 3);
    bool ok = put(folder, QStringLiteral("mono.pcx"), pcx(indexed(21, 9, 2), 1, 1));
    ok = ok && put(folder, QStringLiteral("planar16.pcx"), pcx(indexed(19, 11, 16), 1, 4));
    ok = ok && put(folder, QStringLiteral("planar8-v3.pcx"), pcx(indexed(13, 7, 8), 1, 3, true, 3));
    ok = ok && put(folder, QStringLiteral("packed2.pcx"), pcx(indexed(17, 6, 4), 2, 1));
    ok = ok && put(folder, QStringLiteral("packed4-stored.pcx"), pcx(indexed(15, 8, 16), 4, 1, false));
    ok = ok && put(folder, QStringLiteral("indexed256.pcx"), pcx(indexed(24, 16, 200), 8, 1));
    ok = ok && put(folder, QStringLiteral("rgb.pcx"), pcx(photo, 8, 3));
    // Converted first so that the image has an alpha channel for the fourth plane.
    ok = ok
        && put(folder, QStringLiteral("rgba-stored.pcx"),
            pcx(photo.convertToFormat(QImage::Format_ARGB32), 8, 4, false));
    const QByteArray whole = pcx(photo, 8, 3);
    ok = ok && put(folder, QStringLiteral("rgb-truncated.pcx"), whole.left(whole.size() * 2 / 3));
    return ok;
}

// The first byte of a preview input chooses the file's suffix (see fuzz_preview.cpp):
// 0 jpg, 1 gif, 2 bmp, 3 png, 4 tif, 5 pcx; 8 adds progress reports, 16 a ratio of 2.
bool writePreviewSeeds(const QString &folder)
{
    const QImage photo = makeTestImage(24, 18, 5);
    const QImage smooth = makeSmoothImage(32, 24);
    // Puts the control byte before the file. An empty file means its encoding failed, and fails
    // the run instead of leaving a seed of one byte. No control used below reaches 32, so no seed
    // asks the decoder to stop.
    auto seed = [&](const char *name, char control, const QByteArray &file) {
        return !file.isEmpty() && put(folder, QString::fromLatin1(name), QByteArray(1, control) + file);
    };
    const QByteArray jpeg = encoded(photo, "jpg");
    bool ok = seed("photo.jpg", 0, jpeg);
    ok = ok && seed("progressive-progress.jpg", 8, encoded(smooth, "jpg", true));
    ok = ok && seed("exif-turned.jpg", 16, withExifOrientation(encoded(smooth, "jpg"), 6));
    ok = ok && seed("truncated.jpg", 8, jpeg.left(jpeg.size() / 2));
    ok = ok && seed("smooth.gif", 1, encodeGif(smooth));
    // 2 | 8 is 10: its low three bits give 2, the bmp suffix, and bit 3 turns progress reports on.
    ok = ok && seed("photo.bmp", 2 | 8, encoded(makeTestImage(12, 9, 7), "bmp"));
    ok = ok && seed("smooth.png", 3, encoded(smooth, "png"));
    ok = ok && seed("photo.tif", 4 | 16, encoded(makeTestImage(10, 12, 9), "tif"));
    ok = ok && seed("indexed.pcx", 5 | 8, pcx(indexed(24, 16, 200), 8, 1));
    // Control 0 names the file jpg while its bytes are PNG, so only detection from the content can
    // tell the format.
    ok = ok && seed("png-named-jpg", 0, encoded(smooth, "png"));
    // The marker walk: one scan repeated past the limit, and a frame header
    // whose coefficients would pass the decode budget.
    QByteArray bomb = withScansRepeated(encoded(smooth, "jpg", true), 501);
    ok = ok && seed("scan-bomb.jpg", 8, bomb);
    QByteArray coefficients = encoded(smooth, "jpg", true);
    // The size is changed in place before seed() copies the bytes, an order && guarantees. The
    // scans still hold a 32 x 24 picture, so the seed stays small.
    ok = ok && setJpegFrameSize(coefficients, 16384, 16384) && seed("coefficient-bomb.jpg", 0, coefficients);
    return ok;
}

// Camera RAW files whose JPEG preview the loader decodes as a .jpg file: one
// scan past the limit, and a Nikon file whose preview LibRaw takes by its strip.
bool writeRawSeeds(const QString &folder)
{
    const QByteArray small = hostile::progressiveJpeg(makeSmoothImage(32, 24));
    bool ok = put(folder, QStringLiteral("scan-bomb-preview.dng"),
        hostile::rawWithPreview(withScansRepeated(small, imaging::kMaxJpegScans + 1), false));
    ok = ok && put(folder, QStringLiteral("nikon-preview.nef"), hostile::rawWithPreview(small, true));
    return ok;
}

// TIFF structures of capture times in both byte orders, the tags in IFD0 as
// a TIFF file may have them or behind padding, and JPEGs whose EXIF block
// the marker walk keeps.
bool writeExifSeeds(const QString &folder)
{
    bool ok = put(folder, QStringLiteral("little-endian.tif"), exifTimes("2024:05:06 07:08:09", "123"));
    ok = ok && put(folder, QStringLiteral("big-endian.tif"), exifTimes("2024:05:06 07:08:09", "5", true));
    ok = ok
        && put(folder, QStringLiteral("in-ifd0.tif"),
            tiffStructure(false, { asciiEntry(0x9003, "2023:01:02 03:04:05"), asciiEntry(0x9291, "07") }));
    ok = ok
        && put(folder, QStringLiteral("after-padding.tif"),
            tiffStructure(
                true, { shortEntry(0x0112, 1, true) }, { asciiEntry(0x9003, "2022:12:31 23:59:59") }, 600));
    const QByteArray jpeg = encoded(makeSmoothImage(16, 12), "jpg");
    ok = ok
        && put(folder, QStringLiteral("exif.jpg"), withExif(jpeg, exifTimes("2024:05:06 07:08:09", "42")));
    const QByteArray xmp = app1Segment(QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33));
    ok = ok
        && put(folder, QStringLiteral("xmp-then-exif.jpg"),
            withExif(jpeg, exifTimes("2024:05:06 07:08:09", "", true), xmp));
    return ok;
}

// A HEIC whose primary image has an EXIF block, for the HEIF target.
bool writeHeifExifSeed(const QString &folder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.heic"));
    return encodeHeicWithExif(path, makeSmoothImage(16, 12), exifTimes("2024:05:06 07:08:09", "9")).isEmpty()
        && put(folder, QStringLiteral("exif.heic"), readFile(path));
}

bool writeRealSeeds(const QString &folder)
{
    const char *texts[] = { "0", "9.5367431640625E-5", "-2.25", "1,5", "123456789012345.6", "1E38",
        "1.70141183460469E38", "2.93873587705572E-39", ".5", "+7.", "0.000099999999999999999" };
    bool ok = true;
    int i = 0;
    // Names run from text01 to text11, padded to two digits; the number advances only while every
    // write has succeeded.
    for (const char *text : texts)
        ok = ok && put(folder, QStringLiteral("text%1").arg(++i, 2, 10, QLatin1Char('0')), QByteArray(text));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString root = QFile::decodeName(argv[1]);
    const bool ok = writeIniSeeds(root + QStringLiteral("/inifile"))
        && writePcxSeeds(root + QStringLiteral("/pcx"))
        && writePreviewSeeds(root + QStringLiteral("/preview"))
        && writeRawSeeds(root + QStringLiteral("/raw"))
        && writeRealSeeds(root + QStringLiteral("/realformat"))
        && writeExifSeeds(root + QStringLiteral("/exif"))
        && writeHeifExifSeed(root + QStringLiteral("/heif"));
    return ok ? 0 : 1;
}
