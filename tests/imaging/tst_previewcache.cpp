// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/HeldDecodes.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeBudget.h"
#include "imaging/ImageLoader.h"
#include "imaging/PreviewCache.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <thread>
#include <vector>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// Drives the read-ahead cache against real image files while HeldDecodes stops its workers in
// mid-decoding, so that the timing is under the test's control. A test writes pictures, says which
// to hold, calls prefetch() and waits until the workers are held. It then acts on the cache,
// releases the workers, waits for idle and checks what was decoded and kept. Progress goes through
// file-scope variables that recordAndRelease() fills and init() resets before each test function
// and data row.
constexpr int kIdleTimeoutMs = 20000;
const QSize kView(191, 188);

std::vector<qint32> gReports;
// Set by a test to let the held worker go at the first progress report. It is cleared after that
// one use, so later reports of the same load release nothing.
HeldDecodes *gReleaseOnFirstReport = nullptr;
// What the progress callback returns; false asks the load to stop.
bool gAnswer = true;

// Lets the held worker go on once the follower has heard where it stands.
bool recordAndRelease(qint32 percent)
{
    gReports.push_back(percent);
    if (gReleaseOnFirstReport) {
        gReleaseOnFirstReport->release();
        gReleaseOnFirstReport = nullptr;
    }
    return gAnswer;
}

} // namespace

