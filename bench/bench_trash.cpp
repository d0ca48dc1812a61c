// SPDX-License-Identifier: MIT
// The time of one move to the home trash (a temporary XDG_DATA_HOME on the
// same file system), against a plain unlink of the same kind of file: for
// pictures of different names, and for pictures that all have one name, where
// each trashing tries every number already taken before it finds a free one
// (as GLib does).
//
//   bench_trash [FILE_COUNT]

#include "BenchSupport.h"

#include "files/FileNames.h"
#include "files/Trash.h"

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

bool makePicture(const QString &path)
{
    static const QByteArray bytes(200 * 1024, 'x');
    const int fd
        = ::open(files::toFileName(path).value_or("").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

void report(const char *what, const std::vector<double> &times)
{
    std::printf("%-34s median %.3f ms, p95 %.3f ms, last %.3f ms\n", what, median(times),
        percentile(times, 95), times.empty() ? 0.0 : times.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir root;
    if (!root.isValid() || !QDir().mkpath(root.filePath(QStringLiteral("pics")))) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString pictures = root.filePath(QStringLiteral("pics"));
    files::Trash trash(
        files::TrashEnvironment { root.path(), root.filePath(QStringLiteral("data")), uint(::geteuid()) });
    std::printf("%d pictures of 200 KiB in %s\n", count, qPrintable(root.path()));

    std::vector<double> unlinked, distinct, sameName;
    for (int i = 0; i < count; ++i) {
        const QString path = pictures + QStringLiteral("/del_%1.jpg").arg(i);
        if (!makePicture(path))
            return 1;
        const auto started = std::chrono::steady_clock::now();
        if (::unlink(files::toFileName(path)->constData()) != 0)
            return 1;
        unlinked.push_back(elapsedMs(started));
    }
    for (int i = 0; i < count; ++i) {
        const QString path = pictures + QStringLiteral("/img_%1.jpg").arg(i);
        if (!makePicture(path))
            return 1;
        const auto started = std::chrono::steady_clock::now();
        if (!trash.moveToTrash(path).ok())
            return 1;
        distinct.push_back(elapsedMs(started));
    }
    for (int i = 0; i < count; ++i) {
        const QString path = pictures + QStringLiteral("/beach.jpg");
        if (!makePicture(path))
            return 1;
        const auto started = std::chrono::steady_clock::now();
        if (!trash.moveToTrash(path).ok())
            return 1;
        sameName.push_back(elapsedMs(started));
    }
    report("unlink", unlinked);
    report("trash, names all different", distinct);
    report("trash, one name (numbered)", sameName);
    return 0;
}
