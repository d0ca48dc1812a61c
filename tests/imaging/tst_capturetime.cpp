// SPDX-License-Identifier: MIT
#include "common/ExifFixtures.h"
#include "common/Fixtures.h"
#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/SequentialBytes.h"
#include "common/TestRegistry.h"

#include "imaging/CaptureTime.h"
#include "imaging/CaptureTimeCache.h"
#include "imaging/ExifTimeTags.h"
#include "imaging/JpegMarkers.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include <sys/stat.h>

using namespace vornet;
using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// The wall-clock milliseconds of that date and time.
qint64 wallClock(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC).toMSecsSinceEpoch();
}

// The structure parsed from a copy of exactly its own length, so that the
// address sanitizer sees any read past its end.
std::optional<CaptureTime> fromExactCopy(const QByteArray &tiff)
{
    const auto copy = std::make_unique<char[]>(size_t(tiff.size()));
    std::memcpy(copy.get(), tiff.constData(), size_t(tiff.size()));
    return captureTimeFromExif(QByteArrayView(copy.get(), tiff.size()));
}

void put32(QByteArray &bytes, qsizetype at, quint32 value, bool bigEndian = false)
{
    bigEndian ? qToBigEndian(value, bytes.data() + at) : qToLittleEndian(value, bytes.data() + at);
}

void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

QByteArray jpegOf(const QImage &picture)
{
    return jpegBytes(picture, 80);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)

// Capture times of pictures: the EXIF tags as the TIFF structure holds them,
// read safely from broken structures, and from real files of every format
// that carries one; the modification time where none does.
class CaptureTimeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

