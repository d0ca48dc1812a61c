// SPDX-License-Identifier: MIT
// Decodes the preview of every JPEG in a folder the way the main window does
// (191 x 188 at a device pixel ratio of 1) and compares it with libjpeg's own
// fastest route, "djpeg -scale 1/8". Make the pictures first with
// bench/make_photos.sh.
//
//   bench_preview FOLDER [ROUNDS]
//
// Prints, for baseline and progressive files separately, the median time per
// picture of both and the peak memory: for the preview the growth of this
// process's peak resident set over its footprint before the round (the idle
// footprint, plugins loaded), for djpeg the peak resident set of the child.

#include "BenchSupport.h"

#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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
            const LoadResult result = loadImage(file, QSize(191, 188), 1.0, false);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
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
