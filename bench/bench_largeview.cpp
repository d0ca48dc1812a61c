// SPDX-License-Identifier: MIT
// Steps through a folder of photographs in the large view of the real main
// window on the offscreen platform, its geometry set to a 1920 x 1080 screen:
// the time from the key press until the next picture is drawn, with the
// view's read-ahead on and off, after a look of 1 s and of none; the time
// from Z until the sharp full-resolution picture is there, for baseline and
// progressive JPEGs; and the peak resident memory stepping through the
// folder at 1 s, 300 ms, 100 ms and no pause on a 1920 x 1080 screen, and at
// 1 s and none on a 3840 x 2160 one, each run in a process of its own, with
// the heap's relief (imaging/HeapRelief.h) off and on: what of the peak the
// decode budget held, and what the allocator held in use and freed. A
// heartbeat, a timer on the window's thread, measures the longest the
// window's event loop did not come round while stepping. Make the pictures
// first, in another process: bench/make_photos.sh FOLDER 8
//
//   QT_QPA_PLATFORM=offscreen bench_largeview FOLDER
//   QT_QPA_PLATFORM=offscreen bench_largeview FOLDER --pause MS
//       only the stepping rows of that pause (1000 or 0; 300 or 100: the
//       quick hands, who press as soon as a picture of the file shows)
//   QT_QPA_PLATFORM=offscreen bench_largeview FOLDER --memory
//       only the memory runs
//   ... --no-relief (last): the heap left as glibc sets it up (the stepping
//       and zoom rows as they were before)
//
// Stepping changes no file; the settings file of each run is a scratch one.

#include "BenchSupport.h"

#include "app/ProgramWindows.h"
#include "controls/FileListBox.h"
#include "imaging/DecodeBudget.h"
#include "imaging/DecodeMessages.h"
#include "imaging/HeapRelief.h"
#include "mainwindow/TLargeView.h"
#include "mainwindow/TMainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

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
    Session(const QString &folder, QSize screen, bool readAhead, int index, bool standIns = true)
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
        view->setStandInsEnabled(standIns);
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
        QObject::connect(view, &TLargeView::shown, [this] {
            if (mSharpMs < 0)
                mSharpMs = elapsedMs(mKeyAt);
        });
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

    // One key press given as soon as a picture of the right file is on
    // screen, sharp or a stand-in, as quick hands do: the time until such a
    // picture is drawn. sharpMs() says later when the sharp one came.
    bool pressQuickly(Qt::Key key, double &milliseconds, bool &standIn)
    {
        const int next = list->selectedIndex() + (key == Qt::Key_Left ? -1 : 1);
        const QString expected = QDir(list->directory()).filePath(list->names().value(next));
        const auto seen = [this] {
            return (view->showsStandIn() || (!form->isBusy() && !view->isDecoding()))
                && !form->dropsWaitingInput();
        };
        if (!runUntil(seen))
            return false;
        mKeyAt = std::chrono::steady_clock::now();
        mSharpMs = -1;
        QTest::keyClick(view, key);
        if (!runUntil([this] { return !view->isDecoding() || view->showsStandIn(); }))
            return false;
        view->repaint();
        milliseconds = elapsedMs(mKeyAt);
        standIn = view->showsStandIn();
        return view->fileName() == expected;
    }
    // From the last key press until its sharp picture showed; -1 while it
    // has not.
    double sharpMs() const { return mSharpMs; }

    bool ok = false;
    TMainForm *form = nullptr;
    controls::FileListBox *list = nullptr;
    TLargeView *view = nullptr;
    CountingMessages mMessages;

private:
    std::chrono::steady_clock::time_point mKeyAt;
    double mSharpMs = -1;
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

struct QuickRun
{
    std::vector<double> pictureMs; // to a picture of the right file, sharp or not
    std::vector<double> sharpMs; // to the sharp one; a large figure when the next key came first
    int standIns = 0;
    int sharpLater = 0; // steps left before their sharp picture came
    int wrong = 0;
};

// Twice through the folder with Right, each key pauseMs after a picture of
// the right file showed, sharp or a stand-in.
bool quickRun(const QString &folder, int pauseMs, bool standIns, QuickRun &out)
{
    Session session(folder, FullHd, true, 0, standIns);
    if (!session.ok)
        return false;
    constexpr double NotBeforeTheNextKey = 1e9;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            if (!session.settled())
                return false;
            QTest::keyClick(session.view, Qt::Key_Home);
            think(qMax(pauseMs, 200));
            if (!session.settled())
                return false;
        }
        bool first = true;
        while (session.list->selectedIndex() + 1 < session.list->count()) {
            think(pauseMs);
            if (!first) {
                out.sharpMs.push_back(session.sharpMs() >= 0 ? session.sharpMs() : NotBeforeTheNextKey);
                out.sharpLater += session.sharpMs() < 0;
            }
            first = false;
            double ms = 0;
            bool standIn = false;
            if (!session.pressQuickly(Qt::Key_Right, ms, standIn))
                ++out.wrong;
            out.pictureMs.push_back(ms);
            out.standIns += standIn;
        }
        if (!session.settled())
            return false;
        out.sharpMs.push_back(session.sharpMs() >= 0 ? session.sharpMs() : NotBeforeTheNextKey);
    }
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

