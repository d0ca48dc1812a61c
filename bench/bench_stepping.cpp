// SPDX-License-Identifier: MIT
// Steps through a folder of photographs with the real main window on the
// offscreen platform, the way a user weeds a folder: look at the picture for
// a while ("think time"), decide (Del, or filing by move into a target), and
// wait for the next picture. Measures the time from the decision until the
// preview holds the next picture, with read-ahead on and off, and compares
// with libjpeg's own fastest route, "djpeg -scale 1/8", on the same files.
// A heartbeat, a timer on the window's thread, measures the longest the
// window's event loop did not come round while stepping.
// Make the pictures first, in another process: bench/make_photos.sh FOLDER 10
//
//   QT_QPA_PLATFORM=offscreen bench_stepping FOLDER
//       the whole table: Del and move, think 1 s, 300 ms and 0 s, read-ahead
//       on and off, with the peak resident memory of each run
//   QT_QPA_PLATFORM=offscreen bench_stepping FOLDER --memory on|off [THINK_MS]
//       one Del run, printing the peak resident memory and where it comes from
//   ... --no-relief (last): the heap left as glibc sets it up, as before
//       (imaging/HeapRelief.h)
//
// The folder's files are hard-linked into a scratch folder for each run (so
// the originals stay), which needs FOLDER and the temporary folder on one
// file system; otherwise they are copied.

#include "BenchSupport.h"

#include "app/ProgramWindows.h"
#include "controls/FileListBox.h"
#include "controls/ImageView.h"
#include "imaging/DecodeBudget.h"
#include "imaging/HeapRelief.h"
#include "mainwindow/TMainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::bench;

