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

#include "platform/ImageFormats.h"
#include "platform/ImageLoader.h"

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

using namespace vornet::platform;

namespace {

struct Sample
{
    double milliseconds = 0;
    long peakKb = 0;
};

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Makes VmHWM start again from the current resident set (Linux 4.0 and later).
bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Whether the frame header is the progressive one (SOF2), read up to the scan.
bool isProgressive(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(1 << 20);
    qsizetype pos = 2;
    while (pos + 4 <= head.size() && quint8(head[pos]) == 0xff) {
        const quint8 marker = quint8(head[pos + 1]);
        if (marker == 0xc2)
            return true;
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xda)
            return false;
        pos += 2 + ((quint8(head[pos + 2]) << 8) | quint8(head[pos + 3]));
    }
    return false;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// One djpeg run; -1 ms when it could not be run or failed.
Sample runDjpeg(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return { -1, 0 };
    if (child == 0) {
        execlp("djpeg", "djpeg", "-scale", "1/8", "-outfile", "/dev/null", file.constData(),
            static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return { -1, 0 };
    return { elapsedMs(started), usage.ru_maxrss };
}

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
            const Sample sample = runDjpeg(file);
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
