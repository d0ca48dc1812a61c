// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "state/Counters.h"

#include <QTest>

using vornet::state::Counters;

// Checks how deletions and transfers are counted and how the totals read as text. Rows in the
// _data slots feed the slot of the same name; the other slots drive a Counters object directly,
// through countDeletion, countTransfer and setTotals, and read back its texts and totals.
// Kilobytes are whole numbers, megabytes a real of 40 significant bits, and file counts 32-bit
// integers that wrap.
class CountersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kilobytes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("expected");
        // Division rounds towards zero: -1 gives 0, where a right shift by ten bits would give -1.
        // The qint64 casts are needed because a value must have exactly the type of its column.
        QTest::newRow("-1") << qint64(-1) << qint64(0);
        QTest::newRow("0") << qint64(0) << qint64(0);
        QTest::newRow("1023") << qint64(1023) << qint64(0);
        QTest::newRow("1024") << qint64(1024) << qint64(1);
        QTest::newRow("51200") << qint64(51200) << qint64(50);
        QTest::newRow("over 2 GB") << qint64(3) * 1024 * 1024 * 1024 << qint64(3) * 1024 * 1024;
    }
    void kilobytes()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, expected);
        QCOMPARE(Counters::kilobytes(size), expected);
    }

    void deletionsInTurn()
    {
        Counters counters(QLatin1Char('.'));
        const QList<qint64> sizes { 2048, 1023, 1536 };
        // Each size is cut to whole kilobytes before it is added: 2 + 0 + 1 = 3. Adding the bytes
        // first would give 4607 / 1024, so 4 k.
        const QStringList expected { QStringLiteral("Space saved: 2 k"), QStringLiteral("Space saved: 2 k"),
            QStringLiteral("Space saved: 3 k") };
        for (int i = 0; i < sizes.size(); ++i) {
            counters.countDeletion(sizes[i]);
            QCOMPARE(counters.spaceSavedText(), expected[i]);
        }
        QCOMPARE(counters.totals().TotalFilesDeleted, 3);
        // 4607 bytes in megabytes: 4607 / 2^20, which the 6-byte real holds exactly.
        QCOMPARE(double(counters.totals().TotalSpaceDeleted), 0.00439357757568359375);
        QCOMPARE(counters.filesDeletedText(), QStringLiteral("Files deleted: 3"));
        // Transfers are untouched by deletions.
        QCOMPARE(counters.kTransferredText(), QStringLiteral("K Transfered: 0 k"));
    }

    void transferCountedTwice()
    {
        Counters counters(QLatin1Char('.'));
        counters.countTransfer(4096);
        counters.countTransfer(4096);
        QCOMPARE(counters.kTransferredText(), QStringLiteral("K Transfered: 8 k"));
        QCOMPARE(counters.filesTransferredText(), QStringLiteral("# Transfered: 2"));
        QCOMPARE(counters.totalFilesTransferredText(), QStringLiteral("Files transfered: 2"));
        // 8192 / 2^20 is 0.0078125, of which the text keeps six characters, the separator among
        // them.
        QCOMPARE(counters.mbTransferredText(), QStringLiteral("MB transfered  : 0.0078 MB"));
        QCOMPARE(counters.totals().TotalFilesDeleted, 0);
    }

    void statisticsTexts_data()
    {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<QString>("expected");
        // The cut takes characters and does not round, so digits before the separator go too:
        // 1234567.25 becomes 123456.
        QTest::newRow("large") << 1234567.25 << "MB deleted  : 123456 MB";
        QTest::newRow("fraction") << 12.3456789 << "MB deleted  : 12.345 MB";
        QTest::newRow("zero") << 0.0 << "MB deleted  : 0 MB";
    }
    void statisticsTexts()
    {
        QFETCH(double, megabytes);
        QFETCH(QString, expected);
        Counters counters(QLatin1Char('.'));
        vornet::state::LifetimeTotals totals;
        totals.TotalSpaceDeleted = megabytes;
        counters.setTotals(totals);
        QCOMPARE(counters.mbDeletedText(), expected);
    }

    void oneSmallDeletionShowsScientificCut()
    {
        Counters counters(QLatin1Char('.'));
        counters.countDeletion(100);
        // 100 / 2^20 reads 9.5367431640625E-5 in full; the six-character cut drops the exponent.
        QCOMPARE(counters.mbDeletedText(), QStringLiteral("MB deleted  : 9.5367 MB"));
    }

    void totalsAreStoredAsTheSixByteReal()
    {
        Counters counters(QLatin1Char('.'));
        vornet::state::LifetimeTotals totals;
        totals.TotalSpaceTransferred = 0.1L;
        counters.setTotals(totals);
        // 0.1 to 40 significant bits: 0xCCCCCCCCCD / 2^43.
        QVERIFY(counters.totals().TotalSpaceTransferred == 0x1.999999999ap-4L);
        counters.countTransfer(1);
        // Plus one byte (2^-20 MB), rounded to 40 bits again.
        QVERIFY(counters.totals().TotalSpaceTransferred == 0x1.999a99999ap-4L);
    }

    void integersWrap()
    {
        QCOMPARE(Counters::wrapAdd(2147483647, 1), qint32(-2147483647 - 1));
        QCOMPARE(Counters::wrapAdd(-2147483647 - 1, -1), qint32(2147483647));
        // Only the low 32 bits of the sum remain, and 2^32 adds nothing to them.
        QCOMPARE(Counters::wrapAdd(5, qint64(1) << 32), qint32(5));
        Counters counters(QLatin1Char('.'));
        vornet::state::LifetimeTotals totals;
        totals.TotalFilesDeleted = 2147483647;
        counters.setTotals(totals);
        // A deletion of zero bytes still counts as a file, which takes the total from the largest
        // qint32 to the smallest.
        counters.countDeletion(0);
        QCOMPARE(counters.totals().TotalFilesDeleted, qint32(-2147483647 - 1));
    }
};

VORNET_TEST(CountersTest)
#include "tst_counters.moc"
