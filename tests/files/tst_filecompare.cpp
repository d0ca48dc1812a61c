// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "files/FileCompare.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vornet::files;
using namespace vornet::test;

namespace {

// Gives the same bytes on each call. The i / 251 term keeps blocks from repeating: i * 7 alone
// gives 0 both at offset 0 and at 1 MiB, but with the second term the byte at 1 MiB is 81, so
// comparing the wrong stretch of a file does not match by luck.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

class FileCompareTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compares_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("the same bytes, over several chunks") << "copy" << true;
        QTest::newRow("one byte differs at the very end") << "last byte" << false;
        QTest::newRow("one byte differs in the second chunk") << "second chunk" << false;
        QTest::newRow("one byte shorter") << "shorter" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("a folder") << "folder" << false;
        // A plain open of a fifo for reading waits for a writer, so a comparison that opened it
        // that way would hang here.
        QTest::newRow("a fifo, which must not block") << "fifo" << false;
    }
    void compares()
    {
        QFETCH(QString, second);
        QFETCH(bool, same);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QByteArray bytes = pattern(3 * 1024 * 1024 + 17);
        const QString a = tmp.filePath(QStringLiteral("a.jpg"));
        const QString b = tmp.filePath(QStringLiteral("b.jpg"));
        QVERIFY(writeFile(a, bytes));
        // QByteArray shares its data until written to; the first change below detaches this copy,
        // so bytes stays what file a holds.
        QByteArray other = bytes;
        // XOR with a nonzero mask changes the byte whatever pattern() put there. "shorter" differs
        // in length alone.
        if (second == QLatin1String("last byte"))
            other[other.size() - 1] = char(other.back() ^ 1);
        else if (second == QLatin1String("second chunk"))
            other[1024 * 1024 + 5] = char(other[1024 * 1024 + 5] ^ 0x40);
        else if (second == QLatin1String("shorter"))
            other.chop(1);
        // "missing" matches no branch, so nothing exists at b.
        if (second == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(b));
        else if (second == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(b).constData(), 0600), 0);
        else if (second != QLatin1String("missing"))
            QVERIFY(writeFile(b, other));
        // Both orders, so that the odd file is once the first argument and once the second.
        QCOMPARE(sameContents(a, b), same);
        QCOMPARE(sameContents(b, a), same);
    }

    void emptyFilesAreIdentical()
    {
        QTemporaryDir tmp;
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("a")), {}));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("b")), {}));
        QVERIFY(sameContents(tmp.filePath(QStringLiteral("a")), tmp.filePath(QStringLiteral("b"))));
    }
};

VORNET_TEST(FileCompareTest)
#include "tst_filecompare.moc"
