// SPDX-License-Identifier: MIT
#pragma once

#include <QThread>
#include <QtGlobal>

#include <system_error>
#include <thread>
#include <vector>

namespace vornet::imaging {

// The threads a decoding of the HEIF reader may use: every core.
inline int decodingThreads()
{
    return qBound(1, QThread::idealThreadCount(), 64);
}

// libyuv works on one thread. Rows [0, height) are cut into up to
// decodingThreads() bands of about pixelsPerBand pixels each, of an even
// number of rows (so that a band of 4:2:0 planes starts on a row of its
// chroma), and work(first, rows) runs for each side by side, the first band on
// this thread. A band whose thread the system refuses runs here too.
template <class Work> void inRowBands(int width, int height, Work work, qint64 pixelsPerBand = 1024 * 1024)
{
    if (width <= 0 || height <= 0)
        return;
    const int bands
        = int(qBound<qint64>(1, qint64(width) * height / pixelsPerBand, qint64(decodingThreads())));
    const int bandRows = ((height + bands - 1) / bands + 1) & ~1;
    std::vector<std::thread> workers;
    for (int first = bandRows; first < height; first += bandRows) {
        const int rows = qMin(bandRows, height - first);
        try {
            workers.emplace_back([&work, first, rows] { work(first, rows); });
        } catch (const std::system_error &) {
            work(first, rows);
        }
    }
    work(0, qMin(bandRows, height));
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace vornet::imaging
