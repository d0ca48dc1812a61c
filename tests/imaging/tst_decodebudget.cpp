// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"

#include "imaging/DecodeBudget.h"

#include <QList>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace vornet::imaging;

namespace {

constexpr int kWaitMs = 5000;

} // namespace

// The rules of the one memory budget of all decodings, on a budget of 100
// bytes: read-ahead waits and gives way, a shown picture is refused only
// when it alone needs more than all of it.
class DecodeBudgetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesOnlyWhatAloneExceedsTheBudget_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("granted");
        QTest::newRow("shown, all of it") << false << qint64(100) << true;
        QTest::newRow("shown, one more") << false << qint64(101) << false;
        QTest::newRow("read-ahead, all of it") << true << qint64(100) << true;
        QTest::newRow("read-ahead, one more") << true << qint64(101) << false;
    }
    void refusesOnlyWhatAloneExceedsTheBudget()
    {
        QFETCH(bool, readAhead);
        QFETCH(qint64, bytes);
        QFETCH(bool, granted);
        DecodeBudget budget(100);
        DecodeBudget::Grant grant
            = readAhead ? budget.claimForReadAhead(bytes, [] { return true; }) : budget.claimForShown(bytes);
        QCOMPARE(grant.isValid(), granted);
        QCOMPARE(budget.bytesInUse(), granted ? bytes : 0);
        grant.release();
        QCOMPARE(budget.bytesInUse(), 0);
    }

    void readAheadWaitsForRoom()
    {
        DecodeBudget budget(100);
        DecodeBudget::Grant shown = budget.claimForShown(60);
        std::atomic<bool> granted { false };
        std::jthread worker([&] {
            DecodeBudget::Grant grant = budget.claimForReadAhead(50, [] { return true; });
            granted = grant.isValid();
        });
        QTest::qWait(200);
        QVERIFY(!granted);
        shown.release();
        QVERIFY(QTest::qWaitFor([&] { return granted.load(); }, kWaitMs));
        worker.join();
        QCOMPARE(budget.peakBytes(), 60);
        QCOMPARE(budget.bytesInUse(), 0);
    }

    void readAheadGivesUpWhenNoLongerWanted()
    {
        DecodeBudget budget(100);
        const DecodeBudget::Grant shown = budget.claimForShown(60);
        std::atomic<bool> wanted { true };
        std::atomic<int> outcome { -1 };
        std::jthread worker([&] {
            const DecodeBudget::Grant grant = budget.claimForReadAhead(50, [&] { return wanted.load(); });
            outcome = grant.isValid() ? 1 : 0;
        });
        QTest::qWait(100);
        QCOMPARE(outcome.load(), -1);
        wanted = false;
        QVERIFY(QTest::qWaitFor([&] { return outcome >= 0; }, kWaitMs));
        QCOMPARE(outcome.load(), 0);
        QCOMPARE(budget.bytesInUse(), 60);
    }

    // The room goes to the picture wanted soonest, whichever waited longer.
    void lowestRankThatFitsGoesFirst()
    {
        DecodeBudget budget(100);
        DecodeBudget::Grant shown = budget.claimForShown(60);
        std::mutex mutex;
        QList<qint64> order;
        std::atomic<int> waiting { 0 };
        const auto claim = [&](qint64 bytes, qint64 rank) {
            ++waiting;
            DecodeBudget::Grant grant = budget.claimForReadAhead(bytes, {}, rank);
            {
                const std::lock_guard lock(mutex);
                order << rank;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        };
        std::jthread later([&] { claim(60, 5); });
        QVERIFY(QTest::qWaitFor([&] { return waiting == 1; }, kWaitMs));
        QTest::qWait(100);
        std::jthread sooner([&] { claim(60, 1); });
        QVERIFY(QTest::qWaitFor([&] { return waiting == 2; }, kWaitMs));
        QTest::qWait(100);
        // Nothing fits yet, and a small claim of a later rank fits beside
        // what is held.
        std::jthread small([&] { claim(30, 9); });
        QVERIFY(QTest::qWaitFor(
            [&] {
                const std::lock_guard lock(mutex);
                return order == QList<qint64> { 9 };
            },
            kWaitMs));
        shown.release();
        later.join();
        sooner.join();
        small.join();
        QCOMPARE(order, (QList<qint64> { 9, 1, 5 }));
        QVERIFY(budget.peakBytes() <= 100);
        QCOMPARE(budget.bytesInUse(), 0);
    }

    // A claim whose header is still being read keeps its place in the order.
    void expectedClaimKeepsItsPlace()
    {
        DecodeBudget budget(100);
        const qint64 sooner = budget.nextRank();
        const qint64 later = budget.nextRank();
        QVERIFY(sooner < later);
        auto expected = budget.expectReadAhead(sooner);
        std::atomic<bool> granted { false };
        std::jthread worker([&] {
            const DecodeBudget::Grant grant = budget.claimForReadAhead(10, {}, later);
            granted = grant.isValid();
        });
        QTest::qWait(100);
        QVERIFY(!granted);
        expected.reset();
        QVERIFY(QTest::qWaitFor([&] { return granted.load(); }, kWaitMs));
    }

    // The newest read-ahead is asked first, and only as many as the room
    // needs; the claim waits until they have given their room back.
    void shownMakesReadAheadGiveWay()
    {
        DecodeBudget budget(100);
        DecodeBudget::Grant older = budget.claimForReadAhead(40, {});
        std::atomic<bool> newerHeld { false };
        std::atomic<bool> newerAsked { false };
        std::atomic<bool> giveUp { false };
        std::jthread worker([&] {
            DecodeBudget::Grant newer = budget.claimForReadAhead(50, {});
            newerHeld = newer.isValid();
            while (!newer.cancelFlag()->load() && !giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            newerAsked = newer.cancelFlag()->load();
        });
        const auto stopWorker = qScopeGuard([&] { giveUp = true; });
        QVERIFY(QTest::qWaitFor([&] { return newerHeld.load(); }, kWaitMs));
        budget.resetPeak();

        const DecodeBudget::Grant shown = budget.claimForShown(55);
        QVERIFY(shown.isValid());
        QVERIFY(newerAsked);
        QVERIFY(!older.cancelFlag()->load());
        QCOMPARE(budget.bytesInUse(), 95);
        QVERIFY(budget.peakBytes() <= 100);
    }

    // A read-ahead claim does not slip in ahead of a shown one that waits.
    void waitingShownGoesFirst()
    {
        DecodeBudget budget(100);
        std::atomic<bool> giveUp { false };
        std::atomic<bool> holding { false };
        std::jthread holder([&] {
            DecodeBudget::Grant held = budget.claimForReadAhead(90, {});
            holding = true;
            while (!held.cancelFlag()->load() && !giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Takes its time to stop, as a decoder in its last pass does.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        const auto stopHolder = qScopeGuard([&] { giveUp = true; });
        QVERIFY(QTest::qWaitFor([&] { return holding.load(); }, kWaitMs));

        std::atomic<bool> shownGranted { false };
        std::atomic<bool> readAheadFirst { false };
        std::jthread latecomer([&] {
            // Starts while the shown claim below waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const DecodeBudget::Grant grant = budget.claimForReadAhead(10, [&] { return !shownGranted; });
            readAheadFirst = grant.isValid() && !shownGranted;
        });
        const DecodeBudget::Grant shown = budget.claimForShown(95);
        shownGranted = true;
        QVERIFY(shown.isValid());
        latecomer.join();
        QVERIFY(!readAheadFirst);
    }

    // Two shown pictures still wanted (a view and the duplicate dialog) go
    // ahead together, whatever they hold.
    void shownPicturesStillWantedGoTogether()
    {
        DecodeBudget budget(100);
        std::atomic<bool> stop { false };
        const DecodeBudget::Grant first = budget.claimForShown(70, &stop);
        const DecodeBudget::Grant second = budget.claimForShown(70);
        QVERIFY(first.isValid());
        QVERIFY(second.isValid());
        QCOMPARE(budget.bytesInUse(), 140);
    }

    // One that was stopped (the selection moved on) gives its room back at
    // its next read: the next shown picture waits for it.
    void shownWaitsForAStoppedOne()
    {
        DecodeBudget budget(100);
        std::atomic<bool> oldStop { false };
        DecodeBudget::Grant old = budget.claimForShown(70, &oldStop);
        oldStop = true;
        std::atomic<bool> granted { false };
        std::jthread worker([&] {
            const DecodeBudget::Grant grant = budget.claimForShown(70);
            granted = grant.isValid();
        });
        QTest::qWait(100);
        QVERIFY(!granted);
        old.release();
        QVERIFY(QTest::qWaitFor([&] { return granted.load(); }, kWaitMs));
        worker.join();
        QCOMPARE(budget.peakBytes(), 70);
    }

    // A shown claim waiting for room gives up once its own decoding is
    // stopped.
    void waitingShownGivesUpWhenStopped()
    {
        DecodeBudget budget(100);
        const DecodeBudget::Grant held = budget.claimForReadAhead(90, {});
        std::atomic<bool> stop { false };
        std::atomic<int> outcome { -1 };
        std::jthread worker([&] {
            const DecodeBudget::Grant grant = budget.claimForShown(50, &stop);
            outcome = grant.isValid() ? 1 : 0;
        });
        QVERIFY(QTest::qWaitFor([&] { return held.cancelFlag()->load(); }, kWaitMs));
        QCOMPARE(outcome.load(), -1);
        stop = true;
        QVERIFY(QTest::qWaitFor([&] { return outcome >= 0; }, kWaitMs));
        QCOMPARE(outcome.load(), 0);
        QCOMPARE(budget.bytesInUse(), 90);
    }
};

VORNET_TEST(DecodeBudgetTest)

#include "tst_decodebudget.moc"
