// SPDX-License-Identifier: MIT
// Lists a folder of 10,000 pictures the way the main window does: the bare
// folder read, then the file list's re-read while it is shown. Run by hand:
//   QT_QPA_PLATFORM=offscreen bench_filelist [file-count]
#include "controls/FileListBox.h"
#include "files/FileMask.h"
#include "files/FolderReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using vornet::controls::FileListBox;
using vornet::files::FileMask;
using vornet::files::FolderReader;

namespace {

// Times each run of the step on its own and returns the middle of the sorted times: with 9 runs
// the fifth smallest, with 1 run that run itself. There must be at least one run, as an empty list
// has no middle element.
template <typename Step> double medianMs(int runs, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    // Mostly pictures in mixed case, some files the mask leaves out.
    for (int i = 0; i < fileCount; ++i) {
        // Every tenth file is a .txt, which the mask leaves out, so 10,000 files give 9,000
        // pictures: 3,000 ending in JPG and 6,000 in jpg. File 3 becomes Img_00003.JPG.
        const char *extension = i % 10 == 0 ? "txt" : (i % 3 == 0 ? "JPG" : "jpg");
        const QString name = QStringLiteral("%1_%2.%3")
                                 .arg(i % 2 ? QStringLiteral("Img") : QStringLiteral("img"))
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(extension));
        // Opening for writing is enough to create the file, which stays empty. The destructor
        // closes it at the end of each pass, so open files do not pile up.
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }

    const FileMask mask(QStringLiteral("*.jpg;*.gif;*.bmp;*.pcx;*.png;*.tif"));
    qsizetype listed = 0;
    // Each run overwrites the count, so the figure printed later is that of the last read.
    const double readMs = medianMs(9, [&] { listed = FolderReader::files(dir.path(), mask).names.size(); });

    FileListBox box;
    box.setMask(mask.text());
    box.resize(145, 129);
    box.show();
    // Handles the events of showing the box now, so that they do not count towards the first open.
    QCoreApplication::processEvents();
    // A first open happens only once per box, hence the single run.
    const double firstMs = medianMs(1, [&] {
        box.setDirectory(dir.path());
        QCoreApplication::processEvents();
    });
    // The events are processed inside the step, so a repaint queued by the re-read or the
    // selection is part of its time.
    const double rereadMs = medianMs(9, [&] {
        box.reread();
        box.setSelectedIndex(box.count() / 2);
        QCoreApplication::processEvents();
    });

    std::printf("%d files, %lld listed\n", fileCount, static_cast<long long>(listed));
    std::printf("folder read:          %7.2f ms (median of 9)\n", readMs);
    std::printf("file list, first open: %7.2f ms\n", firstMs);
    std::printf("file list, re-read:    %7.2f ms (median of 9, with selection and repaint)\n", rereadMs);
    return 0;
}
