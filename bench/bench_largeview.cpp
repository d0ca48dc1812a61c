// SPDX-License-Identifier: MIT
// Steps through a folder of photographs in the large view of the real main
// window on the offscreen platform, its geometry set to a 1920 x 1080 screen:
// the time from the key press until the next picture is drawn, with the
// view's read-ahead on and off, after a look of 1 s and of none; the time
// from Z until the sharp full-resolution picture is there, for baseline and
// progressive JPEGs; and the peak resident memory stepping through the
// progressive ones on a 3840 x 2160 screen. A heartbeat, a timer on the
// window's thread, measures the longest the window's event loop did not come
// round while stepping. Make the pictures first, in another process:
// bench/make_photos.sh FOLDER 8
//
//   QT_QPA_PLATFORM=offscreen bench_largeview FOLDER
//   QT_QPA_PLATFORM=offscreen bench_largeview FOLDER --pause MS
//       only the stepping rows of that pause (1000 or 0)
//
// Stepping changes no file; the settings file of each run is a scratch one.

#include "BenchSupport.h"

#include "app/ProgramWindows.h"
#include "controls/FileListBox.h"
#include "imaging/DecodeBudget.h"
#include "imaging/DecodeMessages.h"
#include "mainwindow/TLargeView.h"
#include "mainwindow/TMainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace vornet;
using namespace vornet::bench;

namespace {

constexpr QSize FullHd(1920, 1080);
constexpr QSize Uhd(3840, 2160);

QStringList photosIn(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// The main window on the folder, with its large view open on the entry at
// index, at the screen size given, showing that entry decoded for it.
class Session
{
public:
    Session(const QString &folder, QSize screen, bool readAhead, int index)
    {
        if (!mScratch.isValid())
            return;
        mSettings = mScratch.filePath(QStringLiteral("VORN32.INI"));
        if (!writeWholeFile(mSettings, "[Other]\nCurrent Directory=" + QFile::encodeName(folder) + "\n"))
            return;
        mWindows = std::make_unique<ProgramWindows>(mSettings, mMessages, mHelp);
        form = mWindows->mainForm;
        list = mainControl<controls::FileListBox>(form, "FileListBox1");
        view = form->largeView();
        if (!list || !view || !showAndWait(form) || list->count() <= index)
            return;
        think(200);
        view->setReadAheadEnabled(readAhead);
        form->setSelectedIndex(index);
        form->FileListBox1Change();
        if (!settled())
            return;
        form->openLargeView();
        if (!view->isOpen() || !settled())
            return;
        // The offscreen screen is smaller; the view decodes for its own size.
        view->setGeometry(QRect(QPoint(0, 0), screen));
        think(50);
        form->FileListBox1Change();
        ok = settled() && view->size() == screen && !view->fileName().isEmpty();
    }
    ~Session()
    {
        if (view && view->isOpen())
            QTest::keyClick(view, Qt::Key_Escape);
    }

    // The picture shown last is there, and the input waiting when it came
    // has been dropped: the user's next key counts.
    bool settled() const
    {
        return runUntil(
            [this] { return !form->isBusy() && !view->isDecoding() && !form->dropsWaitingInput(); });
    }

    // One key press until the picture is drawn; false when the wrong one shows.
    bool press(Qt::Key key, double &milliseconds)
    {
        const int next = list->selectedIndex() + (key == Qt::Key_Left ? -1 : 1);
        const QString expected = QDir(list->directory()).filePath(list->names().value(next));
        if (!settled())
            return false;
        const auto started = std::chrono::steady_clock::now();
        QTest::keyClick(view, key);
        if (view->isDecoding() && !runUntil([this] { return !view->isDecoding(); }))
            return false;
        view->repaint();
        milliseconds = elapsedMs(started);
        return view->fileName() == expected && view->loadStatus() == imaging::LoadStatus::Loaded;
    }

    bool ok = false;
    TMainForm *form = nullptr;
    controls::FileListBox *list = nullptr;
    TLargeView *view = nullptr;
    CountingMessages mMessages;

private:
    QTemporaryDir mScratch;
    QString mSettings;
    NoHelp mHelp;
    std::unique_ptr<ProgramWindows> mWindows;
};

struct StepRun
{
    double longestGapMs = 0;
    std::vector<double> stepsMs;
    std::vector<double> baselineMs;
    std::vector<double> progressiveMs;
    int fromReadAhead = 0;
    int wrong = 0;
};

// Twice through the folder with Right, looking pauseMs at each picture.
bool stepRun(const QString &folder, bool readAhead, int pauseMs, StepRun &out)
{
    Session session(folder, FullHd, readAhead, 0);
    if (!session.ok)
        return false;
    Heartbeat heartbeat;
    heartbeat.start();
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            if (!session.settled())
                return false;
            QTest::keyClick(session.view, Qt::Key_Home);
            think(qMax(pauseMs, 200));
        }
        while (session.list->selectedIndex() + 1 < session.list->count()) {
            think(pauseMs);
            double ms = 0;
            const QString next = session.list->names().value(session.list->selectedIndex() + 1);
            if (!session.press(Qt::Key_Right, ms))
                ++out.wrong;
            out.stepsMs.push_back(ms);
            (isProgressive(QDir(folder).filePath(next)) ? out.progressiveMs : out.baselineMs).push_back(ms);
            if (session.view->shownFromReadAhead())
                ++out.fromReadAhead;
        }
    }
    heartbeat.stop();
    out.longestGapMs = heartbeat.longestGapMs();
    return session.mMessages.count == 0;
}

