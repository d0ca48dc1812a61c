// SPDX-License-Identifier: MIT
// A folder of 10,000 small valid pictures in the real main window on the
// offscreen platform: the time to open the folder (folder list, picture list,
// info panel, repaint) and the time of one Del step in the middle of it
// (delete, re-read of the whole list from disk, until the next picture shows).
// With --sidecars each picture has a "<base>.xmp" beside it, which the Del
// takes along: the folder then holds twice as many names, and every step
// looks through them for the picture's sidecars and for another picture of
// its base. Then another program adds pictures to the folder: how long the
// list's own read takes when it follows (the selection kept), and how long
// until the list shows a new picture, its gathering wait included.
// With --pairs each picture has a RAW of the same base beside it and
// Options › RAW+JPEG as One is on: the list pairs 2 x FILE_COUNT files into
// FILE_COUNT entries, and each Del deletes both files of a pair.
//
//   QT_QPA_PLATFORM=offscreen bench_largefolder [FILE_COUNT] [DEL_STEPS] [--sidecars] [--pairs]

#include "BenchSupport.h"

#include "app/ProgramWindows.h"
#include "controls/DirectoryListBox.h"
#include "controls/FileListBox.h"
#include "controls/ImageView.h"
#include "mainwindow/TMainForm.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vornet;
using namespace vornet::bench;

namespace {

// Hues go round the colour circle in steps of 37 degrees, so index 10 gets 370 % 360 = 10, and the
// first 16 pictures all differ. Returns an empty array when the encoding fails, which makeFolder
// checks.
QByteArray smallJpeg(int index)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index * 37 % 360, 200, 220));
    // The painter is a temporary that ends with this statement. It must be gone before the image
    // is written, as an image should not be used elsewhere while it is being painted on.
    QPainter(&image).drawText(image.rect(), Qt::AlignCenter, QString::number(index));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    return writer.write(image) ? buffer.data() : QByteArray();
}

bool makeFolder(const QString &folder, int count, bool sidecars, bool pairs)
{
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 16; ++i)
        pictures.push_back(smallJpeg(i));
    for (int i = 0; i < count; ++i) {
        // Mixed letter case, as cameras and copies from other systems leave them.
        const QString name = QStringLiteral("%1_%2.%3")
                                 .arg(i % 2 ? QStringLiteral("IMG") : QStringLiteral("img"))
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(i % 3 ? QStringLiteral("jpg") : QStringLiteral("JPG"));
        QFile file(QDir(folder).filePath(name));
        const QByteArray &bytes = pictures[size_t(i) % pictures.size()];
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        QFile sidecar(
            QDir(folder).filePath(name.left(name.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".xmp")));
        if (sidecars && (!sidecar.open(QIODevice::WriteOnly) || sidecar.write("<x:xmpmeta/>") != 12))
            return false;
        // Never decoded: its picture stands for it.
        QFile raw(QDir(folder).filePath(name.left(name.lastIndexOf(QLatin1Char('.')))
            + (i % 2 ? QStringLiteral(".CR3") : QStringLiteral(".cr3"))));
        if (pairs && (!raw.open(QIODevice::WriteOnly) || raw.write(QByteArray(4096, 'r')) != 4096))
            return false;
    }
    return true;
}

struct Result
{
    double openMs = 0;
    std::vector<double> stepsMs;
    int listed = 0;
    int fromReadAhead = 0;
    std::vector<double> followReadsMs;
    std::vector<double> followShownMs;
};

