// SPDX-License-Identifier: MIT
#include "common/ExifFixtures.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"

#include "imaging/CaptureTime.h"
#include "imaging/Series.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// A picture of the list at index, taken at that many milliseconds (none
// when negative), by its camera's clock or by its modification time.
struct Shot
{
    qint32 index;
    qint64 ms;
    CaptureTime::Source source = CaptureTime::Source::Exif;
};

std::vector<TimedPicture> picturesOf(const std::vector<Shot> &shots)
{
    std::vector<TimedPicture> pictures;
    const qint64 base = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    for (const Shot &shot : shots) {
        TimedPicture picture { shot.index, std::nullopt };
        if (shot.ms >= 0)
            picture.time = CaptureTime { base + shot.ms, shot.source, shot.ms % 1000 != 0 };
        pictures.push_back(picture);
    }
    return pictures;
}

// "first+count:place" for each picture, e.g. "0+3:1 0+3:2 0+3:3 3+1:1".
QString placesText(const std::vector<SeriesPlace> &places)
{
    QStringList parts;
    for (const SeriesPlace &place : places)
        parts << QStringLiteral("%1+%2:%3").arg(place.first).arg(place.count).arg(place.place);
    return parts.join(QLatin1Char(' '));
}

constexpr auto Modified = CaptureTime::Source::Modified;
constexpr auto Raw = CaptureTime::Source::CameraRaw;

} // namespace

Q_DECLARE_METATYPE(std::vector<Shot>)

// Series: runs of pictures next to each other in the list taken within 2 s
// of the one before.
class SeriesTest : public QObject
{
    Q_OBJECT

private slots:
    void findsSeries_data()
    {
        QTest::addColumn<std::vector<Shot>>("shots");
        QTest::addColumn<QString>("places");
        QTest::newRow("none") << std::vector<Shot> {} << "";
        QTest::newRow("one picture") << std::vector<Shot> { { 4, 0 } } << "4+1:1";
        QTest::newRow("a burst of three, then a lone one") << std::vector<Shot> { { 0, 0 }, { 1, 300 },
            { 2, 650 }, { 3, 60000 } } << "0+3:1 0+3:2 0+3:3 3+1:1";
        QTest::newRow("equal times") << std::vector<Shot> { { 0, 5000 }, { 1, 5000 }, { 2, 5000 } }
                                     << "0+3:1 0+3:2 0+3:3";
        // 2.0 s belongs to the series: a whole-second clock shows a gap of
        // a little over 1 s as 2 s when the second turns over between.
        QTest::newRow("2.0 s exactly") << std::vector<Shot> { { 0, 0 }, { 1, 2000 } } << "0+2:1 0+2:2";
        QTest::newRow("a millisecond more") << std::vector<Shot> { { 0, 0 }, { 1, 2001 } } << "0+1:1 1+1:1";
        QTest::newRow("sub-seconds: 1.95 s")
            << std::vector<Shot> { { 0, 100 }, { 1, 2050 } } << "0+2:1 0+2:2";
        QTest::newRow("sub-seconds: 2.05 s")
            << std::vector<Shot> { { 0, 950 }, { 1, 3000 } } << "0+1:1 1+1:1";
        // Each gap is measured from the one before, not from the first.
        QTest::newRow("a long run of short gaps") << std::vector<Shot> { { 0, 0 }, { 1, 1900 }, { 2, 3800 },
            { 3, 5700 }, { 4, 7600 } } << "0+5:1 0+5:2 0+5:3 0+5:4 0+5:5";
        QTest::newRow("two series back to back") << std::vector<Shot> { { 0, 0 }, { 1, 500 }, { 2, 10000 },
            { 3, 10400 }, { 4, 10800 } } << "0+2:1 0+2:2 2+3:1 2+3:2 2+3:3";
        // Two cameras' pictures sorted by name step back and forth.
        QTest::newRow("a little back in time")
            << std::vector<Shot> { { 0, 3000 }, { 1, 1500 }, { 2, 2500 } } << "0+3:1 0+3:2 0+3:3";
        QTest::newRow("far back in time") << std::vector<Shot> { { 0, 90000 }, { 1, 1500 } } << "0+1:1 1+1:1";
        // Without a camera time, the modification time counts.
        QTest::newRow("by modification time")
            << std::vector<Shot> { { 0, 0, Modified }, { 1, 1200, Modified }, { 2, 40000, Modified } }
            << "0+2:1 0+2:2 2+1:1";
        QTest::newRow("one without EXIF among ones with it")
            << std::vector<Shot> { { 0, 0 }, { 1, 900, Modified }, { 2, 1800 } } << "0+3:1 0+3:2 0+3:3";
        QTest::newRow("whole seconds of a RAW file")
            << std::vector<Shot> { { 0, 0, Raw }, { 1, 1000, Raw }, { 2, 3000, Raw } } << "0+3:1 0+3:2 0+3:3";
        QTest::newRow("no time at all breaks the run")
            << std::vector<Shot> { { 0, 0 }, { 1, -1 }, { 2, 100 }, { 3, 200 } } << "0+1:1 1+1:1 2+2:1 2+2:2";
        QTest::newRow("a picture not given breaks the run") << std::vector<Shot> { { 5, 0 }, { 6, 100 },
            { 8, 200 }, { 9, 300 } } << "5+2:1 5+2:2 8+2:1 8+2:2";
        QTest::newRow("starting anywhere in the list")
            << std::vector<Shot> { { 41, 0 }, { 42, 10 }, { 43, 20 } } << "41+3:1 41+3:2 41+3:3";
    }

