// SPDX-License-Identifier: MIT
// Decodes the preview of every JPEG in a folder the way the main window does
// (191 x 188 at a device pixel ratio of 1) and compares it with libjpeg's own
// fastest route, "djpeg -scale 1/8". Make the pictures first with
// bench/make_photos.sh.
//
//   bench_preview FOLDER [ROUNDS]
//   bench_preview --hostile FOLDER [ROUNDS]
//       writes (once) into FOLDER the hostile files of the tests' table
//       (tests/common/HostileFiles.h: scan and coefficient bombs as JPEG and
//       as DNG and NEF previews, HEIC grids, the largest AVIF and WebP, PNG,
//       BMP, TIFF and PCX claiming 65536 x 65536, a TIFF of 5000 pages), a
//       DNG of 108 MB with a full-size preview, and three 16384 x 16384
//       progressive JPEGs (then FOLDER also serves bench_stepping --memory).
//       Prints for each how long the loader takes to refuse (or show) it and
//       the peak resident memory it needed, against the goal of 2 s and the
//       decode budget plus 64 MiB, as met or not.
//   bench_preview --colours FOLDER [ROUNDS]
//       writes (once) a copy of every JPEG in FOLDER tagged with a Display P3
//       profile (the same bytes with an ICC segment put in) into
//       FOLDER/display-p3 and prints the median decoding of the copies,
//       converted to sRGB, against that of the untagged originals, baseline
//       and progressive apart, at the preview's size, at the large view's
//       1920 x 1080 and whole, with the conversion's own time; goal <= 1.15x
//       at the preview's size.
//
// Prints, for baseline and progressive files separately, the median time per
// picture of both and the peak memory: for the preview the growth of this
// process's peak resident set over its footprint before the round (the idle
// footprint, plugins loaded), for djpeg the peak resident set of the child.

#include "BenchSupport.h"

#include "common/HostileFiles.h"

#include "imaging/ColourProfile.h"
#include "imaging/DecodeBudget.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vornet::imaging;
using namespace vornet::bench;