namespace {

// Both decisions take the current picture out of the list; run() relies on this to move on and to
// reach its end.
enum class Decision { Delete, Move };

struct RunResult
{
    std::vector<double> stepsMs;
    // Of the steps that showed a baseline JPEG.
    std::vector<double> baselineStepsMs;
    int fromReadAhead = 0;
    int wrongPicture = 0;
    int messageBoxes = 0;
    long windowUpKb = 0;
    long afterFirstPeakKb = 0;
    long peakKb = 0;
    qint64 budgetPeak = 0;
    double longestGapMs = 0;
    // The longest a Del or filing call itself held the window's thread: the
    // file work (a move renames and syncs both folders) and, for a picture
    // read ahead, showing it.
    double longestActionMs = 0;
};

// Gives bare names, not paths, sorted without regard to case. QDir matches the pattern regardless
// of case too, so "A.JPG" is found.
QStringList photosIn(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Fills the scratch folder for one run. Deleting or moving a hard link there only touches the
// scratch name, so the photographs survive. An empty source folder counts as failure, since there
// would be nothing to step through.
bool stage(const QString &from, const QString &to)
{
    const QStringList names = photosIn(from);
    for (const QString &name : names) {
        const QString source = QDir(from).filePath(name);
        const QString target = QDir(to).filePath(name);
        // link() fails when the two folders are on different file systems; the copy is then tried
        // before giving up.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(source, target))
            return false;
    }
    return !names.isEmpty();
}

bool run(const QString &photos, Decision decision, int thinkMs, bool readAhead, RunResult &out)
{
    QTemporaryDir scratch;
    const QString pics = scratch.filePath(QStringLiteral("pics"));
    const QString target = scratch.filePath(QStringLiteral("target"));
    if (!scratch.isValid() || !QDir().mkpath(pics) || !QDir().mkpath(target) || !stage(photos, pics))
        return false;
    const QString settings = scratch.filePath(QStringLiteral("VORN32.INI"));
    const QByteArray text = "[Other]\nCurrent Directory=" + QFile::encodeName(pics)
        + "\n[Options]\nUse Targets=1\n[Targets]\nTarget 1 Name=One\nTarget 1 Directory="
        + QFile::encodeName(target) + "\n";
    if (!writeWholeFile(settings, text))
        return false;

    CountingMessages messages;
    NoHelp help;
    {
        ProgramWindows windows(settings, messages, help);
        TMainForm *form = windows.mainForm;
        auto *preview = mainControl<controls::ImageView>(form, "PMultiImage1");
        auto *list = mainControl<controls::FileListBox>(form, "FileListBox1");
        if (!preview || !list)
            return false;
        preview->setReadAheadEnabled(readAhead);
        form->targets().setMoveFiles(decision == Decision::Move);
        if (!showAndWait(form))
            return false;
        think(200);
        out.windowUpKb = statusKb("VmRSS");
        resetPeak();
        imaging::DecodeBudget::shared().resetPeak();

        // When the preview takes its picture: at once for one read ahead,
        // or once a worker has decoded it.
        std::chrono::steady_clock::time_point shownAt;
        QObject::connect(preview, &controls::ImageView::loaded, preview,
            [&shownAt] { shownAt = std::chrono::steady_clock::now(); });
        list->setSelectedIndex(0);
        form->FileListBox1Change();
        if (!runUntil([&] { return !preview->isLoading() && !form->isBusy(); }))
            return false;
        out.afterFirstPeakKb = statusKb("VmHWM");
        Heartbeat heartbeat;
        heartbeat.start();
        while (list->count() > 1) {
            const QString next = QDir(pics).filePath(list->names().at(1));
            const bool baseline = !isProgressive(next);
            think(thinkMs);
            const auto started = std::chrono::steady_clock::now();
            if (decision == Decision::Delete)
                form->DeleteClick();
            else
                form->StringGrid1Click();
            out.longestActionMs = std::max(out.longestActionMs, elapsedMs(started));
            if (!runUntil([&] { return !preview->isLoading() && !form->isBusy(); }))
                return false;
            out.stepsMs.push_back(std::chrono::duration<double, std::milli>(shownAt - started).count());
            if (baseline)
                out.baselineStepsMs.push_back(out.stepsMs.back());
            if (preview->fileName() != next || preview->picture().isNull())
                ++out.wrongPicture;
            if (preview->shownFromReadAhead())
                ++out.fromReadAhead;
        }
        heartbeat.stop();
        out.longestGapMs = heartbeat.longestGapMs();
        think(thinkMs);
        out.peakKb = statusKb("VmHWM");
        out.budgetPeak = imaging::DecodeBudget::shared().peakBytes();
    }
    out.messageBoxes = messages.count;
    return true;
}

// Takes the median of three runs per file, so one slow run doesn't distort it: 12, 40 and 13 ms
// give 13. A failure ends only this comparison; table() carries on with its runs.
void printDjpeg(const QString &photos)
{
    std::vector<double> baseline;
    std::vector<double> progressive;
    for (const QString &name : photosIn(photos)) {
        const QString path = QDir(photos).filePath(name);
        std::vector<double> rounds;
        for (int round = 0; round < 3; ++round)
            rounds.push_back(runDjpeg(path).milliseconds);
        const double ms = median(rounds);
        if (ms < 0) {
            std::printf("djpeg failed on %s\n", qPrintable(path));
            return;
        }
        (isProgressive(path) ? progressive : baseline).push_back(ms);
    }
    std::printf(
        "djpeg -scale 1/8 per picture: baseline median %.1f ms (%zu files), progressive median %.1f ms "
        "(%zu files), all median %.1f ms\n",
        median(baseline), baseline.size(), median(progressive), progressive.size(), median([&] {
            // The overall median has to come from the merged times, not from the two medians: 10,
            // 11, 12 ms and 40, 50 ms together give 12.
            std::vector<double> all = baseline;
            all.insert(all.end(), progressive.begin(), progressive.end());
            return all;
        }()));
}

int table(const QString &photos, int onlyThinkMs)
{
    printDjpeg(photos);
    std::printf("\n%-6s %-6s %-10s %6s %9s %9s %10s %9s %s\n", "step", "think", "read-ahead", "steps",
        "median", "p90", "from cache", "loop gap", "notes");
    struct Row
    {
        Decision decision;
        int thinkMs;
    };
    bool allMet = true;
    for (const Row row :
        { Row { Decision::Delete, 1000 }, Row { Decision::Delete, 300 }, Row { Decision::Delete, 0 },
            Row { Decision::Move, 1000 }, Row { Decision::Move, 300 }, Row { Decision::Move, 0 } }) {
        if (onlyThinkMs >= 0 && row.thinkMs != onlyThinkMs)
            continue;
        RunResult on;
        RunResult off;
        for (const bool readAhead : { true, false }) {
            RunResult &result = readAhead ? on : off;
            if (!run(photos, row.decision, row.thinkMs, readAhead, result)) {
                std::printf("run failed\n");
                return 1;
            }
            std::printf("%-6s %4d ms %-10s %6zu %6.1f ms %6.1f ms %7d/%zu %6.1f ms %s%s\n",
                row.decision == Decision::Delete ? "Del" : "move", row.thinkMs, readAhead ? "on" : "off",
                result.stepsMs.size(), percentile(result.stepsMs, 50), percentile(result.stepsMs, 90),
                result.fromReadAhead, result.stepsMs.size(), result.longestGapMs,
                result.wrongPicture ? "WRONG PICTURE SHOWN " : "",
                result.messageBoxes ? "message boxes shown" : "");
        }
        const double medianOn = percentile(on.stepsMs, 50);
        const double medianOff = percentile(off.stepsMs, 50);
        bool met = false;
        if (row.thinkMs >= 1000) {
            met = medianOn <= 16 && medianOff >= 10 * medianOn;
            std::printf(
                "   goal: median <= 16 ms with read-ahead and >= 10x better than off: %.1f ms, %.1fx -> %s\n",
                medianOn, medianOn > 0 ? medianOff / medianOn : 0.0, met ? "met" : "NOT met");
        } else if (row.thinkMs > 0) {
            const double baselineOn = percentile(on.baselineStepsMs, 50);
            met = !on.baselineStepsMs.empty() && baselineOn <= 16;
            std::printf("   goal: median <= 16 ms with read-ahead for baseline photos: %.1f ms (%zu steps; "
                        "off %.1f ms) -> %s\n",
                baselineOn, on.baselineStepsMs.size(), percentile(off.baselineStepsMs, 50),
                met ? "met" : "NOT met");
        } else {
            const double p90On = percentile(on.stepsMs, 90);
            const double p90Off = percentile(off.stepsMs, 90);
            met = medianOn <= 0.5 * medianOff && p90On <= 0.7 * p90Off;
            std::printf(
                "   goal: with read-ahead <= 0.5x median, <= 0.7x p90 of off: %.2fx median, %.2fx p90 "
                "-> %s\n",
                medianOff > 0 ? medianOn / medianOff : 0.0, p90Off > 0 ? p90On / p90Off : 0.0,
                met ? "met" : "NOT met");
        }
        if (row.thinkMs == 0) {
            const bool gapMet = on.longestGapMs <= 16 && off.longestGapMs <= 16;
            std::printf(
                "   goal: the window's event loop comes round within 16 ms while stepping: longest gap "
                "%.1f ms on, %.1f ms off -> %s (the longest %s itself: %.1f ms on, %.1f ms off)\n",
                on.longestGapMs, off.longestGapMs, gapMet ? "met" : "NOT met",
                row.decision == Decision::Delete ? "Del" : "move", on.longestActionMs, off.longestActionMs);
            met = met && gapMet;
        }
        const bool memoryMet = on.peakKb < 600 * 1024 && off.peakKb < 600 * 1024
            && on.budgetPeak <= imaging::DecodeBudget::shared().totalBytes();
        std::printf("   memory: peak RSS %.1f MB on, %.1f MB off; decode budget peak %.1f MB of %.1f MB; "
                    "goal < 600 MB -> %s\n",
            on.peakKb / 1024.0, off.peakKb / 1024.0, on.budgetPeak / 1e6,
            imaging::DecodeBudget::shared().totalBytes() / 1e6, memoryMet ? "met" : "NOT met");
        allMet = allMet && met && memoryMet;
    }
    std::printf("\nread-ahead workers: %d; all goals %s\n", qMax(1, QThread::idealThreadCount() - 1),
        allMet ? "met" : "NOT met");
    return 0;
}

int memory(const QString &photos, bool readAhead, int thinkMs)
{
    RunResult result;
    if (!run(photos, Decision::Delete, thinkMs, readAhead, result)) {
        std::printf("run failed\n");
        return 1;
    }
    std::printf("read-ahead %s, think %d ms, %zu Del steps, %d from read-ahead\n", readAhead ? "on" : "off",
        thinkMs, result.stepsMs.size(), result.fromReadAhead);
    std::printf("  window up, before the first picture: RSS %7.1f MB\n", result.windowUpKb / 1024.0);
    std::printf("  peak after the first picture:        %7.1f MB (one progressive decoding)\n",
        result.afterFirstPeakKb / 1024.0);
    std::printf("  peak over the whole run:             %7.1f MB   goal < 600 MB -> %s\n",
        result.peakKb / 1024.0, result.peakKb < 600 * 1024 ? "met" : "NOT met");
    std::printf("  decode budget: peak claimed %.1f MB of %.1f MB; %d message boxes\n",
        result.budgetPeak / 1e6, imaging::DecodeBudget::shared().totalBytes() / 1e6, result.messageBoxes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does, before any thread allocates; with --no-relief
    // (last) glibc's defaults, as before.
    if (argc > 2 && qstrcmp(argv[argc - 1], "--no-relief") == 0)
        imaging::setHeapReliefEnabled(false);
    imaging::tuneHeapForPictures();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--think THINK_MS | --memory on|off [THINK_MS]]\n", argv[0]);
        return 2;
    }
    const QString photos = args.at(1);
    if (photosIn(photos).isEmpty()) {
        std::fprintf(stderr, "no *.jpg in %s\n", qPrintable(photos));
        return 2;
    }
    if (args.size() > 3 && args.at(2) == QLatin1String("--memory"))
        return memory(photos, args.at(3) == QLatin1String("on"), args.size() > 4 ? args.at(4).toInt() : 1000);
    if (args.size() > 3 && args.at(2) == QLatin1String("--think"))
        return table(photos, args.at(3).toInt());
    return table(photos, -1);
}