// Another program's picture, written whole under a name not used before.
bool addPicture(const QString &folder)
{
    static int index = 0;
    ++index;
    QFile file(QDir(folder).filePath(QStringLiteral("new_%1.jpg").arg(index, 5, 10, QLatin1Char('0'))));
    const QByteArray bytes = smallJpeg(index);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool follow(const QString &big, controls::FileListBox *list, int times, Result &out)
{
    for (int i = 0; i < times; ++i) {
        think(0);
        if (!addPicture(big))
            return false;
        const auto reading = std::chrono::steady_clock::now();
        if (list->rereadKeepingSelection().result != controls::FileListBox::ReadResult::Read)
            return false;
        out.followReadsMs.push_back(elapsedMs(reading));

        const int before = list->count();
        if (!addPicture(big))
            return false;
        const auto written = std::chrono::steady_clock::now();
        while (list->count() == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (elapsedMs(written) > 5000)
                return false;
        }
        out.followShownMs.push_back(elapsedMs(written));
    }
    return true;
}

bool run(const QString &root, const QString &big, int steps, bool readAhead, bool pairs, Result &out)
{
    const QString settings = QDir(root).filePath(QStringLiteral("VORN32.INI"));
    const QByteArray options = pairs ? "[Options]\nExtended File Formats=1\nRAW JPEG As One=1\n" : "";
    const QByteArray text = options + "[Other]\nCurrent Directory=" + QFile::encodeName(root) + "\n";
    if (!writeWholeFile(settings, text))
        return false;

    CountingMessages messages;
    NoHelp help;
    ProgramWindows windows(settings, messages, help);
    TMainForm *form = windows.mainForm;
    auto *preview = mainControl<controls::ImageView>(form, "PMultiImage1");
    auto *dirs = mainControl<controls::DirectoryListBox>(form, "DirectoryListBox1");
    auto *list = mainControl<controls::FileListBox>(form, "FileListBox1");
    if (!preview || !dirs || !list)
        return false;
    preview->setReadAheadEnabled(readAhead);
    if (!showAndWait(form))
        return false;
    think(200);

    const auto opening = std::chrono::steady_clock::now();
    dirs->setDirectory(big);
    QCoreApplication::processEvents();
    out.openMs = elapsedMs(opening);
    out.listed = list->count();
    if (out.listed == 0)
        return false;

    // A step ends when the preview takes the next picture: at once for one
    // read ahead, or once a worker has decoded it (the window busy
    // meanwhile, and a Del then refused).
    std::chrono::steady_clock::time_point shownAt;
    QObject::connect(preview, &controls::ImageView::loaded, preview,
        [&shownAt] { shownAt = std::chrono::steady_clock::now(); });
    const auto shown = [&] { return !preview->isLoading() && !form->isBusy(); };
    const int middle = out.listed / 2;
    list->setSelectedIndex(middle);
    form->FileListBox1Change();
    if (!runUntil(shown))
        return false;
    for (int i = 0; i < steps; ++i) {
        think(0);
        const int before = list->count();
        const auto started = std::chrono::steady_clock::now();
        shownAt = started;
        form->DeleteClick();
        if (!runUntil(shown) || list->count() != before - 1)
            return false;
        out.stepsMs.push_back(std::chrono::duration<double, std::milli>(shownAt - started).count());
        if (preview->shownFromReadAhead())
            ++out.fromReadAhead;
    }
    return follow(big, list, 10, out) && messages.count == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList numbers = app.arguments().mid(1);
    const bool sidecars = numbers.removeAll(QStringLiteral("--sidecars")) > 0;
    const bool pairs = numbers.removeAll(QStringLiteral("--pairs")) > 0;
    const int count = numbers.size() > 0 ? std::max(10, numbers[0].toInt()) : 10000;
    const int steps = numbers.size() > 1 ? std::max(1, numbers[1].toInt()) : 200;
    QTemporaryDir scratch;
    const QString big = scratch.filePath(QStringLiteral("big"));
    if (!scratch.isValid() || !QDir().mkpath(big) || !makeFolder(big, count, sidecars, pairs)) {
        std::fprintf(stderr, "cannot make the pictures\n");
        return 1;
    }
    std::printf("%d pictures of 64 x 48%s%s, %d Del steps from the middle of the list\n", count,
        pairs ? ", each a RAW+JPEG pair listed as one" : "", sidecars ? ", each with a <base>.xmp" : "",
        steps);
    for (const bool readAhead : { true, false }) {
        // The deleted pictures come back for the second run.
        if (!makeFolder(big, count, sidecars, pairs)) {
            std::fprintf(stderr, "cannot make the pictures\n");
            return 1;
        }
        Result result;
        if (!run(scratch.path(), big, steps, readAhead, pairs, result)) {
            std::printf("run failed\n");
            return 1;
        }
        const double step = percentile(result.stepsMs, 50);
        std::printf(
            "read-ahead %-3s: listed %d, open %6.1f ms (goal <= 300 ms: %s), Del step median %5.2f ms, "
            "p90 %5.2f ms (goal <= 15 ms: %s), %d/%zu from read-ahead\n",
            readAhead ? "on" : "off", result.listed, result.openMs, result.openMs <= 300 ? "met" : "NOT met",
            step, percentile(result.stepsMs, 90), step <= 15 ? "met" : "NOT met", result.fromReadAhead,
            result.stepsMs.size());
        std::printf("  another program adds a picture: the list's read %5.2f ms median, p90 %5.2f ms; "
                    "shown %6.1f ms after it was written, median, p90 %6.1f ms (goal <= 1000 ms: %s)\n",
            percentile(result.followReadsMs, 50), percentile(result.followReadsMs, 90),
            percentile(result.followShownMs, 50), percentile(result.followShownMs, 90),
            percentile(result.followShownMs, 90) <= 1000 ? "met" : "NOT met");
    }
    return 0;
}