private slots:
    void initTestCase() { QVERIFY(mDir.isValid()); }

    void readsTheTags_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::addColumn<bool>("subSeconds");
        const qint64 at = wallClock(2024, 5, 6, 7, 8, 9);
        QTest::newRow("little-endian")
            << exifTimes("2024:05:06 07:08:09", "123") << std::optional(at + 123) << true;
        QTest::newRow("big-endian") << exifTimes("2024:05:06 07:08:09", "123", true)
                                    << std::optional(at + 123) << true;
        QTest::newRow("one digit is tenths")
            << exifTimes("2024:05:06 07:08:09", "5") << std::optional(at + 500) << true;
        QTest::newRow("two digits are hundredths")
            << exifTimes("2024:05:06 07:08:09", "05") << std::optional(at + 50) << true;
        QTest::newRow("more digits than milliseconds")
            << exifTimes("2024:05:06 07:08:09", "987654") << std::optional(at + 987) << true;
        QTest::newRow("fraction padded with blanks")
            << exifTimes("2024:05:06 07:08:09", " 42 ") << std::optional(at + 420) << true;
        QTest::newRow("no fraction") << exifTimes("2024:05:06 07:08:09") << std::optional(at) << false;
        QTest::newRow("a fraction of no digits")
            << exifTimes("2024:05:06 07:08:09", "  ") << std::optional(at) << false;
        QTest::newRow("dashes and a T") << exifTimes("2024-05-06T07:08:09") << std::optional(at) << false;
        QTest::newRow("a zone after the time")
            << exifTimes("2024:05:06 07:08:09+02:00") << std::optional(at) << false;
        QTest::newRow("before 1970") << exifTimes("1969:12:31 23:59:59", "9")
                                     << std::optional(wallClock(1969, 12, 31, 23, 59, 59, 900)) << true;
        QTest::newRow("leap day") << exifTimes("2024:02:29 12:00:00")
                                  << std::optional(wallClock(2024, 2, 29, 12, 0, 0)) << false;
        // What cameras without a set clock write.
        QTest::newRow("blank") << exifTimes("    :  :     :  :  ") << std::optional<qint64>() << false;
        QTest::newRow("zeros") << exifTimes("0000:00:00 00:00:00") << std::optional<qint64>() << false;
        QTest::newRow("no such day") << exifTimes("2023:02:29 12:00:00") << std::optional<qint64>() << false;
        QTest::newRow("month 13") << exifTimes("2024:13:01 12:00:00") << std::optional<qint64>() << false;
        QTest::newRow("minute 60") << exifTimes("2024:01:01 12:60:00") << std::optional<qint64>() << false;
        QTest::newRow("cut short") << exifTimes("2024:01:01 12:00") << std::optional<qint64>() << false;
        QTest::newRow("letters") << exifTimes("2024:0a:01 12:00:00") << std::optional<qint64>() << false;

        // A TIFF file's own directory, and which directory wins.
        QTest::newRow("in IFD0, as some TIFF writers put it")
            << tiffStructure(false, { asciiEntry(0x9003, "2024:05:06 07:08:09"), asciiEntry(0x9291, "25") })
            << std::optional(at + 250) << true;
        QTest::newRow("the EXIF directory before IFD0") << tiffStructure(false,
            { asciiEntry(0x9003, "2001:01:01 01:01:01") }, { asciiEntry(0x9003, "2024:05:06 07:08:09") })
                                                        << std::optional(at) << false;
        QTest::newRow("the fraction only with its own date") << tiffStructure(
            false, { asciiEntry(0x9003, "2024:05:06 07:08:09") }, { asciiEntry(0x9291, "5") })
                                                             << std::optional(at) << false;
        QTest::newRow("a fraction without a date")
            << tiffStructure(false, {}, { asciiEntry(0x9291, "5") }) << std::optional<qint64>() << false;
        QTest::newRow("a date without its NUL")
            << tiffStructure(false, {}, { { 0x9003, 2, 19, "2024:05:06 07:08:09" } }) << std::optional(at)
            << false;
        QTest::newRow("a date typed UNDEFINED")
            << tiffStructure(false, {}, { { 0x9003, 7, 20, QByteArray("2024:05:06 07:08:09", 20) } })
            << std::optional(at) << false;
        QTest::newRow("a date typed SHORT")
            << tiffStructure(false, {}, { { 0x9003, 3, 10, QByteArray("2024:05:06 07:08:09", 20) } })
            << std::optional<qint64>() << false;
        QTest::newRow("the first of two dates") << tiffStructure(false, {},
            { asciiEntry(0x9003, "2024:05:06 07:08:09"), asciiEntry(0x9003, "2001:01:01 01:01:01") })
                                                << std::optional(at) << false;
        QTest::newRow("nothing but an orientation")
            << tiffStructure(true, { shortEntry(0x0112, 6, true) }) << std::optional<qint64>() << false;
    }

    void readsTheTags()
    {
        QFETCH(QByteArray, tiff);
        QFETCH(std::optional<qint64>, expected);
        QFETCH(bool, subSeconds);
        const std::optional<CaptureTime> time = fromExactCopy(tiff);
        QCOMPARE(time.has_value(), expected.has_value());
        if (!time)
            return;
        QCOMPARE(time->wallClockMs, *expected);
        QCOMPARE(time->source, CaptureTime::Source::Exif);
        QCOMPARE(time->subSeconds, subSeconds);
    }

    // Structures no writer makes: every one is refused without reading
    // outside its bytes (the copies are of exactly their length).
    void refusesBrokenStructures_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        const QByteArray good = exifTimes("2024:05:06 07:08:09", "123");
        // exifTimes() puts an Orientation and the EXIF pointer in IFD0.
        const qsizetype pointer = exifPointerAt(1);
        const qsizetype exifAt = qFromLittleEndian<quint32>(good.constData() + pointer);
        const qsizetype dateEntry = exifAt + 2;
        auto changed = [&good](auto change) {
            QByteArray bytes = good;
            change(bytes);
            return bytes;
        };
        QTest::newRow("no byte order") << changed([](QByteArray &b) { b[0] = 'X'; });
        QTest::newRow("mixed byte order") << changed([](QByteArray &b) { b[1] = 'M'; });
        QTest::newRow("not 42") << changed([](QByteArray &b) { b[2] = 43; });
        QTest::newRow("IFD0 past the end") << changed([](QByteArray &b) { put32(b, 4, quint32(b.size())); });
        QTest::newRow("IFD0 at the last byte")
            << changed([](QByteArray &b) { put32(b, 4, quint32(b.size() - 1)); });
        QTest::newRow("IFD0 inside the header") << changed([](QByteArray &b) { put32(b, 4, 2); });
        QTest::newRow("IFD0 at 4 GB") << changed([](QByteArray &b) { put32(b, 4, 0xffffffffu); });
        QTest::newRow("IFD0 of 65535 entries") << changed([](QByteArray &b) { put16(b, 8, 0xffff); });
        QTest::newRow("IFD0 of more entries than the bytes hold")
            << changed([](QByteArray &b) { put16(b, 8, quint16(b.size() / 12)); });
        QTest::newRow("EXIF pointer past the end")
            << changed([&](QByteArray &b) { put32(b, pointer, quint32(b.size() + 100)); });
        QTest::newRow("EXIF pointer at 4 GB")
            << changed([&](QByteArray &b) { put32(b, pointer, 0xfffffff0u); });
        QTest::newRow("EXIF pointer back to IFD0") << changed([&](QByteArray &b) { put32(b, pointer, 8); });
        QTest::newRow("EXIF pointer of two values")
            << changed([&](QByteArray &b) { put32(b, pointer - 4, 2); });
        QTest::newRow("EXIF directory of 65535 entries")
            << changed([&](QByteArray &b) { put16(b, exifAt, 0xffff); });
        QTest::newRow("EXIF directory of 1025 entries, bytes for them") << changed([&](QByteArray &b) {
            put16(b, exifAt, 1025);
            b.append(QByteArray(1025 * 12, '\0'));
        });
        QTest::newRow("date past the end")
            << changed([&](QByteArray &b) { put32(b, dateEntry + 8, quint32(b.size() - 10)); });
        QTest::newRow("date where offset and count wrap round")
            << changed([&](QByteArray &b) { put32(b, dateEntry + 8, 0xfffffff8u); });
        QTest::newRow("date of 4 G characters")
            << changed([&](QByteArray &b) { put32(b, dateEntry + 4, 0xffffffffu); });
        QTest::newRow("date longer than a date can be")
            << changed([&](QByteArray &b) { put32(b, dateEntry + 4, quint32(kMaxTimeTagBytes + 1)); });
        QTest::newRow("date of no characters") << changed([&](QByteArray &b) { put32(b, dateEntry + 4, 0); });
        QTest::newRow("header only") << good.left(8);
        QTest::newRow("empty") << QByteArray();
    }

    void refusesBrokenStructures()
    {
        QFETCH(QByteArray, tiff);
        QVERIFY(!fromExactCopy(tiff));
    }

    // However a block is cut short, nothing outside it is read, and only
    // the whole block gives the time.
    void readsNothingPastTheEnd()
    {
        for (const bool bigEndian : { false, true }) {
            const QByteArray tiff = exifTimes("2024:05:06 07:08:09", "123", bigEndian);
            for (qsizetype length = 0; length < tiff.size(); ++length) {
                const std::optional<CaptureTime> time = fromExactCopy(tiff.left(length));
                // The fraction comes last; the date alone is a time too.
                if (time)
                    QCOMPARE(time->wallClockMs, wallClock(2024, 5, 6, 7, 8, 9));
            }
            QCOMPARE(fromExactCopy(tiff)->wallClockMs, wallClock(2024, 5, 6, 7, 8, 9, 123));
        }
    }

    // The marker walk keeps the EXIF block as it passes it.
    void keptByTheMarkerWalk_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<std::optional<qint64>>("expected");
        const QByteArray plain = jpegOf(makeTestImage(64, 48));
        const QByteArray times = exifTimes("2024:05:06 07:08:09", "45");
        const qint64 at = wallClock(2024, 5, 6, 7, 8, 9, 450);
        QTest::newRow("EXIF first") << withExif(plain, times) << std::optional(at);
        const QByteArray xmp = app1Segment(QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41));
        QTest::newRow("after an XMP block") << withExif(plain, times, xmp) << std::optional(at);
        QTest::newRow("after a comment")
            << withExif(plain, times, QByteArray::fromHex("fffe0005616263")) << std::optional(at);
        QTest::newRow("the first of two EXIF blocks")
            << withExif(withExif(plain, exifTimes("2001:01:01 01:01:01")), times) << std::optional(at);
        QTest::newRow("none") << plain << std::optional<qint64>();
        QTest::newRow("an orientation only") << withExifOrientation(plain, 6) << std::optional<qint64>();
        QTest::newRow("an identifier and no more")
            << plain.left(2) + app1Segment("Exif\0\0") + plain.mid(2) << std::optional<qint64>();
        // The segment's bytes end the TIFF structure, though the file goes on.
        QByteArray cut = withExif(plain, times);
        qToBigEndian(quint16(2 + 6 + 30), cut.data() + 4);
        QTest::newRow("a segment shorter than its structure") << cut << std::optional<qint64>();
        QTest::newRow("the file ends inside the block")
            << withExif(plain, times).left(40) << std::optional<qint64>();
    }

    void keptByTheMarkerWalk()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(std::optional<qint64>, expected);
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const JpegLayout layout = walkJpegMarkers(buffer);
        QVERIFY(layout.isJpeg);
        const std::optional<CaptureTime> time = captureTimeFromExif(layout.exif);
        QCOMPARE(time.has_value(), expected.has_value());
        if (time)
            QCOMPARE(time->wallClockMs, *expected);
        // Through the device, as the loader would hand its open file over,
        // and through the first 64 KB read of it.
        buffer.seek(0);
        const std::optional<CaptureTime> fromDevice = readCaptureTime(buffer, u"jpg");
        QCOMPARE(fromDevice, time);
        QCOMPARE(buffer.pos(), qint64(0));
        QCOMPARE(
            readCaptureTime(QByteArrayView(jpeg).first(qMin<qsizetype>(jpeg.size(), 65536)), u"jpg"), time);
        SequentialBytes pipe(jpeg);
        QVERIFY(pipe.open(QIODevice::ReadOnly));
        QCOMPARE(readCaptureTime(pipe, u"jpg"), time);
    }

    // A TIFF file often keeps its directories after the image data: they
    // are read where they lie, without reading what lies between.
    void readsATiffFilesOwnDirectories()
    {
        const QByteArray tiff = tiffStructure(true, { shortEntry(0x0112, 1, true) },
            { asciiEntry(0x9003, "2023:11:12 13:14:15"), asciiEntry(0x9291, "7") }, 3 * 1024 * 1024);
        const QString file = path(QStringLiteral("scan.tif"));
        QVERIFY(writeFile(file, tiff));
        const std::optional<CaptureTime> time = captureTimeOf(file);
        QVERIFY(time);
        QCOMPARE(time->wallClockMs, wallClock(2023, 11, 12, 13, 14, 15, 700));
        QCOMPARE(time->source, CaptureTime::Source::Exif);

        QFile opened(file);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QVERIFY(opened.seek(0));
        QCOMPARE(readCaptureTime(opened, u"tif"), time);
        QCOMPARE(opened.pos(), qint64(0));
        // A pipe is read only so far.
        SequentialBytes pipe(tiff);
        QVERIFY(pipe.open(QIODevice::ReadOnly));
        QVERIFY(!readCaptureTime(pipe, u"tif"));
        QVERIFY(pipe.largestRequest() <= kMaxSequentialTiffBytes);
    }

    // Every format that carries a camera time, from real files; the
    // modification time for those that carry none.
    void readsEachFormat_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::addColumn<int>("source");
        const QImage picture = makeTestImage(96, 64);
        const QByteArray jpeg = jpegOf(picture);
        const qint64 at = wallClock(2024, 8, 1, 18, 30, 5);
        const int exif = int(CaptureTime::Source::Exif);
        const int modified = int(CaptureTime::Source::Modified);
        QTest::newRow("JPEG") << "a.jpg" << withExif(jpeg, exifTimes("2024:08:01 18:30:05", "250"))
                              << std::optional(at + 250) << exif;
        QTest::newRow("JPEG under another name")
            << "a.png" << withExif(jpeg, exifTimes("2024:08:01 18:30:05", "250", true))
            << std::optional(at + 250) << exif;
        QTest::newRow("JPEG without EXIF") << "b.jpg" << jpeg << std::optional<qint64>() << modified;
        QTest::newRow("JPEG with an orientation only")
            << "c.jpg" << withExifOrientation(jpeg, 3) << std::optional<qint64>() << modified;
        QTest::newRow("JPEG with a blank date") << "d.jpg" << withExif(jpeg, exifTimes("    :  :     :  :  "))
                                                << std::optional<qint64>() << modified;
        QTest::newRow("TIFF written by Qt") << "e.tif" << QByteArray() << std::optional<qint64>() << modified;
        QTest::newRow("PNG") << "f.png" << QByteArray() << std::optional<qint64>() << modified;
        DngParts dng;
        dng.jpegPreview = jpeg;
        dng.dateTime = "2024:08:01 18:30:05";
        QTest::newRow("camera RAW") << "g.dng" << makeDng(dng) << std::optional(at)
                                    << int(CaptureTime::Source::CameraRaw);
        dng.dateTime.clear();
        QTest::newRow("camera RAW without a time")
            << "h.dng" << makeDng(dng) << std::optional<qint64>() << modified;
        QTest::newRow("not a picture")
            << "i.jpg" << QByteArray("hello") << std::optional<qint64>() << modified;
        QTest::newRow("empty") << "j.jpg" << QByteArray() << std::optional<qint64>() << modified;
    }

    void readsEachFormat()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<qint64>, expected);
        QFETCH(int, source);
        const QString file = path(fileName);
        if (QTest::currentDataTag() == QLatin1String("TIFF written by Qt"))
            QVERIFY(makeTestImage(64, 48).save(file, "tiff"));
        else if (QTest::currentDataTag() == QLatin1String("PNG"))
            QVERIFY(makeTestImage(64, 48).save(file, "png"));
        else
            QVERIFY(writeFile(file, bytes));
        const QDateTime modifiedAt(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::LocalTime);
        QVERIFY(setModifiedTo(file, modifiedAt));

        const std::optional<CaptureTime> time = captureTimeOf(file);
        QVERIFY(time);
        QCOMPARE(int(time->source), source);
        if (expected) {
            QCOMPARE(time->wallClockMs, *expected);
        } else {
            QCOMPARE(time->wallClockMs, wallClock(2021, 3, 4, 5, 6, 7, 890));
            QCOMPARE(time->dateTime(), modifiedAt);
            QVERIFY(time->subSeconds);
        }
    }

    void readsHeifExif()
    {
        const QImage picture = makeTestImage(64, 48);
        const QString withTime = path(QStringLiteral("phone.heic"));
        QString failed = encodeHeicWithExif(withTime, picture, exifTimes("2025:01:02 03:04:05", "678", true));
        if (failed.startsWith(QLatin1String("libheif has no")))
            QSKIP(qPrintable(failed));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        std::optional<CaptureTime> time = captureTimeOf(withTime);
        QVERIFY(time);
        QCOMPARE(time->source, CaptureTime::Source::Exif);
        QCOMPARE(time->wallClockMs, wallClock(2025, 1, 2, 3, 4, 5, 678));
        // Through the device the loader has open, left where it was.
        QFile opened(withTime);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(readCaptureTime(opened, u"heic"), time);
        QCOMPARE(opened.pos(), qint64(0));

        // Writers that keep the JPEG block's identifier before the header.
        const QString identified = path(QStringLiteral("identified.heic"));
        failed = encodeHeicWithExif(
            identified, picture, QByteArray("Exif\0\0", 6) + exifTimes("2025:01:02 03:04:05", "5"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        time = captureTimeOf(identified);
        QVERIFY(time);
        QCOMPARE(time->wallClockMs, wallClock(2025, 1, 2, 3, 4, 5, 500));

        const QString without = path(QStringLiteral("plain.heic"));
        failed = encodeHeicWithExif(without, picture, QByteArray());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        time = captureTimeOf(without);
        QVERIFY(time);
        QCOMPARE(time->source, CaptureTime::Source::Modified);
    }

    void readsAvifExif()
    {
        const QString exifFile = path(QStringLiteral("exif.bin"));
        QVERIFY(writeFile(exifFile, exifTimes("2025:06:07 08:09:10", "11")));
        const QString source = path(QStringLiteral("avif-source.png"));
        QVERIFY(makeTestImage(64, 48).save(source, "png"));
        const QString avif = path(QStringLiteral("a.avif"));
        const QString failed = runTool(QStringLiteral("avifenc"),
            { QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("--exif"), exifFile, source, avif });
        if (failed.contains(QLatin1String("missing")))
            QSKIP(qPrintable(failed));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const std::optional<CaptureTime> time = captureTimeOf(avif);
        QVERIFY(time);
        QCOMPARE(time->source, CaptureTime::Source::Exif);
        QCOMPARE(time->wallClockMs, wallClock(2025, 6, 7, 8, 9, 10, 110));
    }

    void nothingWithoutARegularFile()
    {
        QVERIFY(!captureTimeOf(QString()));
        QVERIFY(!captureTimeOf(path(QStringLiteral("missing.jpg"))));
        QVERIFY(!captureTimeOf(mDir.path()));
        // A FIFO is neither opened for good nor read: the call returns.
        const QString fifo = path(QStringLiteral("fifo.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!captureTimeOf(fifo));
    }

    // The cache gives back what was read for the same state of the file,
    // and reads again once the file has changed.
    void cacheKeepsTimesByStamp()
    {
        const QByteArray jpeg = jpegOf(makeTestImage(64, 48));
        const QString file = path(QStringLiteral("cached.jpg"));
        QVERIFY(writeFile(file, withExif(jpeg, exifTimes("2024:01:01 10:00:00", "1"))));
        CaptureTimeCache cache;
        const std::optional<files::FileStamp> stamp = files::FileStamp::of(file);
        QVERIFY(stamp);
        QVERIFY(!cache.find(*stamp));
        const std::optional<CaptureTime> first = cache.obtain(file);
        QVERIFY(first);
        QCOMPARE(first->wallClockMs, wallClock(2024, 1, 1, 10, 0, 0, 100));
        QCOMPARE(cache.find(*stamp), first);
        QCOMPARE(cache.obtain(file), first);
        QCOMPARE(cache.size(), qsizetype(1));

        QVERIFY(writeFile(file, withExif(jpeg, exifTimes("2024:01:01 10:00:02", "2"))));
        const std::optional<CaptureTime> second = cache.obtain(file);
        QVERIFY(second);
        QCOMPARE(second->wallClockMs, wallClock(2024, 1, 1, 10, 0, 2, 200));
        QCOMPARE(cache.find(*stamp), first);

        // What the loader keeps from the header it read: no camera time
        // means the stamp's modification time.
        files::FileStamp other = *stamp;
        other.inode += 1000;
        const CaptureTime kept = cache.insert(other, std::nullopt);
        QCOMPARE(kept, CaptureTime::fromModified(other.modifiedNs));
        QCOMPARE(cache.find(other), std::optional(kept));
        QVERIFY(!cache.obtain(path(QStringLiteral("missing.jpg"))));
        cache.clear();
        QCOMPARE(cache.size(), qsizetype(0));
    }

    void cacheForgetsTheOldestFirst()
    {
        CaptureTimeCache cache(3);
        files::FileStamp stamp;
        for (quint64 inode = 1; inode <= 4; ++inode) {
            stamp.inode = inode;
            cache.insert(stamp, CaptureTime { qint64(inode), CaptureTime::Source::Exif, false });
        }
        QCOMPARE(cache.size(), qsizetype(3));
        stamp.inode = 1;
        QVERIFY(!cache.find(stamp));
        stamp.inode = 4;
        QCOMPARE(cache.find(stamp)->wallClockMs, qint64(4));
        // Storing a time again does not count it twice.
        stamp.inode = 2;
        cache.insert(stamp, CaptureTime { 22, CaptureTime::Source::Exif, false });
        QCOMPARE(cache.size(), qsizetype(3));
        QCOMPARE(cache.find(stamp)->wallClockMs, qint64(22));
    }

    // The view's read-ahead workers share one cache.
    void cacheIsSharedByThreads()
    {
        const QByteArray jpeg = jpegOf(makeTestImage(32, 24));
        QStringList files;
        for (int i = 0; i < 40; ++i) {
            files << path(QStringLiteral("t%1.jpg").arg(i));
            QVERIFY(writeFile(files.back(),
                withExif(jpeg, exifTimes(QByteArray("2024:01:01 10:00:") + QByteArray::number(10 + i)))));
        }
        CaptureTimeCache cache(16);
        std::atomic<int> wrong { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round) {
                    for (int i = 0; i < files.size(); ++i) {
                        const int k = (i + t * 7) % int(files.size());
                        const std::optional<CaptureTime> time = cache.obtain(files[k]);
                        if (!time || time->wallClockMs != wallClock(2024, 1, 1, 10, 0, 10 + k))
                            ++wrong;
                    }
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(cache.size() <= 16);
    }
};

VORNET_TEST(CaptureTimeTest)
#include "tst_capturetime.moc"
