// SPDX-License-Identifier: MIT
// Loads and saves a settings file of the largest size read, 64 MiB, as the
// program does at start and at exit. Run by hand:
//   bench_settingsfile [folder]
// The folder (default: a temporary one) decides the file system measured.
#include "BenchSupport.h"
#include "files/IniFile.h"
#include "state/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using vornet::files::IniFile;
using vornet::state::SettingsStore;

namespace {

template <typename Step> double medianMs(int runs, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(vornet::bench::elapsedMs(start));
    }
    return vornet::bench::median(times);
}

// The program's keys after a foreign section that fills the file to 64 MiB
// with lines of lineLength bytes.
QByteArray settingsOfMaxSize(int lineLength)
{
    // Every key, so that the save writes a file of the same size.
    const QByteArray ours = "[Screen Position]\nTop=100\nLeft=100\n[Options]\nDelete On Convert=0\n"
                            "Show Statistics=0\nUse Targets=0\nExtended File Formats=0\n[Other]\n"
                            "Current Directory=/pics\n[Targets]\nMove Files=0\nTarget 1 Name=None\n"
                            "Target 1 Directory=Undefined\nTarget 2 Name=None\nTarget 2 Directory=Undefined\n"
                            "Target 3 Name=None\nTarget 3 Directory=Undefined\nTarget 4 Name=None\n"
                            "Target 4 Directory=Undefined\n[Statistics]\nTotal Files Deleted=3\n"
                            "Total Space Deleted=1.5\nTotal Files Transfered=0\nTotal Space Transfered=0\n";
    QByteArray text = "[Foreign]\n";
    const QByteArray line = "k=" + QByteArray(lineLength - 3, 'v') + '\n';
    while (text.size() + line.size() + ours.size() <= IniFile::MaxFileSize)
        text += line;
    text += QByteArray(IniFile::MaxFileSize - text.size() - ours.size() - 1, ';') + '\n';
    return text + ours;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = tmp.filePath(QStringLiteral("VORN32.INI"));
    for (int lineLength : { 16, 80, 4096 }) {
        const QByteArray text = settingsOfMaxSize(lineLength);
        if (!vornet::bench::writeWholeFile(path, text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }

        SettingsStore store(path, QLatin1Char('.'));
        SettingsStore::LoadResult loaded;
        const double loadMs = medianMs(5, [&] { loaded = store.load(); });
        if (loaded.problem != vornet::state::SettingsFileProblem::None || loaded.settings.Top != 100) {
            std::fprintf(stderr, "the file was not read\n");
            return 1;
        }
        const double saveMs = medianMs(5, [&] {
            if (store.save(loaded.settings).result != SettingsStore::SaveResult::Saved)
                std::fprintf(stderr, "save failed\n");
        });
        std::printf("%lld bytes, %d-byte lines: load %.1f ms, save %.1f ms (median of 5)\n",
            qlonglong(QFileInfo(path).size()), lineLength, loadMs, saveMs);
    }
    return 0;
}