// The resident set and where it goes, sampled on the window's thread while a
// memory run steps: the process's own peak (VmHWM), and at the highest sample
// what the decode budget held and what the allocator held in use and freed.
class MemorySampler
{
public:
    MemorySampler()
    {
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { sample(); });
    }
    void start()
    {
        imaging::DecodeBudget::shared().resetPeak();
        resetPeak();
        mTimer.start();
        sample();
    }
    void stop()
    {
        sample();
        mTimer.stop();
        mPeakKb = statusKb("VmHWM");
    }
    void sample()
    {
        const long rss = statusKb("VmRSS");
        if (rss <= mHighestKb)
            return;
        mHighestKb = rss;
        mBudgetAtHighest = imaging::DecodeBudget::shared().bytesInUse();
        mHeapAtHighest = imaging::heapFigures();
    }

    long mPeakKb = 0;
    long mHighestKb = 0;
    qint64 mBudgetAtHighest = 0;
    imaging::HeapFigures mHeapAtHighest;

private:
    QTimer mTimer;
};

// One memory run in this process (started by the main run as a process of its
// own, so that no earlier run's heap counts): twice through the folder with
// Right at the pause given, at the screen size given; prints one line the
// main run reads.
int memoryChild(const QString &folder, int pauseMs, QSize screen)
{
    const long startKb = statusKb("VmRSS");
    Session session(folder, screen, true, 0);
    if (!session.ok)
        return 1;
    MemorySampler sampler;
    sampler.start();
    int steps = 0;
    int wrong = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            QTest::keyClick(session.view, Qt::Key_Home);
            think(qMax(pauseMs, 200));
        }
        while (session.list->selectedIndex() + 1 < session.list->count()) {
            think(pauseMs);
            double ms = 0;
            if (!session.press(Qt::Key_Right, ms))
                ++wrong;
            ++steps;
        }
    }
    think(1000);
    sampler.stop();
    const imaging::HeapFigures now = imaging::heapFigures();
    std::printf("memory %ld %ld %ld %lld %lld %lld %lld %lld %lld %d %d %ld\n", startKb, sampler.mPeakKb,
        sampler.mHighestKb, qint64(imaging::DecodeBudget::shared().peakBytes()),
        qint64(sampler.mBudgetAtHighest), qint64(sampler.mHeapAtHighest.inUse),
        qint64(sampler.mHeapAtHighest.mapped), qint64(sampler.mHeapAtHighest.freeHeld), qint64(now.freeHeld),
        steps, wrong, statusKb("VmRSS"));
    return session.mMessages.count == 0 ? 0 : 1;
}

struct MemoryFigures
{
    bool ok = false;
    long startKb = 0, peakKb = 0, highestKb = 0, endKb = 0;
    qint64 budgetPeak = 0, budgetAtHighest = 0, inUse = 0, mapped = 0, freeHeld = 0, freeHeldAtEnd = 0;
    int steps = 0, wrong = 0;
};

MemoryFigures memoryRun(const QString &program, const QString &folder, int pauseMs, QSize screen, bool relief)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments { folder, QStringLiteral("--memory-run"), QString::number(pauseMs),
        QString::number(screen.width()), QString::number(screen.height()) };
    if (!relief)
        arguments << QStringLiteral("--no-relief");
    child.start(program, arguments);
    MemoryFigures figures;
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("memory "))
            continue;
        long long v[12] = {};
        if (std::sscanf(line.constData(), "memory %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld",
                &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11])
            != 12)
            return figures;
        figures = { true, long(v[0]), long(v[1]), long(v[2]), long(v[11]), v[3], v[4], v[5], v[6], v[7], v[8],
            int(v[9]), int(v[10]) };
    }
    return figures;
}

void printMemory(const char *what, const MemoryFigures &f)
{
    std::printf("   %-15s peak RSS %6.1f MB (%5.1f at the start, %6.1f at the end); at the highest sample "
                "(%6.1f MB): budget %5.1f MB, heap in use %6.1f MB (%6.1f mapped), freed and kept %6.1f MB; "
                "budget peak %5.1f MB; kept at the end %6.1f MB%s\n",
        what, f.peakKb / 1024.0, f.startKb / 1024.0, f.endKb / 1024.0, f.highestKb / 1024.0,
        f.budgetAtHighest / 1048576.0, f.inUse / 1048576.0, f.mapped / 1048576.0, f.freeHeld / 1048576.0,
        f.budgetPeak / 1048576.0, f.freeHeldAtEnd / 1048576.0, f.wrong ? ", WRONG PICTURE SHOWN" : "");
}

