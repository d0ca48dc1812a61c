// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/HeldDecodes.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeBudget.h"
#include "imaging/ImageLoader.h"
#include "imaging/LoaderService.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

constexpr int kWaitMs = 20000;
const QSize kView(191, 188);

QList<int> percentsOf(const QSignalSpy &spy)
{
    QList<int> percents;
    for (const QList<QVariant> &arguments : spy)
        percents << arguments.first().toInt();
    return percents;
}

} // namespace

// The one place where pictures are decoded: on its workers, the results and
// the progress coming back by queued signal to the thread that asked.
class LoaderServiceTest : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }
    QTemporaryDir mDir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(mDir.isValid()); }

    // Asking returns at once; the busy state begins then (0) and ends with
    // one 100 before the result is delivered, on this thread, by the event
    // loop.
    void resultComesByQueuedSignal()
    {
        const QString file = path(QStringLiteral("a.jpg"));
        QVERIFY(writeImage(file, makeTestImage(800, 600, 3), "jpg", true));
        const LoadResult fresh = loadImage(file, kView, 1.0);
        LoaderService &service = LoaderService::shared();
        QSignalSpy progress(&service, &LoaderService::progressed);

        std::unique_ptr<LoadJob> job = service.load({ file, kView, 1.0, Fit::Stretch });
        QSignalSpy finished(job.get(), &LoadJob::finished);
        QCOMPARE(percentsOf(progress), QList<int> { 0 });
        QVERIFY(service.isBusy());
        QVERIFY(!job->isFinished());
        QCOMPARE(finished.count(), 0);
        const QThread *asker = QThread::currentThread();
        bool deliveredHere = false;
        connect(job.get(), &LoadJob::finished, this,
            [&] { deliveredHere = QThread::currentThread() == asker && !service.isBusy(); });

        QVERIFY(finished.wait(kWaitMs));
        QVERIFY(deliveredHere);
        QVERIFY(job->isFinished());
        const QList<int> percents = percentsOf(progress);
        QCOMPARE(percents.count(100), 1);
        QCOMPARE(percents.last(), 100);
        QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
        const LoadResult result = job->takeResult();
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.info, fresh.info);
        QCOMPARE(result.picture, fresh.picture);
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
    }

    // A job dropped before it finished stops its decoding, which ends at its
    // next read; nothing is delivered, and the busy state ends with it.
    void droppedJobStopsItsDecoding()
    {
        const QString file = path(QStringLiteral("b.jpg"));
        QVERIFY(writeImage(file, makeTestImage(800, 600, 4), "jpg"));
        HeldDecodes decodes;
        decodes.holdShown(file);
        LoaderService &service = LoaderService::shared();
        QSignalSpy progress(&service, &LoaderService::progressed);
        std::unique_ptr<LoadJob> job = service.load({ file, kView, 1.0, Fit::Stretch });
        QVERIFY(decodes.waitUntilHolding(1));
        const std::shared_ptr<Decoding> decoding = job->decoding();
        QVERIFY(decoding->decodesPixels());
        QVERIFY(!decoding->isStopped());

        job.reset();
        QVERIFY(decoding->isStopped());
        QVERIFY(!service.isBusy());
        QCOMPARE(percentsOf(progress).last(), 100);
        decodes.release();
        QTRY_VERIFY_WITH_TIMEOUT(decoding->isDone(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(DecodeBudget::shared().bytesInUse(), qint64(0), kWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(percentsOf(progress).count(100), 1);
    }

    // Two shown pictures at once (a view and the duplicate dialog): the busy
    // state holds until both are through, the gauge follows the newer.
    void busyUntilTheLastShownPictureIsThrough()
    {
        const QString first = path(QStringLiteral("c.jpg"));
        const QString second = path(QStringLiteral("d.jpg"));
        QVERIFY(writeImage(first, makeTestImage(400, 300, 5), "jpg"));
        QVERIFY(writeImage(second, makeTestImage(300, 400, 6), "jpg"));
        HeldDecodes decodes;
        decodes.holdShown(first);
        LoaderService &service = LoaderService::shared();
        QSignalSpy progress(&service, &LoaderService::progressed);
        std::unique_ptr<LoadJob> held = service.load({ first, kView, 1.0, Fit::Stretch });
        QVERIFY(decodes.waitUntilHolding(1));
        std::unique_ptr<LoadJob> quick = service.load({ second, kView, 1.0, Fit::Stretch });
        QSignalSpy quickFinished(quick.get(), &LoadJob::finished);
        QVERIFY(quickFinished.wait(kWaitMs));
        QVERIFY(service.isBusy());
        QVERIFY(!percentsOf(progress).contains(100));

        QSignalSpy heldFinished(held.get(), &LoadJob::finished);
        decodes.release();
        QVERIFY(heldFinished.wait(kWaitMs));
        QVERIFY(!service.isBusy());
        QCOMPARE(percentsOf(progress).count(100), 1);
        QCOMPARE(held->takeResult().info.width, 400);
        QCOMPARE(quick->takeResult().info.width, 300);
    }

    // The sharp picture wanted soon decodes quietly: no progress, no busy
    // state, and its room in the budget comes after read-ahead asked for
    // before it.
    void pictureWantedSoonIsQuiet()
    {
        const QString file = path(QStringLiteral("e.jpg"));
        QVERIFY(writeImage(file, makeTestImage(640, 480, 7), "jpg"));
        LoaderService &service = LoaderService::shared();
        QSignalSpy progress(&service, &LoaderService::progressed);
        std::unique_ptr<LoadJob> job = service.loadSoon({ file, QSize(), 1.0, Fit::Stretch });
        QVERIFY(!service.isBusy());
        QSignalSpy finished(job.get(), &LoadJob::finished);
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(progress.count(), 0);
        const LoadResult result = job->takeResult();
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.picture.size(), QSize(640, 480));
    }
};

VORNET_TEST(LoaderServiceTest)
#include "tst_loaderservice.moc"
