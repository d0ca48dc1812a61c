// SPDX-License-Identifier: MIT
// What comparing a series costs besides showing the pictures: the sharpness
// figure of a 24 MP picture (decoded as the JPEG and HEIF readers give it)
// on one core, whole and for the part a zoomed pane shows, focus peaking of
// a picture at 1920 x 1080, and reading capture times from files. Prints
// the figure of one scene blurred by known Gaussian radii too. The pictures
// are made in code; nothing is read but the scratch files it writes.
//
// Given a FOLDER of 24 MP photographs (bench/make_photos.sh FOLDER 4: half
// of them progressive), the compare of the real large view too, on a
// 1920 x 1080 view: from B until the four panes of a series are drawn, from
// C until its two are, a step of a set of four with Space, Z in four panes
// whose sharp pictures are held; and the peak resident memory stepping four
// panes on a 3840 x 2160 view. The photographs are copied into a scratch
// folder and their modification times set half a second apart (they carry
// no EXIF), so that they are one series; the folder itself is only read.
//
//   QT_QPA_PLATFORM=offscreen bench_compare [--runs N] [FOLDER]

#include "common/BlurFixtures.h"
#include "common/ExifFixtures.h"

#include "app/ProgramWindows.h"
#include "controls/FileListBox.h"
#include "files/FileStamp.h"
#include "imaging/CaptureTime.h"
#include "imaging/CaptureTimeCache.h"
#include "imaging/FocusPeaking.h"
#include "imaging/DecodeBudget.h"
#include "imaging/DecodeMessages.h"
#include "imaging/PictureAnalysis.h"
#include "imaging/Sharpness.h"
#include "mainwindow/CompareView.h"
#include "mainwindow/TLargeView.h"
#include "mainwindow/TMainForm.h"

#include "BenchSupport.h"

#include <QBuffer>
#include <QDir>
#include <QApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

#include <sched.h>
#include <sys/stat.h>

using namespace vornet;
using namespace vornet::bench;
using namespace vornet::imaging;

namespace {

constexpr double kSharpnessGoalMs = 30;

struct Timing
{
    double median = 0;
    double p90 = 0;
};

Timing timed(int runs, const std::function<void()> &run)
{
    run(); // warm caches and pages
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto started = std::chrono::steady_clock::now();
        run();
        times.push_back(elapsedMs(started));
    }
    return { median(times), percentile(times, 90) };
}

void row(const char *what, const Timing &timing, double goal = -1)
{
    std::printf("%-58s %8.2f %8.2f", what, timing.median, timing.p90);
    if (goal > 0)
        std::printf(
            "   goal <= %.0f ms: %s", goal, timing.median <= goal && timing.p90 <= goal ? "met" : "NOT met");
    std::printf("\n");
}

// Keeps a result from being optimised away.
volatile double gSink = 0;


// The compare in the real large view -----------------------------------------

constexpr QSize FullHd(1920, 1080);
constexpr QSize Uhd(3840, 2160);

// The photographs of folder copied into to, their modification times half a
// second apart: one series.
bool stageSeries(const QString &from, const QString &to)
{
    const QStringList names
        = QDir(from).entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    const qint64 base = QDateTime(QDate(2024, 6, 1), QTime(10, 0)).toMSecsSinceEpoch();
    int staged = 0;
    for (const QString &name : names) {
        const QString target = QDir(to).filePath(name);
        if (!QFile::copy(QDir(from).filePath(name), target))
            return false;
        const qint64 ms = base + 500 * staged++;
        const timespec times[2] = { { 0, UTIME_OMIT }, { time_t(ms / 1000), long(ms % 1000) * 1000000 } };
        if (::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0) != 0)
            return false;
    }
    return staged >= 8;
}

// The main window on the folder with its large view open at that size on
// the entry at index, the picture shown and the pictures around it read
// ahead.
class CompareSession
{
public:
    CompareSession(const QString &folder, QSize screen, int index)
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
        form->setSelectedIndex(index);
        form->FileListBox1Change();
        if (!settled())
            return;
        form->openLargeView();
        if (!view->isOpen() || !settled())
            return;
        view->setGeometry(QRect(QPoint(0, 0), screen));
        think(50);
        form->FileListBox1Change();
        compare = view->compare();
        ok = settled() && view->size() == screen;
        think(1500);
    }
    ~CompareSession()
    {
        if (view && view->isOpen())
            view->hide();
    }

    bool settled() const
    {
        return runUntil([this] {
            return !form->isBusy() && !view->isDecoding() && !form->dropsWaitingInput()
                && imaging::analysis::isIdle();
        });
    }
    // The key given until every pane is drawn; negative when it did not come.
    double press(Qt::Key key, int panes)
    {
        const auto started = std::chrono::steady_clock::now();
        QTest::keyClick(QApplication::focusWidget(), key);
        if (!runUntil([this, panes] { return compare->paneCount() == panes && !compare->isDecoding(); }))
            return -1;
        compare->repaint();
        return elapsedMs(started);
    }

    bool ok = false;
    TMainForm *form = nullptr;
    controls::FileListBox *list = nullptr;
    TLargeView *view = nullptr;
    CompareView *compare = nullptr;
    CountingMessages mMessages;

