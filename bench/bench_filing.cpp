// SPDX-License-Identifier: MIT
// Filing speed of the file services: a 200 MB picture copied into a target
// folder on the same file system, against "cp" followed by a sync of the copy
// in the same run (both end with the data on disk; ours also syncs the
// folder), copied over a file of the same name there (Overwrite: the same
// copy, then one rename over the name), the same with Delete to Trash (the
// old file linked into a home trash on the same file system first), and moved
// there (one rename, whatever the size).
//
//   bench_filing [FOLDER] [MEGABYTES] [ROUNDS]
//
// FOLDER (default: the temporary folder) decides the file system. The source
// stays in the page cache for both copies, so the figures compare the copy
// paths, not the disk's read speed.

#include "BenchSupport.h"

#include "files/FileServices.h"
#include "files/Trash.h"
#include "mainwindow/ProgramTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::bench;

namespace {

bool makeSource(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (qint64 written = 0; written < bytes; written += block.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    return file.flush() && ::fsync(file.handle()) == 0;
}

// Runs a shell command; the time in ms, -1 when it failed.
double runShell(const QByteArray &command)
{
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return elapsedMs(started);
}

QByteArray quoted(const QString &path)
{
    return "'" + QFile::encodeName(path).replace("'", "'\\''") + "'";
}

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
};

Identity identityOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { st.st_dev, st.st_ino };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const qint64 megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    QTemporaryDir scratch(QDir(folder).filePath(QStringLiteral("vornet-filing-XXXXXX")));
    const QString target = scratch.filePath(QStringLiteral("target"));
    const QString source = scratch.filePath(QStringLiteral("big.jpg"));
    if (!scratch.isValid() || !QDir().mkpath(target) || !makeSource(source, megabytes << 20)) {
        std::fprintf(stderr, "cannot make the source file in %s\n", qPrintable(folder));
        return 1;
    }
    files::FileServices files(temporaryFilePrefix());
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < rounds; ++round) {
        // Alternating who goes first evens out the page cache and writeback.
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            const QString copy = QDir(target).filePath(QStringLiteral("copy.jpg"));
            if (oursNow) {
                const auto started = std::chrono::steady_clock::now();
                const files::FileOutcome outcome = files.copyFile(source, copy);
                const double ms = elapsedMs(started);
                if (!outcome.ok()) {
                    std::printf("copy failed: %s\n", qPrintable(outcome.errorText));
                    return 1;
                }
                ours.push_back(ms);
            } else {
                const double ms
                    = runShell("cp " + quoted(source) + " " + quoted(copy) + " && sync " + quoted(copy));
                if (ms < 0) {
                    std::printf("cp failed\n");
                    return 1;
                }
                theirs.push_back(ms);
            }
            if (QFileInfo(copy).size() != (megabytes << 20) || !QFile::remove(copy)) {
                std::printf("the copy is wrong or cannot be removed\n");
                return 1;
            }
            ::sync();
        }
    }
    const double oursMs = median(ours);
    const double theirsMs = median(theirs);
    const double ratio = oursMs > 0 ? theirsMs / oursMs : 0;
    std::printf("%lld MB in %s, %d rounds\n", qlonglong(megabytes), qPrintable(folder), rounds);
    std::printf("  copyFile         median %8.1f ms  %7.1f MB/s\n", oursMs, megabytes * 1000.0 / oursMs);
    std::printf("  cp + sync (file) median %8.1f ms  %7.1f MB/s\n", theirsMs, megabytes * 1000.0 / theirsMs);
    std::printf("  throughput ratio %.2f (goal >= 0.9: %s)\n", ratio, ratio >= 0.9 ? "met" : "NOT met");

    std::vector<double> replacements;
    const QString existing = QDir(target).filePath(QStringLiteral("existing.jpg"));
    for (int round = 0; round < rounds; ++round) {
        if (!QFile::exists(existing)) {
            QFile old(existing);
            if (!old.open(QIODevice::WriteOnly) || old.write("the old picture") < 0) {
                std::printf("cannot make the existing file\n");
                return 1;
            }
        }
        const auto started = std::chrono::steady_clock::now();
        const files::FileOutcome outcome = files.replaceByCopy(source, existing);
        replacements.push_back(elapsedMs(started));
        if (!outcome.ok() || QFileInfo(existing).size() != (megabytes << 20)) {
            std::printf("overwrite failed: %s\n", qPrintable(outcome.errorText));
            return 1;
        }
        ::sync();
    }
    const double replaceMs = median(replacements);
    std::printf("  replaceByCopy    median %8.1f ms  %7.1f MB/s  (%.2f of copyFile's time)\n", replaceMs,
        megabytes * 1000.0 / replaceMs, oursMs > 0 ? replaceMs / oursMs : 0);

    // With Delete to Trash: the old file is linked into the trash, then replaced.
    const files::Trash trash(files::TrashEnvironment {
        scratch.path(), scratch.filePath(QStringLiteral("data")), uint(::geteuid()) });
    std::vector<double> trashed;
    for (int round = 0; round < rounds; ++round) {
        const auto started = std::chrono::steady_clock::now();
        const files::TrashOutcome linked = trash.linkIntoTrash(existing);
        const files::FileOutcome outcome = linked.ok()
            ? files.replaceByCopy(source, existing)
            : files::FileOutcome { files::FileResult::Failed, linked.errorText };
        trashed.push_back(elapsedMs(started));
        if (!outcome.ok() || !QFile::remove(linked.file.trashedPath)
            || !QFile::remove(linked.file.infoPath)) {
            std::printf("overwrite into the trash failed: %s\n", qPrintable(outcome.errorText));
            return 1;
        }
        ::sync();
    }
    const double trashedMs = median(trashed);
    std::printf("  trash + replace  median %8.1f ms  %7.1f MB/s  (%+.1f ms over replaceByCopy)\n", trashedMs,
        megabytes * 1000.0 / trashedMs, trashedMs - replaceMs);
    if (!QFile::remove(existing)) {
        std::printf("cannot remove the replaced file\n");
        return 1;
    }

    std::vector<double> moves;
    QString at = source;
    bool sameInode = true;
    for (int round = 0; round < rounds; ++round) {
        const QString to
            = QDir(round % 2 ? scratch.path() : target).filePath(QStringLiteral("moved%1.jpg").arg(round));
        const Identity before = identityOf(at);
        const auto started = std::chrono::steady_clock::now();
        const files::FileOutcome outcome = files.moveFile(at, to);
        moves.push_back(elapsedMs(started));
        if (!outcome.ok()) {
            std::printf("move failed: %s\n", qPrintable(outcome.errorText));
            return 1;
        }
        const Identity after = identityOf(to);
        sameInode = sameInode && before.inode == after.inode && before.device == after.device;
        at = to;
    }
    const double moveMs = median(moves);
    std::printf(
        "  moveFile         median %8.3f ms, max %.3f ms, the same inode every time: %s (goal: one rename, "
        "< 5 ms: %s)\n",
        moveMs, percentile(moves, 100), sameInode ? "yes" : "no",
        sameInode && moveMs < 5 ? "met" : "NOT met");
    return 0;
}