namespace {

void benchmark(const char *kind, const QStringList &files, int rounds)
{
    if (files.isEmpty()) {
        std::printf("%s: no files\n", kind);
        return;
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    long djpegPeakKb = 0;
    int failures = 0;
    QSize pictureSize;

    if (!resetPeak())
        std::printf("%s: cannot reset the peak resident set; the figure includes earlier peaks\n", kind);
    const long startKb = statusKb("VmRSS");
    for (int round = 0; round < rounds; ++round) {
        for (const QString &file : files) {
            const auto started = std::chrono::steady_clock::now();
            const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
            ours.push_back(elapsedMs(started));
            if (result.status != LoadStatus::Loaded)
                ++failures;
            pictureSize = result.picture.size();
        }
    }
    const long peakKb = statusKb("VmHWM");

    for (int round = 0; round < rounds; ++round) {
        for (const QString &file : files) {
            const DjpegRun sample = runDjpeg(file);
            if (sample.milliseconds < 0) {
                std::printf("%s: djpeg failed on %s\n", kind, qPrintable(file));
                return;
            }
            theirs.push_back(sample.milliseconds);
            djpegPeakKb = std::max(djpegPeakKb, sample.peakKb);
        }
    }

    const double oursMs = median(ours);
    const double theirsMs = median(theirs);
    std::printf("%s: %lld files x %d rounds, preview %dx%d, %d not loaded\n", kind, qlonglong(files.size()),
        rounds, pictureSize.width(), pictureSize.height(), failures);
    std::printf("  loadImage      median %8.1f ms/picture   peak RSS growth %7.1f MB\n", oursMs,
        (peakKb - startKb) / 1024.0);
    std::printf("  djpeg -scale 1/8 median %6.1f ms/picture   peak RSS        %7.1f MB\n", theirsMs,
        djpegPeakKb / 1024.0);
    std::printf("  ratio %.2f (goal <= 1.15)\n", theirsMs > 0 ? oursMs / theirsMs : 0.0);
}

bool writeProgressive(const QString &path, const QImage &image)
{
    QImageWriter writer(path, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(75);
    return writer.write(image);
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, QColor(30, 90, 200));
    fill.setColorAt(1, QColor(230, 200, 40));
    painter.fillRect(image.rect(), fill);
    return image;
}

// A DNG of 108 MB whose preview is a full-size JPEG of 8000 x 6000 (some
// tens of megabytes of fine noise), the rest raw data.
QByteArray largeDng()
{
    QImage preview(8000, 6000, QImage::Format_RGB32);
    QRandomGenerator random(9);
    for (int y = 0; y < preview.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(preview.scanLine(y));
        for (int x = 0; x < preview.width(); ++x)
            line[x] = (random.generate() & 0x1f1f1f) | 0xff604060u;
    }
    vornet::test::DngParts parts;
    parts.jpegPreview = vornet::test::jpegBytes(preview, 92);
    const qint64 rawBytes = qMax<qint64>(7200 * 2 * 24, 108000000 - parts.jpegPreview.size());
    parts.rawSize = QSize(7200, int(rawBytes / (7200 * 2)));
    return vornet::test::makeDng(parts);
}

bool progressOnly(qint32)
{
    return true;
}

int hostile(const QString &folderPath, int rounds)
{
    if (!QDir().mkpath(folderPath))
        return 1;
    const QDir folder(folderPath);
    struct Row
    {
        QString path;
        QString what;
        LoadStatus expected;
    };
    QList<Row> rows;
    for (const vornet::test::HostileFile &file : vornet::test::hostileFiles()) {
        const QString path = folder.filePath(file.name);
        if (!QFile::exists(path)) {
            const QByteArray bytes = file.make();
            if (bytes.isEmpty() || !writeWholeFile(path, bytes)) {
                std::printf("cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        rows.append({ path, file.what, file.status });
    }
    const QString dng = folder.filePath(QStringLiteral("large.dng"));
    if (!QFile::exists(dng) && !writeWholeFile(dng, largeDng())) {
        std::printf("cannot write %s\n", qPrintable(dng));
        return 1;
    }
    rows.append({ dng, QStringLiteral("DNG of 108 MB, preview 8000 x 6000"), LoadStatus::Loaded });
    for (int i = 1; i <= 3; ++i) {
        const QString huge = folder.filePath(QStringLiteral("huge-%1.jpg").arg(i));
        if (!QFile::exists(huge) && !writeProgressive(huge, gradient(16384, 16384))) {
            std::printf("cannot write %s\n", qPrintable(huge));
            return 1;
        }
        rows.append(
            { huge, QStringLiteral("progressive JPEG of 16384 x 16384"), LoadStatus::TooLargeToDecode });
    }

    ensureImageFormats();
    QImageReader::supportedImageFormats();
    static const char *const statuses[] = { "Loaded", "NoFile", "Damaged", "TooLarge", "Stopped",
        "Unreadable", "TooManyScans", "TooLargeToDecode", "ReadError" };
    DecodeBudget &budget = DecodeBudget::shared();
    const double goalMiB = budget.totalBytes() / 1048576.0 + 64;
    constexpr double GoalMs = 2000;
    std::printf(
        "%d rounds a file at 191 x 188; goal: at most %.0f ms and a peak resident set growth of at most "
        "%.0f MiB (the decode budget plus 64 MiB)\n",
        rounds, GoalMs, goalMiB);
    std::printf("%-21s %-44s %8s  %-16s %9s %9s %10s %10s  %s\n", "file", "what", "MB", "status", "median ms",
        "max ms", "peak MiB", "budget MiB", "goal");
    int missed = 0;
    for (const Row &row : std::as_const(rows)) {
        std::vector<double> times;
        LoadStatus status = LoadStatus::NoFile;
        // What earlier rows freed goes back to the system first, so that the
        // row's own memory shows in the growth.
        malloc_trim(0);
        if (!resetPeak())
            std::printf("cannot reset the peak resident set; the figure includes earlier peaks\n");
        const long startKb = statusKb("VmRSS");
        budget.resetPeak();
        for (int round = 0; round < rounds; ++round) {
            const auto started = std::chrono::steady_clock::now();
            status = loadImage(row.path, QSize(191, 188), 1.0, progressOnly).status;
            times.push_back(elapsedMs(started));
        }
        const double peakMiB = (statusKb("VmHWM") - startKb) / 1024.0;
        const double slowest = percentile(times, 100);
        const bool expected = status == row.expected;
        const bool met = expected && slowest <= GoalMs && peakMiB <= goalMiB;
        missed += met ? 0 : 1;
        std::printf("%-21s %-44s %8.2f  %-16s %9.2f %9.2f %10.1f %10.1f  %s\n",
            qPrintable(QFileInfo(row.path).fileName()), qPrintable(row.what),
            QFileInfo(row.path).size() / 1e6, statuses[int(status)], median(times), slowest, peakMiB,
            budget.peakBytes() / 1048576.0,
            met            ? "met"
                : expected ? "NOT MET"
                           : "NOT MET (unexpected status)");
    }
    std::printf("%s\n",
        missed == 0 ? "every row met its goal"
                    : qPrintable(QStringLiteral("%1 rows did not meet their goal").arg(missed)));
    return missed == 0 ? 0 : 3;
}

// The JPEG with an APP2 ICC_PROFILE segment holding profile put in right after
// its start-of-image marker, as a camera writes it; empty when it is no JPEG.
QByteArray withIccProfile(const QByteArray &jpeg, const QByteArray &profile)
{
    if (!jpeg.startsWith(QByteArray("\xff\xd8", 2)))
        return {};
    const QByteArray payload = QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile;
    const int length = int(payload.size()) + 2;
    const char header[] = { char(0xff), char(0xe2), char(length >> 8), char(length & 0xff) };
    return jpeg.left(2) + QByteArray(header, 4) + payload + jpeg.mid(2);
}

void timeConversion(const char *kind, const QStringList &plain, const QStringList &tagged, int rounds)
{
    if (plain.isEmpty()) {
        std::printf("%s: no files\n", kind);
        return;
    }
    struct View
    {
        const char *name;
        QSize size;
        Fit fit;
    };
    // The whole picture is what the large view's zoom to 100% decodes.
    const View views[] = { { "preview 191 x 188", QSize(191, 188), Fit::Stretch },
        { "large view 1920 x 1080", QSize(1920, 1080), Fit::Inside },
        { "whole picture", QSize(), Fit::Inside } };
    const QColorSpace displayP3(QColorSpace::DisplayP3);
    for (const View &view : views) {
        std::vector<double> untaggedMs;
        std::vector<double> taggedMs;
        std::vector<double> conversionMs;
        int failures = 0;
        QSize shown;
        const auto timed = [&view](const QString &file, std::vector<double> &times) {
            const auto started = std::chrono::steady_clock::now();
            LoadResult result = loadImage(file, view.size, 1.0, {}, nullptr, view.fit);
            times.push_back(elapsedMs(started));
            return result;
        };
        // Interleaved, so that both see the same state of the machine, and
        // each first in every other round.
        for (int round = 0; round < rounds; ++round) {
            for (qsizetype i = 0; i < plain.size(); ++i) {
                LoadResult original;
                LoadResult converted;
                if (round % 2 == 0) {
                    original = timed(plain.at(i), untaggedMs);
                    converted = timed(tagged.at(i), taggedMs);
                } else {
                    converted = timed(tagged.at(i), taggedMs);
                    original = timed(plain.at(i), untaggedMs);
                }
                failures += int(original.status != LoadStatus::Loaded)
                    + int(converted.status != LoadStatus::Loaded);
                shown = converted.picture.size();
                // The conversion on its own, of the same picture.
                QImage picture = original.picture;
                picture.setColorSpace(displayP3);
                picture.detach();
                const auto started = std::chrono::steady_clock::now();
                convertToSrgb(picture);
                conversionMs.push_back(elapsedMs(started));
            }
        }
        const double untagged = median(untaggedMs);
        const double withProfile = median(taggedMs);
        const double ratio = untagged > 0 ? withProfile / untagged : 0.0;
        std::printf("%s, %s: %lld files x %d rounds, shown %dx%d, %d not loaded\n", kind, view.name,
            qlonglong(plain.size()), rounds, shown.width(), shown.height(), failures);
        std::printf("  untagged            median %8.1f ms/picture\n", untagged);
        std::printf("  Display P3, to sRGB median %8.1f ms/picture (the conversion alone %.2f ms)\n",
            withProfile, median(conversionMs));
        if (view.fit == Fit::Stretch)
            std::printf("  ratio %.3f (goal <= 1.15: %s)\n", ratio, ratio <= 1.15 ? "met" : "not met");
        else
            std::printf("  ratio %.3f\n", ratio);
    }
}

int colours(const QString &folderPath, int rounds)
{
    const QDir folder(folderPath);
    const QStringList names = folder.entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    // Beside the originals, where bench_preview FOLDER does not list them.
    const QString copies = folder.filePath(QStringLiteral("display-p3"));
    if (!QDir().mkpath(copies)) {
        std::printf("cannot make %s\n", qPrintable(copies));
        return 1;
    }
    QStringList plain;
    QStringList tagged;
    for (const QString &name : names) {
        const QString copy = QDir(copies).filePath(name);
        if (!QFile::exists(copy)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)
                || !writeWholeFile(copy, withIccProfile(file.readAll(), profile))) {
                std::printf("cannot write %s\n", qPrintable(copy));
                return 1;
            }
        }
        plain << folder.filePath(name);
        tagged << copy;
    }
    if (plain.isEmpty()) {
        std::printf("no JPEGs in %s (bench/make_photos.sh makes them)\n", qPrintable(folderPath));
        return 1;
    }
    ensureImageFormats();
    QImageReader::supportedImageFormats();
    QStringList plainBaseline, taggedBaseline, plainProgressive, taggedProgressive;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const bool progressive = isProgressive(plain.at(i));
        (progressive ? plainProgressive : plainBaseline) << plain.at(i);
        (progressive ? taggedProgressive : taggedBaseline) << tagged.at(i);
    }
    timeConversion("baseline", plainBaseline, taggedBaseline, rounds);
    timeConversion("progressive", plainProgressive, taggedProgressive, rounds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--hostile"))
        return hostile(args.at(2), args.size() > 3 ? qMax(1, args.at(3).toInt()) : 5);
    if (args.size() > 2 && args.at(1) == QLatin1String("--colours"))
        return colours(args.at(2), args.size() > 3 ? qMax(1, args.at(3).toInt()) : 5);
    if (args.size() < 2) {
        std::fprintf(stderr,
            "usage: %s FOLDER [ROUNDS] | --hostile FOLDER [ROUNDS] | --colours FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const QDir folder(args.at(1));
    const int rounds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 5;
    const QStringList names
        = folder.entryList({ QStringLiteral("*.jpg"), QStringLiteral("*.jpeg") }, QDir::Files, QDir::Name);
    QStringList baseline;
    QStringList progressive;
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        (isProgressive(path) ? progressive : baseline) << path;
    }

    // The idle footprint includes the loaded image plugins.
    ensureImageFormats();
    QImageReader::supportedImageFormats();
    std::printf("idle RSS %.1f MB\n", statusKb("VmRSS") / 1024.0);

    benchmark("baseline", baseline, rounds);
    benchmark("progressive", progressive, rounds);
    return 0;
}
