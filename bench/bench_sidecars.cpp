// SPDX-License-Identifier: MIT
// What looking for a picture's sidecars costs on every delete and filing, in
// a folder of many pictures: without sidecars, with a "<name>.<ext>.xmp" for
// each, and with a "<base>.xmp" for each (which makes the folder's names be
// looked through for the other picture of a pair). Each right after the
// file list read the folder, as after every delete and filing, whose names
// the look then uses; and after a change in the folder that no read of the
// list followed, when the look reads the folder itself. Against one read of
// the folder, which every delete and move costs anyway when the list is read
// again.
//
//   bench_sidecars [PICTURE_COUNT]

#include "BenchSupport.h"

#include "files/FileMask.h"
#include "files/FileNames.h"
#include "files/FolderReader.h"
#include "files/Sidecars.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::bench;

namespace {

const files::FileMask Pictures(
    QStringLiteral("*.jpg;*.gif;*.bmp;*.pcx;*.png;*.tif;*.webp;*.heic;*.heif;*.avif;"
                   "*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*.pef;*.srw"));

bool makeFile(const QString &path)
{
    const int fd
        = ::open(files::toFileName(path).value_or("").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
}

QString pictureName(int i)
{
    return QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

template <typename Work> std::vector<double> timed(int rounds, Work work)
{
    return timed(
        rounds, [](int) {}, work);
}

// prepare(round) runs before each timed work(round), outside the time.
template <typename Prepare, typename Work> std::vector<double> timed(int rounds, Prepare prepare, Work work)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        prepare(round);
        const auto start = std::chrono::steady_clock::now();
        work(round);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

void report(const char *what, const std::vector<double> &times)
{
    std::printf("%-58s median %.3f ms, p95 %.3f ms\n", what, median(times), percentile(times, 95));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = 200;
    QTemporaryDir root;
    if (!root.isValid() || count < 1)
        return 1;
    const char *forms[] = { "none", "own", "base" };
    for (const char *form : forms) {
        const QString folder = root.filePath(QLatin1String(form));
        if (!QDir().mkpath(folder))
            return 1;
        for (int i = 0; i < count; ++i) {
            const QString name = pictureName(i);
            if (!makeFile(folder + QLatin1Char('/') + name))
                return 1;
            const QString sidecar = qstrcmp(form, "own") == 0 ? name + QStringLiteral(".xmp")
                : qstrcmp(form, "base") == 0 ? files::Sidecars::baseName(name) + QStringLiteral(".xmp")
                                             : QString();
            if (!sidecar.isEmpty() && !makeFile(folder + QLatin1Char('/') + sidecar))
                return 1;
        }
    }
    std::printf("%d pictures a folder, %d rounds\n", count, rounds);
    int found = 0;
    for (const char *form : forms) {
        const QString folder = root.filePath(QLatin1String(form));
        const QString scratch = folder + QStringLiteral("/.scratch");
        const auto look = [&](int round) {
            found += int(files::Sidecars::of(folder, pictureName(round * 37 % count), Pictures).size());
        };
        const std::vector<double> afterList = timed(
            rounds, [&](int) { files::FolderReader::files(folder, Pictures); }, look);
        report(qPrintable(QStringLiteral("sidecars of one picture, %1, after the list's read")
                              .arg(QLatin1String(form))),
            afterList);
        const std::vector<double> afterChange = timed(
            rounds,
            [&](int) {
                if (!makeFile(scratch) || ::unlink(files::toFileName(scratch).value_or("").constData()) != 0)
                    std::fprintf(stderr, "cannot change the folder\n");
            },
            look);
        report(qPrintable(
                   QStringLiteral("sidecars of one picture, %1, after a change").arg(QLatin1String(form))),
            afterChange);
    }
    const QString folder = root.filePath(QStringLiteral("none"));
    const std::vector<double> reads = timed(
        rounds, [&](int) { found += int(files::FolderReader::files(folder, Pictures).names.size()); });
    report("one read of the folder (the list's re-read)", reads);
    return found > 0 ? 0 : 1;
}
