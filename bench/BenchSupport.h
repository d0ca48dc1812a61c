// SPDX-License-Identifier: MIT
#pragma once

// Small helpers shared by the benchmarks that drive the real main window.

#include "actions/HelpService.h"
#include "actions/MessageService.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vornet::bench {

// Message boxes would wait for a click; the benchmarks count them instead.
class CountingMessages : public actions::MessageService
{
public:
    void showError(const QString &) override { ++count; }
    void showWarning(const QString &, WarningButtons) override { ++count; }
    void showInformation(const QString &) override { ++count; }
    int count = 0;
};

class NoHelp : public actions::HelpService
{
public:
    void showHelp(const QString &, int) override { }
};

inline long statusKb(const char *key)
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

inline double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Nearest-rank percentile (50 is the median of an odd count).
inline double percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(percent / 100.0 * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The main window's control of that objectName. They all lie in its client
// area, where none of its dialogs (children of it too, reusing names like
// PMultiImage1) is. Null when there is none.
template <class T> T *mainControl(const QMainWindow *form, const char *name)
{
    return form->centralWidget()->findChild<T *>(QLatin1String(name));
}

// Runs the event loop for the given time (the user looking at the picture).
inline void think(int msecs)
{
    if (msecs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs events until done() says yes (at most 20 s); false when it did not.
template <class Done> bool runUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// A timer on the window's thread that fires every millisecond while it runs
// and keeps the longest gap between two of its turns: the longest the event
// loop did not come round, the window unable to paint or take input.
class Heartbeat
{
public:
    Heartbeat()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        mTimer.setInterval(1);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { beat(); });
    }
    void start()
    {
        mLast = std::chrono::steady_clock::now();
        mTimer.start();
    }
    // The time since the last turn counts until the stop.
    void stop()
    {
        beat();
        mTimer.stop();
    }
    double longestGapMs() const { return mLongestMs; }

private:
    void beat()
    {
        const auto now = std::chrono::steady_clock::now();
        mLongestMs = std::max(mLongestMs, std::chrono::duration<double, std::milli>(now - mLast).count());
        mLast = now;
    }

    QTimer mTimer;
    std::chrono::steady_clock::time_point mLast;
    double mLongestMs = 0;
};

// Shows the window and runs events until it is exposed (at most 5 s).
inline bool showAndWait(QWidget *window)
{
    window->show();
    QElapsedTimer timer;
    timer.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && timer.elapsed() < 5000)
        think(10);
    return window->windowHandle() && window->windowHandle()->isExposed();
}

// Writes a whole small file (a settings file for the run); false on any failure.
inline bool writeWholeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
        && file.flush();
}

// Makes VmHWM start again from the current resident set (Linux 4.0 and later).
inline bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Whether the JPEG's frame header is the progressive one (SOF2), read up to the scan.
inline bool isProgressive(const QString &path)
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

struct DjpegRun
{
    double milliseconds = -1; // -1: djpeg could not be run or failed
    long peakKb = 0; // the child's peak resident set
};

// One run of libjpeg's fastest route to a preview, "djpeg -scale 1/8".
inline DjpegRun runDjpeg(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        execlp("djpeg", "djpeg", "-scale", "1/8", "-outfile", "/dev/null", file.constData(),
            static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return { elapsedMs(started), usage.ru_maxrss };
}

} // namespace vornet::bench
