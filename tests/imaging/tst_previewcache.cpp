// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/HeldDecodes.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeBudget.h"
#include "imaging/ImageLoader.h"
#include "imaging/LoaderService.h"
#include "imaging/PreviewCache.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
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

QList<int> percentsOf(const QSignalSpy &spy)
{
    QList<int> percents;
    for (const QList<QVariant> &arguments : spy)
        percents << arguments.first().toInt();
    return percents;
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
    void cleanup()
    {
        const QDir dir(mDir.path());
        for (const QString &name : dir.entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }

    void takingOverFollowsTheWorkersDecoding_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sound") << "sound";
        QTest::newRow("damaged") << "damaged";
        // The worker's picture cannot stand for the file: the job decodes it.
        QTest::newRow("changed meanwhile") << "changed";
        // The selection moved on before it was through.
        QTest::newRow("dropped by the follower") << "dropped";
    }
    void takingOverFollowsTheWorkersDecoding()
    {
        QFETCH(QString, kind);
        const QString file = path(QStringLiteral("b.jpg"));
        QVERIFY(writeImage(file, makeTestImage(600, 800, 2), "jpg"));
        if (kind == "damaged") {
            const QByteArray bytes = readFile(file);
            QVERIFY(bytes.size() > 20480);
            QVERIFY(writeFile(file, bytes.left(20480)));
        }

        HeldDecodes decodes;
        PreviewCache cache;
        decodes.hold(file);
        cache.prefetch({ file }, kView, 1.0);
        QVERIFY(decodes.waitUntilHolding(1));
        QVERIFY(cache.decoding(file));

        QSignalSpy progress(&LoaderService::shared(), &LoaderService::progressed);
        std::unique_ptr<LoadJob> taken = cache.takeOver(file, kView, 1.0);
        QVERIFY(taken);
        // The first report is where the worker stands (past the header), not
        // the 0 a decoding of its own starts with, and it comes at once.
        QCOMPARE(progress.count(), 1);
        QVERIFY(progress.first().first().toInt() > 0);
        if (kind == "dropped") {
            taken.reset();
            QCOMPARE(percentsOf(progress).last(), 100);
            decodes.release();
            QTRY_VERIFY_WITH_TIMEOUT(cache.isIdle(), kIdleTimeoutMs);
            QVERIFY(!cache.holds(file));
            QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
            return;
        }
        if (kind == "changed")
            QVERIFY(writeImage(file, makeTestImage(300, 200, 5), "jpg"));
        const LoadResult fresh = loadImage(file, kView, 1.0);

        QSignalSpy finished(taken.get(), &LoadJob::finished);
        decodes.release();
        QVERIFY(finished.wait(kIdleTimeoutMs));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(decodes.decodes(file), kind == "changed" ? 2 : 1);
        const QList<int> percents = percentsOf(progress);
        QCOMPARE(percents.count(100), 1);
        QCOMPARE(percents.last(), 100);
        if (kind != "changed")
            QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
        const LoadResult result = taken->takeResult();
        QCOMPARE(result.status, fresh.status);
        QCOMPARE(result.formatName, QStringLiteral("jpg"));
        QCOMPARE(result.info, fresh.info);
        QCOMPARE(result.picture, fresh.picture);
        QTRY_VERIFY_WITH_TIMEOUT(cache.isIdle(), kIdleTimeoutMs);
        QCOMPARE(cache.holds(file), kind == "sound");
    }

    // The cache goes at once, whatever its workers are doing: they finish on
    // their own and keep nothing.
    void goesWithoutWaitingForItsWorkers()
    {
        HeldDecodes decodes;
        const QStringList files = smallPictures(QStringLiteral("held"), 2);
        QVERIFY(!files.isEmpty());
        decodes.holdAll();
        {
            PreviewCache cache;
            cache.prefetch(files, kView, 1.0);
            QVERIFY(decodes.waitUntilHolding(2));
        }
        QCOMPARE(decodes.waiting(), 2);
        decodes.release();
        QTRY_COMPARE_WITH_TIMEOUT(DecodeBudget::shared().bytesInUse(), qint64(0), kIdleTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(decodes.waiting(), 0, kIdleTimeoutMs);
    }

    void pictureNotYetDecodedIsLeftToTheCaller()
    {
        HeldDecodes decodes;
        PreviewCache cache;
        const int workers = cache.threadCount();
        const QStringList busy = smallPictures(QStringLiteral("busy"), workers);
        QVERIFY(!busy.isEmpty());
        const QString queued = path(QStringLiteral("queued.png"));
        QVERIFY(writeImage(queued, makeSmoothImage(50, 40), "png"));
        decodes.holdAll();
        cache.prefetch(busy + QStringList { queued }, kView, 1.0);
        QVERIFY(decodes.waitUntilHolding(workers));

        QSignalSpy progress(&LoaderService::shared(), &LoaderService::progressed);
        QVERIFY(!cache.takeOver(queued, kView, 1.0));
        QCOMPARE(progress.count(), 0);
        decodes.release();
        QTRY_VERIFY_WITH_TIMEOUT(cache.isIdle(), kIdleTimeoutMs);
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

        cache.prefetch(next, kView, 1.0);
        for (const QString &file : running)
            QVERIFY(!cache.decoding(file));
        decodes.release();
        QTRY_VERIFY_WITH_TIMEOUT(cache.isIdle(), kIdleTimeoutMs);
        for (const QString &file : queued)
            QCOMPARE(decodes.decodes(file), 0);
        for (const QString &file : running + queued)
            QVERIFY2(!cache.holds(file), qPrintable(file));
        QVERIFY(cache.holds(next.first()));
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
    }

    void depthFollowsThePace()
    {
        HeldDecodes decodes;
        PreviewCache cache;
        QCOMPARE(cache.depth(), PreviewCache::MinDepth);
        QCOMPARE(cache.maxDepth(), qMax(PreviewCache::MinDepth, cache.threadCount()));

        // Each next picture asked for as soon as the wish is made, while one
        // decoding is still under way.
        const QStringList slow = smallPictures(QStringLiteral("slow"), 1);
        QVERIFY(!slow.isEmpty());
        decodes.hold(slow.first());
        for (int step = 0; step < 6; ++step) {
            cache.prefetch(slow, kView, 1.0);
            QVERIFY(!cache.lookup(slow.first(), kView, 1.0));
        }
        QVERIFY(decodes.waitUntilHolding(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        decodes.release();
        QTRY_VERIFY_WITH_TIMEOUT(cache.isIdle(), kIdleTimeoutMs);
        QCOMPARE(cache.depth(), cache.maxDepth());

        // Pauses longer than a decoding bring it back.
        const QStringList quick = smallPictures(QStringLiteral("quick"), 6);
        QVERIFY(!quick.isEmpty());
        for (const QString &file : quick) {
            cache.prefetch({ file }, kView, 1.0);
            QTRY_VERIFY_WITH_TIMEOUT(cache.isIdle(), kIdleTimeoutMs);
            QTest::qWait(80);
            QVERIFY(cache.lookup(file, kView, 1.0));
        }
        QCOMPARE(cache.depth(), PreviewCache::MinDepth);
    }
};

VORNET_TEST(PreviewCacheTest)
#include "tst_previewcache.moc"
