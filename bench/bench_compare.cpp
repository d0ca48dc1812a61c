// SPDX-License-Identifier: MIT
// What comparing a series costs besides showing the pictures: the sharpness
// figure of a 24 MP picture (decoded as the JPEG and HEIF readers give it)
// on one core, whole and for the part a zoomed pane shows, focus peaking of
// a picture at 1920 x 1080, and reading capture times from files. Prints
// the figure of one scene blurred by known Gaussian radii too. The pictures
// are made in code; nothing is read but the scratch files it writes.
//
//   QT_QPA_PLATFORM=offscreen bench_compare [--runs N]

#include "common/BlurFixtures.h"
#include "common/ExifFixtures.h"

#include "files/FileStamp.h"
#include "imaging/CaptureTime.h"
#include "imaging/CaptureTimeCache.h"
#include "imaging/FocusPeaking.h"
#include "imaging/Sharpness.h"

#include "BenchSupport.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <sched.h>

using namespace vornet;
using namespace vornet::bench;
using namespace vornet::imaging;

namespace {

constexpr double kSharpnessGoalMs = 30;

struct Timing
{
    double median = 0;
    double p90 = 0;
};

Timing timed(int runs, const std::function<void()> &run)
{
    run(); // warm caches and pages
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto started = std::chrono::steady_clock::now();
        run();
        times.push_back(elapsedMs(started));
    }
    return { median(times), percentile(times, 90) };
}

void row(const char *what, const Timing &timing, double goal = -1)
{
    std::printf("%-58s %8.2f %8.2f", what, timing.median, timing.p90);
    if (goal > 0)
        std::printf(
            "   goal <= %.0f ms: %s", goal, timing.median <= goal && timing.p90 <= goal ? "met" : "NOT met");
    std::printf("\n");
}

// Keeps a result from being optimised away.
volatile double gSink = 0;

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int runs = 31;
    const QStringList arguments = app.arguments();
    const qsizetype runsAt = arguments.indexOf(QStringLiteral("--runs"));
    if (runsAt > 0 && runsAt + 1 < arguments.size())
        runs = qMax(1, arguments.at(runsAt + 1).toInt());

    // One core: the figure is computed on one worker.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    std::printf("bench_compare: %d runs a row, %s\n\n", runs, pinned ? "pinned to one core" : "NOT pinned");

    const QImage photo = test::makeDetailScene(QSize(6000, 4000));
    const QImage heifPhoto = photo.convertToFormat(QImage::Format_RGBX8888);
    const QImage shown = test::makeDetailScene(QSize(1920, 1080));

    std::printf("%-58s %8s %8s\n", "", "median", "p90 ms");
    row("sharpness, 24 MP RGB32 (JPEG), whole", timed(runs, [&] { gSink = sharpnessOf(photo)->figure; }),
        kSharpnessGoalMs);
    row("sharpness, 24 MP RGBX8888 (HEIF), whole",
        timed(runs, [&] { gSink = sharpnessOf(heifPhoto)->figure; }), kSharpnessGoalMs);
    // A quarter of a 1920 x 1080 screen at 100 %: 960 x 540 of 6000 x 4000.
    const QRectF pane(0.42, 0.40, 960.0 / 6000, 540.0 / 4000);
    row("sharpness, 24 MP RGB32, the part a 2 x 2 pane shows at 100 %",
        timed(runs, [&] { gSink = sharpnessOf(photo, pane)->figure; }));
    row("sharpness, 1920 x 1080 (a fitted picture), whole",
        timed(runs, [&] { gSink = sharpnessOf(shown)->figure; }));
    row("focus peaking, 1920 x 1080", timed(runs, [&] { gSink = focusPeaking(shown).width(); }));
    row("focus peaking, 960 x 540 (a 2 x 2 pane)",
        timed(runs, [&] { gSink = focusPeaking(shown.copy(0, 0, 960, 540)).width(); }));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QByteArray jpeg = test::withExif(test::jpegBytes(test::makeDetailScene(QSize(1600, 1200)), 90),
        test::exifTimes("2024:06:01 10:00:00", "25"));
    const QString jpegFile = dir.filePath(QStringLiteral("photo.jpg"));
    const QString heicFile = dir.filePath(QStringLiteral("photo.heic"));
    const QString dngFile = dir.filePath(QStringLiteral("photo.dng"));
    test::DngParts dng;
    dng.jpegPreview = jpeg;
    dng.dateTime = "2024:06:01 10:00:00";
    const bool written = writeWholeFile(jpegFile, jpeg) && writeWholeFile(dngFile, test::makeDng(dng))
        && test::encodeHeicWithExif(
            heicFile, test::makeDetailScene(QSize(1600, 1200)), test::exifTimes("2024:06:01 10:00:00", "25"))
               .isEmpty();
    if (!written) {
        std::printf("cannot write the scratch pictures\n");
        return 1;
    }
    std::printf("\n");
    row("capture time of a JPEG (open, marker walk, EXIF)",
        timed(runs, [&] { gSink = captureTimeOf(jpegFile)->wallClockMs; }));
    // The scans of a progressive photograph are not walked for its header.
    const QString progressiveFile = dir.filePath(QStringLiteral("progressive.jpg"));
    {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(true);
        if (!writer.write(photo)
            || !writeWholeFile(
                progressiveFile, test::withExif(encoded, test::exifTimes("2024:06:01 10:00:00", "25")))) {
            std::printf("cannot write the progressive photograph\n");
            return 1;
        }
        std::printf("(a progressive 24 MP JPEG of %.1f MB)\n", double(encoded.size()) / (1024 * 1024));
    }
    row("capture time of a progressive 24 MP JPEG",
        timed(runs, [&] { gSink = captureTimeOf(progressiveFile)->wallClockMs; }));
    QFile open(jpegFile);
    open.open(QIODevice::ReadOnly);
    row("capture time of a JPEG from the open file",
        timed(runs, [&] { gSink = readCaptureTime(open, u"jpg")->wallClockMs; }));
    row("capture time of a HEIC (libheif)",
        timed(runs, [&] { gSink = captureTimeOf(heicFile)->wallClockMs; }));
    row("capture time of a DNG (LibRaw)", timed(runs, [&] { gSink = captureTimeOf(dngFile)->wallClockMs; }));
    CaptureTimeCache cache;
    cache.obtain(jpegFile);
    row("capture time of a JPEG kept in the cache (stat + lookup)",
        timed(runs, [&] { gSink = cache.obtain(jpegFile)->wallClockMs; }));

    std::printf("\nsharpness of one scene of 6000 x 4000, blurred by a Gaussian of sigma pixels:\n");
    std::printf("%8s %10s\n", "sigma", "figure");
    for (const double sigma : { 0.0, 1.0, 2.0, 4.0, 8.0 }) {
        const std::optional<Sharpness> sharpness = sharpnessOf(test::gaussianBlurred(photo, sigma));
        std::printf("%8.1f %10.1f\n", sigma, sharpness ? sharpness->figure : -1.0);
    }
    return 0;
}
