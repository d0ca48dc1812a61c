// SPDX-License-Identifier: MIT
#include "CaptureTime.h"

#include "files/FileNames.h"
#include "files/RegularFile.h"
#include "imaging/ExifTimeTags.h"
#include "imaging/JpegMarkers.h"
#include "imaging/heif/HeifHandler.h"
#include "imaging/raw/RawTimestamp.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <array>

#include <fcntl.h>
#include <unistd.h>

namespace vornet::imaging {

namespace {

constexpr qint64 kMsPerDay = qint64(24) * 60 * 60 * 1000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number the digits at text[from, from + count) make; -1 unless all are
// digits.
int digits(const QByteArray &text, qsizetype from, int count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Milliseconds of a wall-clock time from 1970-01-01 00:00 of its clock.
qint64 wallClockMs(const QDate &date, const QTime &time)
{
    return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * kMsPerDay + time.msecsSinceStartOfDay();
}

// The wall-clock time of this computer's zone at a moment since the epoch.
qint64 localWallClockMs(qint64 utcMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
    return utcMs + qint64(local.offsetFromUtc()) * 1000;
}

QString suffixOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

} // namespace

QDateTime CaptureTime::dateTime() const
{
    const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(wallClockMs, Qt::UTC);
    return QDateTime(asUtc.date(), asUtc.time(), Qt::LocalTime);
}

CaptureTime CaptureTime::fromModified(qint64 modifiedNs)
{
    // Rounded down, also before 1970.
    const qint64 utcMs = modifiedNs >= 0 ? modifiedNs / 1000000 : -((-modifiedNs + 999999) / 1000000);
    return { localWallClockMs(utcMs), Source::Modified, true };
}

std::optional<CaptureTime> captureTimeFromTags(const ExifTimeTags &tags)
{
    const QByteArray &text = tags.dateTimeOriginal;
    if (text.size() < 19)
        return std::nullopt;
    const auto isDateSeparator = [](char c) { return c == ':' || c == '-'; };
    if (!isDateSeparator(text[4]) || !isDateSeparator(text[7]) || (text[10] != ' ' && text[10] != 'T')
        || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // Year 0 and month 0 are how cameras without a set clock write "none".
    if (year < 1 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime whole(hour, minute, second);
    if (!date.isValid() || !whole.isValid())
        return std::nullopt;

    // "5" is half a second and "05" a twentieth: the digits are a fraction.
    int millis = 0;
    int fractionDigits = 0;
    const QByteArray fraction = tags.subSecTimeOriginal.trimmed();
    for (qsizetype i = 0; i < fraction.size() && isDigit(fraction[i]); ++i) {
        if (fractionDigits < 3)
            millis = millis * 10 + (fraction[i] - '0');
        ++fractionDigits;
    }
    for (int i = fractionDigits; i < 3; ++i)
        millis *= 10;
    const bool subSeconds = fractionDigits > 0;
    return CaptureTime { wallClockMs(date, whole) + (subSeconds ? millis : 0), CaptureTime::Source::Exif,
        subSeconds };
}

std::optional<CaptureTime> captureTimeFromExif(QByteArrayView tiff)
{
    return captureTimeFromTags(readExifTimeTags(tiff));
}

bool isCameraRawSuffix(QStringView suffix)
{
    static const QLatin1String suffixes[] = { QLatin1String("dng"), QLatin1String("cr2"),
        QLatin1String("cr3"), QLatin1String("nef"), QLatin1String("arw"), QLatin1String("orf"),
        QLatin1String("rw2"), QLatin1String("raf"), QLatin1String("pef"), QLatin1String("srw") };
    return std::find(std::begin(suffixes), std::end(suffixes), suffix) != std::end(suffixes);
}

std::optional<CaptureTime> readCaptureTime(QIODevice &device, QStringView formatName)
{
    if (!device.isReadable())
        return std::nullopt;
    if (formatName == QLatin1String("jpg")) {
        const qint64 origin = device.isSequential() ? 0 : device.pos();
        const JpegLayout layout = walkJpegMarkers(device, JpegWalk::HeaderOnly);
        if (!device.isSequential())
            device.seek(origin);
        return captureTimeFromExif(layout.exif);
    }
    if (formatName == QLatin1String("tif"))
        return captureTimeFromTags(readExifTimeTags(device));
    if (formatName == QLatin1String("heic") || formatName == QLatin1String("heif")
        || formatName == QLatin1String("avif"))
        return captureTimeFromExif(HeifHandler::exifOf(&device));
    if (isCameraRawSuffix(formatName)) {
        const std::optional<qint64> seconds = rawTimestamp(device);
        if (!seconds)
            return std::nullopt;
        // LibRaw made the seconds of the file's local time with mktime:
        // this zone's offset at that moment gives the wall-clock time back.
        return CaptureTime { localWallClockMs(*seconds * 1000), CaptureTime::Source::CameraRaw, false };
    }
    return std::nullopt;
}

std::optional<CaptureTime> readCaptureTime(QByteArrayView firstBytes, QStringView formatName)
{
    QByteArray bytes = QByteArray::fromRawData(firstBytes.data(), firstBytes.size());
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readCaptureTime(buffer, formatName);
}

QString captureTimeFormat(QIODevice &device, const QString &path)
{
    const QString suffix = suffixOf(path);
    if (isCameraRawSuffix(suffix))
        return suffix;
    const QByteArray head = device.peek(4);
    if (head.startsWith("\xff\xd8"))
        return QStringLiteral("jpg");
    if (head == QByteArrayView("II*\0", 4) || head == QByteArrayView("MM\0*", 4))
        return QStringLiteral("tif");
    const QByteArray heif = HeifHandler::formatOf(&device);
    if (!heif.isEmpty())
        return QString::fromLatin1(heif);
    return suffix;
}

std::optional<CaptureTime> captureTimeOf(const QString &path)
{
    const std::optional<QByteArray> name = files::toFileName(path);
    if (!name || name->isEmpty())
        return std::nullopt;
    // Only a regular file, opened without blocking (a FIFO may have the name).
    const files::RegularFile::Opened opened = files::RegularFile::open(*name, O_RDONLY);
    if (opened.result != files::RegularFile::Result::Opened)
        return std::nullopt;
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return std::nullopt;
    }
    const std::optional<CaptureTime> told = readCaptureTime(file, captureTimeFormat(file, path));
    if (told)
        return told;
    const timespec &modified = opened.info.st_mtim;
    return CaptureTime::fromModified(qint64(modified.tv_sec) * 1000000000 + modified.tv_nsec);
}

} // namespace vornet::imaging