private:
    QTemporaryDir mScratch;
    QString mSettings;
    NoHelp mHelp;
    std::unique_ptr<ProgramWindows> mWindows;
};

void uiRow(const char *what, const std::vector<double> &times, double medianGoal, double p90Goal, bool &allMet)
{
    const double m = median(times);
    const double p = percentile(times, 90);
    const bool met = !times.empty() && m <= medianGoal && (p90Goal < 0 || p <= p90Goal);
    const QString goal = p90Goal < 0 ? QStringLiteral("median <= %1 ms").arg(medianGoal)
                                     : QStringLiteral("median <= %1, p90 <= %2 ms").arg(medianGoal).arg(p90Goal);
    std::printf("%-58s %8.1f %8.1f   goal %s (%zu runs): %s\n", what, m, p, qPrintable(goal), times.size(),
        met ? "met" : "NOT met");
    allMet = allMet && met;
}

bool compareRows(const QString &photos, int runs)
{
    QTemporaryDir series;
    if (!series.isValid() || !stageSeries(photos, series.path())) {
        std::printf("cannot stage eight photographs of %s as a series\n", qPrintable(photos));
        return false;
    }
    bool allMet = true;

    // The memory first, while nothing else has grown the heap.
    resetPeak();
    const long before = statusKb("VmRSS");
    long peak = 0;
    {
        CompareSession session(series.path(), Uhd, 0);
        if (!session.ok || session.press(Qt::Key_C, 2) < 0 || session.press(Qt::Key_Plus, 3) < 0
            || session.press(Qt::Key_Plus, 4) < 0)
            return false;
        for (int pass = 0; pass < 2; ++pass) {
            while (session.compare->paneFile(3) != session.list->directory() + QLatin1Char('/') + session.list->names().last()) {
                think(1000);
                if (session.press(Qt::Key_Space, 4) < 0)
                    return false;
            }
            think(500);
            if (session.press(Qt::Key_Home, 4) < 0)
                return false;
        }
        think(1000);
        peak = statusKb("VmHWM");
    }
    const bool memoryMet = peak <= 600 * 1024;
    allMet = allMet && memoryMet;
    std::printf("\n3840 x 2160, four panes stepped twice through %d photographs, 1 s each: peak RSS %.1f MB "
                "(%.1f MB before); goal <= 600 MB: %s\n",
        int(QDir(series.path()).entryList(QDir::Files).size()), peak / 1024.0, before / 1024.0,
        memoryMet ? "met" : "NOT met");

    std::printf("\n1920 x 1080 view, the compare:\n%-58s %8s %8s\n", "", "median", "p90 ms");
    std::vector<double> fourByB, twoByC, steps, zoom;
    for (int run = 0; run < runs; ++run) {
        // B on the second photograph: the series' first four frames, the one
        // before and the two after it read ahead by the single view.
        CompareSession b(series.path(), FullHd, 1);
        if (!b.ok)
            return false;
        fourByB.push_back(b.press(Qt::Key_B, 4));
        CompareSession c(series.path(), FullHd, 2);
        if (!c.ok)
            return false;
        twoByC.push_back(c.press(Qt::Key_C, 2));
        if (c.press(Qt::Key_Plus, 3) < 0 || c.press(Qt::Key_Plus, 4) < 0 || !c.settled())
            return false;
        think(1000);
        // Steps of the set of four, each after a look of a second.
        for (int step = 0; step < 2; ++step) {
            steps.push_back(c.press(Qt::Key_Space, 4));
            think(1000);
        }
        // Z with the sharp pictures held: once to have them, then timed.
        if (c.press(Qt::Key_Z, 4) < 0
            || !runUntil([&c] {
                   for (int i = 0; i < 4; ++i) {
                       if (!c.compare->paneHoldsFullResolution(i))
                           return false;
                   }
                   return true;
               })
            || c.press(Qt::Key_Z, 4) < 0)
            return false;
        think(300);
        const double z = c.press(Qt::Key_Z, 4);
        zoom.push_back(c.compare->zoom().fitted ? -1 : z);
    }
    for (std::vector<double> *times : { &fourByB, &twoByC, &steps, &zoom }) {
        if (std::any_of(times->begin(), times->end(), [](double t) { return t < 0; })) {
            std::printf("a compare run failed\n");
            return false;
        }
    }
    uiRow("B: the four panes of a series drawn", fourByB, 50, 80, allMet);
    uiRow("C: the two panes drawn", twoByC, 50, 80, allMet);
    uiRow("Space: a set of four one picture on, read ahead", steps, 16, -1, allMet);
    uiRow("Z in four panes, their sharp pictures held", zoom, 100, -1, allMet);
    return allMet;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // As the program does: a read-ahead stopped on purpose prints nothing.
    imaging::installDecodeMessageFilter();
    int runs = 31;
    QString photos;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = qMax(1, arguments.at(++i).toInt());
        else
            photos = arguments.at(i);
    }
    // The compare first, on every core as the program has them, and while
    // nothing else has grown the heap (its peak memory is one of its rows).
    const bool compareMet = photos.isEmpty() || compareRows(photos, qMin(runs, 9));
    if (!photos.isEmpty())
        std::printf("\n");

    // One core: the figure is computed on one worker.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    std::printf("bench_compare: %d runs a row, %s\n\n", runs, pinned ? "pinned to one core" : "NOT pinned");

    const QImage photo = test::makeDetailScene(QSize(6000, 4000));
    const QImage heifPhoto = photo.convertToFormat(QImage::Format_RGBX8888);
    const QImage shown = test::makeDetailScene(QSize(1920, 1080));

    std::printf("%-58s %8s %8s\n", "", "median", "p90 ms");
    row("sharpness, 24 MP RGB32 (JPEG), whole", timed(runs, [&] { gSink = sharpnessOf(photo)->figure; }),
        kSharpnessGoalMs);
    row("sharpness, 24 MP RGBX8888 (HEIF), whole",
        timed(runs, [&] { gSink = sharpnessOf(heifPhoto)->figure; }), kSharpnessGoalMs);
    // A quarter of a 1920 x 1080 screen at 100 %: 960 x 540 of 6000 x 4000.
    const QRectF pane(0.42, 0.40, 960.0 / 6000, 540.0 / 4000);
    row("sharpness, 24 MP RGB32, the part a 2 x 2 pane shows at 100 %",
        timed(runs, [&] { gSink = sharpnessOf(photo, pane)->figure; }));
    row("sharpness, 1920 x 1080 (a fitted picture), whole",
        timed(runs, [&] { gSink = sharpnessOf(shown)->figure; }));
    row("focus peaking, 1920 x 1080", timed(runs, [&] { gSink = focusPeaking(shown).width(); }));
    row("focus peaking, 960 x 540 (a 2 x 2 pane)",
        timed(runs, [&] { gSink = focusPeaking(shown.copy(0, 0, 960, 540)).width(); }));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QByteArray jpeg = test::withExif(test::jpegBytes(test::makeDetailScene(QSize(1600, 1200)), 90),
        test::exifTimes("2024:06:01 10:00:00", "25"));
    const QString jpegFile = dir.filePath(QStringLiteral("photo.jpg"));
    const QString heicFile = dir.filePath(QStringLiteral("photo.heic"));
    const QString dngFile = dir.filePath(QStringLiteral("photo.dng"));
    test::DngParts dng;
    dng.jpegPreview = jpeg;
    dng.dateTime = "2024:06:01 10:00:00";
    const bool written = writeWholeFile(jpegFile, jpeg) && writeWholeFile(dngFile, test::makeDng(dng))
        && test::encodeHeicWithExif(
            heicFile, test::makeDetailScene(QSize(1600, 1200)), test::exifTimes("2024:06:01 10:00:00", "25"))
               .isEmpty();
    if (!written) {
        std::printf("cannot write the scratch pictures\n");
        return 1;
    }
    std::printf("\n");
    row("capture time of a JPEG (open, marker walk, EXIF)",
        timed(runs, [&] { gSink = captureTimeOf(jpegFile)->wallClockMs; }));
    // The scans of a progressive photograph are not walked for its header.
    const QString progressiveFile = dir.filePath(QStringLiteral("progressive.jpg"));
    {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(true);
        if (!writer.write(photo)
            || !writeWholeFile(
                progressiveFile, test::withExif(encoded, test::exifTimes("2024:06:01 10:00:00", "25")))) {
            std::printf("cannot write the progressive photograph\n");
            return 1;
        }
        std::printf("(a progressive 24 MP JPEG of %.1f MB)\n", double(encoded.size()) / (1024 * 1024));
    }
    row("capture time of a progressive 24 MP JPEG",
        timed(runs, [&] { gSink = captureTimeOf(progressiveFile)->wallClockMs; }));
    QFile open(jpegFile);
    open.open(QIODevice::ReadOnly);
    row("capture time of a JPEG from the open file",
        timed(runs, [&] { gSink = readCaptureTime(open, u"jpg")->wallClockMs; }));
    row("capture time of a HEIC (libheif)",
        timed(runs, [&] { gSink = captureTimeOf(heicFile)->wallClockMs; }));
    row("capture time of a DNG (LibRaw)", timed(runs, [&] { gSink = captureTimeOf(dngFile)->wallClockMs; }));
    CaptureTimeCache cache;
    cache.obtain(jpegFile);
    row("capture time of a JPEG kept in the cache (stat + lookup)",
        timed(runs, [&] { gSink = cache.obtain(jpegFile)->wallClockMs; }));

    std::printf("\nsharpness of one scene of 6000 x 4000, blurred by a Gaussian of sigma pixels:\n");
    std::printf("%8s %10s\n", "sigma", "figure");
    for (const double sigma : { 0.0, 1.0, 2.0, 4.0, 8.0 }) {
        const std::optional<Sharpness> sharpness = sharpnessOf(test::gaussianBlurred(photo, sigma));
        std::printf("%8.1f %10.1f\n", sigma, sharpness ? sharpness->figure : -1.0);
    }
    return compareMet ? 0 : 1;
}