    void findsSeries()
    {
        QFETCH(std::vector<Shot>, shots);
        QFETCH(QString, places);
        const std::vector<TimedPicture> pictures = picturesOf(shots);
        const std::vector<SeriesPlace> found = findSeries(pictures);
        QCOMPARE(found.size(), pictures.size());
        QCOMPARE(placesText(found), places);
    }

    // From files made in code with given capture times, one of them without
    // any (its modification time then counts), to the series they make.
    void findsSeriesOfFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray jpeg = jpegBytes(makeTestImage(48, 32));
        struct File
        {
            const char *name;
            QByteArray dateTime;
            QByteArray subSec;
        };
        const File files[] = {
            { "a.jpg", "2024:06:01 10:00:00", "10" },
            { "b.jpg", "2024:06:01 10:00:01", "90" },
            { "c.jpg", "2024:06:01 10:00:03", "95" }, // 2.05 s after b
            { "d.jpg", QByteArray(), QByteArray() }, // modified at 10:00:05.0
            { "e.jpg", "2024:06:01 10:00:06", "" },
            { "f.jpg", "2024:06:01 11:00:00", "" },
        };
        std::vector<TimedPicture> pictures;
        for (const File &file : files) {
            const QString path = dir.filePath(QLatin1String(file.name));
            const QByteArray bytes
                = file.dateTime.isEmpty() ? jpeg : withExif(jpeg, exifTimes(file.dateTime, file.subSec));
            QVERIFY(writeFile(path, bytes));
            QVERIFY(setModifiedTo(path, QDateTime(QDate(2024, 6, 1), QTime(10, 0, 5), Qt::LocalTime)));
            pictures.push_back({ qint32(pictures.size()), captureTimeOf(path) });
            QVERIFY(pictures.back().time);
        }
        QCOMPARE(pictures[3].time->source, CaptureTime::Source::Modified);
        QCOMPARE(placesText(findSeries(pictures)), QStringLiteral("0+2:1 0+2:2 2+3:1 2+3:2 2+3:3 5+1:1"));
        const SeriesPlace place = findSeries(pictures)[3];
        QVERIFY(place.isSeries());
        QVERIFY(!findSeries(pictures)[5].isSeries());
    }
};

VORNET_TEST(SeriesTest)
#include "tst_series.moc"
