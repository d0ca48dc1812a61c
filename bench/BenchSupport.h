// SPDX-License-Identifier: MIT
#pragma once

// Small helpers shared by the benchmarks that drive the real main window.

#include "platform/HelpService.h"
#include "platform/MessageService.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vornet::bench {

// Message boxes would wait for a click; the benchmarks count them instead.
class CountingMessages : public platform::MessageService
{
public:
    void showError(const QString &) override { ++count; }
    void showWarning(const QString &, WarningButtons) override { ++count; }
    void showInformation(const QString &) override { ++count; }
    int count = 0;
};

class NoHelp : public platform::HelpService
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

} // namespace vornet::bench