// Each pace at each screen size, with the heap's relief off (as before) and
// on, interleaved; each run a process of its own.
bool memoryRuns(const QString &program, const QString &folder, bool &allMet)
{
    std::printf("peak resident memory stepping twice through the folder, read-ahead on "
                "(relief: large blocks mapped on their own, few arenas):\n");
    for (const QSize screen : { FullHd, Uhd }) {
        const long goalMb = screen == FullHd ? 400 : 600;
        for (const int pauseMs : { 1000, 300, 100, 0 }) {
            if (screen == Uhd && pauseMs != 1000 && pauseMs != 0)
                continue;
            std::printf(" %d x %d, pause %d ms:\n", screen.width(), screen.height(), pauseMs);
            MemoryFigures before = memoryRun(program, folder, pauseMs, screen, false);
            MemoryFigures after = memoryRun(program, folder, pauseMs, screen, true);
            if (!before.ok || !after.ok) {
                std::printf("memory run failed\n");
                return false;
            }
            printMemory("before:", before);
            printMemory("with relief:", after);
            const bool met = after.peakKb <= goalMb * 1024 && after.wrong == 0;
            std::printf("   goal <= %ld MB: %s\n", goalMb, met ? "met" : "NOT met");
            allMet = allMet && met;
        }
    }
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does, before any thread allocates; with --no-relief
    // (last) glibc's defaults, as before.
    const bool memoryChildRun = argc > 2 && qstrcmp(argv[2], "--memory-run") == 0;
    if (argc > 2 && qstrcmp(argv[argc - 1], "--no-relief") == 0)
        imaging::setHeapReliefEnabled(false);
    imaging::tuneHeapForPictures();
    // Each row as soon as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    // As the program does: a read-ahead stopped on purpose prints nothing.
    imaging::installDecodeMessageFilter();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--pause MS | --memory]\n", argv[0]);
        return 2;
    }
    const QString photos = args.at(1);
    if (photosIn(photos).size() < 4) {
        std::fprintf(stderr, "fewer than four *.jpg in %s\n", qPrintable(photos));
        return 2;
    }
    if (memoryChildRun && args.size() > 5)
        return memoryChild(photos, args.at(3).toInt(), QSize(args.at(4).toInt(), args.at(5).toInt()));
    bool allMet = true;
    // --pause MS: only the stepping rows of that pause; --memory: only the
    // memory runs.
    const int onlyPause = args.size() > 3 && args.at(2) == QLatin1String("--pause") ? args.at(3).toInt() : -1;
    const bool onlyMemory = args.size() > 2 && args.at(2) == QLatin1String("--memory");

    if (onlyPause < 0 && !memoryRuns(QCoreApplication::applicationFilePath(), photos, allMet))
        return 1;
    if (onlyMemory) {
        std::printf("memory goals %s\n", allMet ? "met" : "NOT met");
        return 0;
    }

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
    std::printf("\n1920 x 1080, quick hands: each key as soon as a picture of the right file shows, "
                "sharp or a stand-in, read-ahead on:\n");
    for (const int pauseMs : { 300, 100 }) {
        if (onlyPause >= 0 && pauseMs != onlyPause)
            continue;
        QuickRun runs[2];
        // Interleaved: as before (no stand-ins, the sharp picture awaited),
        // then now.
        for (const bool standIns : { false, true }) {
            if (!quickRun(photos, pauseMs, standIns, runs[standIns])) {
                std::printf("run failed\n");
                return 1;
            }
        }
        const auto shown = [](double ms) {
            return ms >= 1e9 ? QStringLiteral("later") : QString::number(ms, 'f', 1) + QStringLiteral(" ms");
        };
        for (const bool standIns : { false, true }) {
            const QuickRun &quick = runs[standIns];
            std::printf("%4d ms %-11s %zu steps: a picture of the file median %.1f ms, p90 %.1f ms (%d "
                        "stand-ins); the sharp one median %s, p90 %s (%d left before it came)%s\n",
                pauseMs, standIns ? "now:" : "before:", quick.pictureMs.size(), percentile(quick.pictureMs, 50),
                percentile(quick.pictureMs, 90), quick.standIns, qPrintable(shown(percentile(quick.sharpMs, 50))),
                qPrintable(shown(percentile(quick.sharpMs, 90))), quick.sharpLater,
                quick.wrong ? ", WRONG PICTURE SHOWN" : "");
        }
        const QuickRun &quick = runs[1];
        const double pictureMedian = percentile(quick.pictureMs, 50);
        const double pictureP90 = percentile(quick.pictureMs, 90);
        const double sharpMedian = percentile(quick.sharpMs, 50);
        const double sharpP90 = percentile(quick.sharpMs, 90);
        const bool met = quick.wrong == 0
            && (pauseMs == 100 ? pictureMedian <= 16 && pictureP90 <= 50 : sharpMedian <= 16 && sharpP90 <= 40);
        std::printf("   goal: %s -> %s\n",
            pauseMs == 100 ? "a picture of the file, median <= 16 ms, p90 <= 50 ms"
                           : "the sharp picture, median <= 16 ms, p90 <= 40 ms",
            met ? "met" : "NOT met");
        allMet = allMet && met;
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