// The time from Z, pressed pauseMs after the picture was shown by a step,
// until the sharp picture is there; each picture of the kind in turn.
bool zoomRun(const QString &folder, bool progressive, int pauseMs, std::vector<double> &out)
{
    const QStringList names = photosIn(folder);
    for (int index = 1; index < names.size(); ++index) {
        if (isProgressive(QDir(folder).filePath(names.at(index))) != progressive)
            continue;
        Session session(folder, FullHd, true, index - 1);
        if (!session.ok)
            return false;
        think(1000);
        double stepMs = 0;
        if (!session.press(Qt::Key_Right, stepMs))
            return false;
        think(pauseMs);
        if (!session.settled())
            return false;
        const auto started = std::chrono::steady_clock::now();
        QTest::keyClick(session.view, Qt::Key_Z);
        while (!session.view->showsFullResolution() && elapsedMs(started) < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        session.view->repaint();
        if (!session.view->showsFullResolution())
            return false;
        out.push_back(elapsedMs(started));
    }
    return !out.empty();
}

// The progressive photographs of folder, linked (or copied) into to.
bool stageProgressive(const QString &from, const QString &to)
{
    int staged = 0;
    for (const QString &name : photosIn(from)) {
        const QString source = QDir(from).filePath(name);
        if (!isProgressive(source))
            continue;
        const QString target = QDir(to).filePath(name);
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(source, target))
            return false;
        ++staged;
    }
    return staged > 1;
}