// The read-ahead cache's own machinery, as any view that reads ahead uses it:
// taking over a decoding in flight, dropping the work nobody wants any
// more, and the depth that follows the caller's pace.
class PreviewCacheTest : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

    // Writes count PNGs with numbered names and widths that grow by one: "busy" with 2 gives
    // busy00.png at 40 by 30 and busy01.png at 41 by 30. One failed write empties the whole list,
    // so callers check isEmpty() before they rely on the files.
    QStringList smallPictures(const QString &stem, int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            files << path(QStringLiteral("%1%2.png").arg(stem).arg(i, 2, 10, QLatin1Char('0')));
            if (!writeImage(files.last(), makeSmoothImage(40 + i, 30), "png"))
                return {};
        }
        return files;
    }

    QTemporaryDir mDir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(mDir.isValid()); }
    void init()
    {
        // A test that failed half way can leave a pointer to a HeldDecodes that no longer exists,
        // so the shared state is reset here and not at the end of the test.
        gReports.clear();
        gAnswer = true;
        gReleaseOnFirstReport = nullptr;
        setProgressCallback(recordAndRelease);
    }
    void cleanup()
    {
        // The callback goes first, then the files, so that names such as b.jpg can be written
        // afresh by the next data row in the one shared directory.
        setProgressCallback(nullptr);
        const QDir dir(mDir.path());
        for (const QString &name : dir.entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }

    void takingOverFollowsTheWorkersDecoding_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << true << false;
        QTest::newRow("damaged") << true << true;
        QTest::newRow("asked to stop") << false << false;
    }
    // Holds one worker inside a decoding, then lets the caller take that decoding over. The
    // release hangs on the first progress report, so takeOver() has to report before it waits for
    // the worker's result.
    void takingOverFollowsTheWorkersDecoding()
    {
        QFETCH(bool, goOn);
        QFETCH(bool, damaged);
        const QString file = path(QStringLiteral("b.jpg"));
        QVERIFY(writeImage(file, makeTestImage(600, 800, 2), "jpg"));
        if (damaged) {
            const QByteArray bytes = readFile(file);
            // The cut must remove something, so the whole file has to be longer than the 20480
            // bytes that are kept.
            QVERIFY(bytes.size() > 20480);
            QVERIFY(writeFile(file, bytes.left(20480)));
        }
        // The reference result, loaded before HeldDecodes exists so that it is not part of the
        // count checked below. The last argument is false here: gReports is not cleared
        // afterwards, so a report from this load would spoil the checks on the first and last
        // values.
        const LoadResult fresh = loadImage(file, kView, 1.0, false);

        // Declared before the cache and therefore destroyed after it.
        HeldDecodes decodes;
        PreviewCache cache;
        decodes.hold(file);
        cache.prefetch({ file }, kView, 1.0);
        // Without this wait the worker might not have started, and takeOver() would hand back
        // nothing, as it does for a picture still in the queue.
        QVERIFY(decodes.waitUntilHolding(1));
        QVERIFY(cache.decoding(file));
        gAnswer = goOn;
        gReleaseOnFirstReport = &decodes;

        const std::optional<LoadResult> taken = cache.takeOver(file, kView, 1.0);
        QVERIFY(taken);
        // The count stays at one because the caller gets the worker's own result and does not
        // start a second decoding.
        QCOMPARE(decodes.decodes(file), 1);
        // The first report is where the worker stood (past the header), not
        // the 0 a decoding of its own starts with.
        QVERIFY(!gReports.empty());
        QVERIFY(gReports.front() > 0);
        QCOMPARE(std::count(gReports.cbegin(), gReports.cend(), 100), 1);
        // This holds for a stopped or damaged load too, so whoever shows the progress sees it end.
        QCOMPARE(gReports.back(), 100);
        QVERIFY(std::is_sorted(gReports.cbegin(), gReports.cend()));
        if (!goOn) {
            QCOMPARE(taken->status, LoadStatus::Stopped);
            QVERIFY(cache.waitForIdle(kIdleTimeoutMs));
            return;
        }
        QCOMPARE(taken->status, fresh.status);
        QCOMPARE(taken->formatName, QStringLiteral("jpg"));
        QCOMPARE(taken->info, fresh.info);
        QCOMPARE(taken->picture, fresh.picture);
        QVERIFY(cache.waitForIdle(kIdleTimeoutMs));
        // A damaged result is handed to the caller but not kept in the cache.
        QCOMPARE(cache.holds(file), !damaged);
    }

    void pictureNotYetDecodedIsLeftToTheCaller()
    {
        HeldDecodes decodes;
        PreviewCache cache;
        // One picture for each worker keeps them all occupied, so the one wished for last has to
        // stay in the queue. With 4 threads, 5 files are wished for, 4 are held and the fifth
        // waits.
        const int workers = cache.threadCount();
        const QStringList busy = smallPictures(QStringLiteral("busy"), workers);
        QVERIFY(!busy.isEmpty());
        const QString queued = path(QStringLiteral("queued.png"));
        QVERIFY(writeImage(queued, makeSmoothImage(50, 40), "png"));
        decodes.holdAll();
        cache.prefetch(busy + QStringList { queued }, kView, 1.0);
        QVERIFY(decodes.waitUntilHolding(workers));

        // An empty result tells the caller to decode the picture itself. The zero count after the
        // release shows that takeOver() also withdrew it from the queue, as the workers would
        // otherwise have gone on to it.
        QVERIFY(!cache.takeOver(queued, kView, 1.0));
        QVERIFY(gReports.empty());
        decodes.release();
        QVERIFY(cache.waitForIdle(kIdleTimeoutMs));
        QCOMPARE(decodes.decodes(queued), 0);
        QVERIFY(!cache.holds(queued));
        QVERIFY(cache.holds(busy.first()));
    }

    // A new wish takes queued work back from the pool before it reads
    // anything, and stops the decodings under way at their next read.
    void workNoLongerWishedForIsDroppedAtOnce()
    {
        HeldDecodes decodes;
        PreviewCache cache;
        const int workers = cache.threadCount();
        const QStringList running = smallPictures(QStringLiteral("running"), workers);
        const QStringList queued = smallPictures(QStringLiteral("queued"), 2);
        const QStringList next = smallPictures(QStringLiteral("next"), 1);
        QVERIFY(!running.isEmpty() && !queued.isEmpty() && !next.isEmpty());
        decodes.holdAll();
        cache.prefetch(running + queued, kView, 1.0);
        QVERIFY(decodes.waitUntilHolding(workers));
        for (const QString &file : running)
            QVERIFY(cache.decoding(file));

        // The new wish replaces the old one. decoding() must turn false at once, although the
        // workers are still held and have not yet noticed that they are to stop.
        cache.prefetch(next, kView, 1.0);
        for (const QString &file : running)
            QVERIFY(!cache.decoding(file));
        decodes.release();
        QVERIFY(cache.waitForIdle(kIdleTimeoutMs));
        for (const QString &file : queued)
            QCOMPARE(decodes.decodes(file), 0);
        for (const QString &file : running + queued)
            QVERIFY2(!cache.holds(file), qPrintable(file));
        QVERIFY(cache.holds(next.first()));
        // The cache still holds the new picture here, so the budget must be given back once a
        // decoding ends, whether it finished or was stopped.
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
    }

    void depthFollowsThePace()
    {
        HeldDecodes decodes;
        PreviewCache cache;
        QCOMPARE(cache.depth(), PreviewCache::MinDepth);
        // With threadCount() at or below MinDepth both limits are the same and the depth has no
        // room to move.
        QCOMPARE(cache.maxDepth(), qMax(PreviewCache::MinDepth, cache.threadCount()));

        // Each next picture asked for as soon as the wish is made, while one
        // decoding is still under way.
        const QStringList slow = smallPictures(QStringLiteral("slow"), 1);
        QVERIFY(!slow.isEmpty());
        decodes.hold(slow.first());
        // The lookups miss because the only decoding is held, and they follow each other with next
        // to no pause.
        for (int step = 0; step < 6; ++step) {
            cache.prefetch(slow, kView, 1.0);
            QVERIFY(!cache.lookup(slow.first(), kView, 1.0));
        }
        QVERIFY(decodes.waitUntilHolding(1));
        // Stretches the decoding to at least 100 ms, far longer than the gaps between the six
        // requests above, so the depth has to rise to its limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        decodes.release();
        QVERIFY(cache.waitForIdle(kIdleTimeoutMs));
        QCOMPARE(cache.depth(), cache.maxDepth());

        // Pauses longer than a decoding bring it back.
        const QStringList quick = smallPictures(QStringLiteral("quick"), 6);
        QVERIFY(!quick.isEmpty());
        for (const QString &file : quick) {
            cache.prefetch({ file }, kView, 1.0);
            QVERIFY(cache.waitForIdle(kIdleTimeoutMs));
            // The pause starts only after the decoding is done, and 80 ms is meant to outlast the
            // decoding of a picture of at most 45 by 30 pixels.
            QTest::qWait(80);
            QVERIFY(cache.lookup(file, kView, 1.0));
        }
        QCOMPARE(cache.depth(), PreviewCache::MinDepth);
    }
};

VORNET_TEST(PreviewCacheTest)
#include "tst_previewcache.moc"