bool memoryRun(const QString &folder, long &windowUpKb, long &peakKb, qint64 &budgetPeak, int &steps)
{
    QTemporaryDir scratch;
    if (!scratch.isValid() || !stageProgressive(folder, scratch.path()))
        return false;
    imaging::DecodeBudget::shared().resetPeak();
    resetPeak();
    windowUpKb = statusKb("VmRSS");
    {
        Session session(scratch.path(), Uhd, true, 0);
        if (!session.ok)
            return false;
        while (session.list->selectedIndex() + 1 < session.list->count()) {
            think(1000);
            double ms = 0;
            if (!session.press(Qt::Key_Right, ms))
                return false;
            ++steps;
        }
        think(1000);
        peakKb = statusKb("VmHWM");
    }
    budgetPeak = imaging::DecodeBudget::shared().peakBytes();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // As the program does: a read-ahead stopped on purpose prints nothing.
    imaging::installDecodeMessageFilter();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--pause MS]\n", argv[0]);
        return 2;
    }
    const QString photos = args.at(1);
    if (photosIn(photos).size() < 4) {
        std::fprintf(stderr, "fewer than four *.jpg in %s\n", qPrintable(photos));
        return 2;
    }
    bool allMet = true;
    // --pause MS: only the stepping rows of that pause.
    const int onlyPause = args.size() > 3 && args.at(2) == QLatin1String("--pause") ? args.at(3).toInt() : -1;

    // The memory first, while nothing else has grown the heap.
    long windowUpKb = 0;
    long peakKb = 0;
    qint64 budgetPeak = 0;
    int memorySteps = 0;
    if (onlyPause < 0 && !memoryRun(photos, windowUpKb, peakKb, budgetPeak, memorySteps)) {
        std::printf("memory run failed\n");
        return 1;
    }
    const bool memoryMet = peakKb < 600 * 1024;
    allMet = allMet && memoryMet;
    if (onlyPause < 0)
        std::printf(
            "3840 x 2160, %d steps through progressive photographs, 1 s each: peak RSS %.1f MB "
            "(%.1f MB before the window); decode budget peak %.1f MB of %.1f MB; goal < 600 MB -> %s\n\n",
            memorySteps, peakKb / 1024.0, windowUpKb / 1024.0, budgetPeak / 1e6,
            imaging::DecodeBudget::shared().totalBytes() / 1e6, memoryMet ? "met" : "NOT met");

    std::printf("1920 x 1080, key press to the picture drawn:\n");
    std::printf("%-7s %-10s %6s %9s %9s %10s %21s %9s %s\n", "pause", "read-ahead", "steps", "median", "p90",
        "from cache", "median base / progr.", "loop gap", "notes");
    double onspotMedian = 0;
    double onspotP90 = 0;
    for (const int pauseMs : { 1000, 0 }) {
        if (onlyPause >= 0 && pauseMs != onlyPause)
            continue;
        StepRun on;
        StepRun off;
        for (const bool readAhead : { true, false }) {
            StepRun &result = readAhead ? on : off;
            if (!stepRun(photos, readAhead, pauseMs, result)) {
                std::printf("run failed\n");
                return 1;
            }
            std::printf("%4d ms %-10s %6zu %6.1f ms %6.1f ms %7d/%zu %7.1f / %7.1f ms %6.1f ms %s\n", pauseMs,
                readAhead ? "on" : "off", result.stepsMs.size(), percentile(result.stepsMs, 50),
                percentile(result.stepsMs, 90), result.fromReadAhead, result.stepsMs.size(),
                median(result.baselineMs), median(result.progressiveMs), result.longestGapMs,
                result.wrong ? "WRONG PICTURE SHOWN" : "");
            allMet = allMet && result.wrong == 0;
        }
        const double medianOn = percentile(on.stepsMs, 50);
        const double p90On = percentile(on.stepsMs, 90);
        if (pauseMs > 0) {
            onspotMedian = percentile(off.stepsMs, 50);
            onspotP90 = percentile(off.stepsMs, 90);
            const bool met = medianOn <= 16 && p90On <= 25;
            std::printf("   goal: median <= 16 ms, p90 <= 25 ms with read-ahead: %.1f ms, %.1f ms -> %s\n",
                medianOn, p90On, met ? "met" : "NOT met");
            allMet = allMet && met;
        } else {
            const bool met = medianOn <= percentile(off.stepsMs, 50) && p90On <= percentile(off.stepsMs, 90);
            std::printf(
                "   goal: never slower than decoding on the spot: median %.2fx, p90 %.2fx of off -> %s\n",
                medianOn / qMax(0.001, percentile(off.stepsMs, 50)),
                p90On / qMax(0.001, percentile(off.stepsMs, 90)), met ? "met" : "NOT met");
            const bool gapMet = on.longestGapMs <= 16 && off.longestGapMs <= 16;
            std::printf(
                "   goal: the window's event loop comes round within 16 ms while stepping: longest gap "
                "%.1f ms on, %.1f ms off -> %s\n",
                on.longestGapMs, off.longestGapMs, gapMet ? "met" : "NOT met");
            allMet = allMet && met && gapMet;
        }
    }
    if (onlyPause >= 0)
        return 0;
    std::printf("   (on the spot, 1 s pause: median %.1f ms, p90 %.1f ms)\n\n", onspotMedian, onspotP90);

    std::printf("1920 x 1080, Z to the sharp picture (median, max over the photographs of each kind):\n");
    for (const bool progressive : { false, true }) {
        for (const int pauseMs : { 0, 1000 }) {
            std::vector<double> times;
            if (!zoomRun(photos, progressive, pauseMs, times)) {
                std::printf("zoom run failed\n");
                return 1;
            }
            std::printf("   %-11s Z %4d ms after the step: median %7.1f ms, max %7.1f ms (%zu pictures)\n",
                progressive ? "progressive" : "baseline", pauseMs, median(times),
                *std::max_element(times.begin(), times.end()), times.size());
        }
    }
    std::printf("\nall goals %s\n", allMet ? "met" : "NOT met");
    return 0;
}
