// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"
#include "files/FileStamp.h"
#include "files/FolderReader.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet::files;

namespace {

// A string from UTF-16 code units, so that lone surrogates can be written.
QString units(std::initializer_list<char16_t> list)
{
    return QString(reinterpret_cast<const QChar *>(list.begin()), qsizetype(list.size()));
}

} // namespace

class FileNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("ASCII") << QByteArray("a.jpg") << units({ 'a', '.', 'j', 'p', 'g' });
        QTest::newRow("UTF-8 two bytes") << QByteArray("caf\xc3\xa9") << units({ 'c', 'a', 'f', 0xE9 });
        QTest::newRow("UTF-8 three bytes") << QByteArray("\xe2\x82\xac") << units({ 0x20AC });
        QTest::newRow("UTF-8 four bytes") << QByteArray("\xf0\x9f\x93\xb7") << units({ 0xD83D, 0xDCF7 });
        QTest::newRow("the largest code point")
            << QByteArray("\xf4\x8f\xbf\xbf") << units({ 0xDBFF, 0xDFFF });
        QTest::newRow("U+FFFD itself") << QByteArray("caf\xef\xbf\xbd") << units({ 'c', 'a', 'f', 0xFFFD });
        QTest::newRow("Latin-1 e acute")
            << QByteArray("caf\xe9.jpg") << units({ 'c', 'a', 'f', 0xDCE9, '.', 'j', 'p', 'g' });
        QTest::newRow("Latin-1 e grave") << QByteArray("caf\xe8") << units({ 'c', 'a', 'f', 0xDCE8 });
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << units({ 0xDC80 });
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << units({ 0xDCC0, 0xDCAF });
        QTest::newRow("overlong three bytes")
            << QByteArray("\xe0\x80\xaf") << units({ 0xDCE0, 0xDC80, 0xDCAF });
        QTest::newRow("overlong four bytes")
            << QByteArray("\xf0\x8f\xbf\xbf") << units({ 0xDCF0, 0xDC8F, 0xDCBF, 0xDCBF });
        QTest::newRow("encoded high surrogate")
            << QByteArray("\xed\xa0\x80") << units({ 0xDCED, 0xDCA0, 0xDC80 });
        QTest::newRow("encoded escape surrogate")
            << QByteArray("\xed\xb2\x80") << units({ 0xDCED, 0xDCB2, 0xDC80 });
        QTest::newRow("above U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << units({ 0xDCF4, 0xDC90, 0xDC80, 0xDC80 });
        QTest::newRow("cut short at the end") << QByteArray("a\xe2\x82") << units({ 'a', 0xDCE2, 0xDC82 });
        QTest::newRow("cut short before ASCII") << QByteArray("\xe2\x82z") << units({ 0xDCE2, 0xDC82, 'z' });
        QTest::newRow("bytes never in UTF-8")
            << QByteArray("\xfe\xff\xf5") << units({ 0xDCFE, 0xDCFF, 0xDCF5 });
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QCOMPARE(fromFileName(bytes), name);
        QCOMPARE(toFileName(name), std::optional<QByteArray>(bytes));
    }

    void everyByteStringComesBack()
    {
        // All one- and two-byte strings, and random longer ones: the map is
        // lossless and never gives two byte strings one name.
        QSet<QString> names;
        for (int first = 0; first < 256; ++first) {
            for (int second = -1; second < 256; ++second) {
                QByteArray bytes(1, char(first));
                if (second >= 0)
                    bytes.append(char(second));
                const QString name = fromFileName(bytes);
                QCOMPARE(toFileName(name), std::optional<QByteArray>(bytes));
                names.insert(name);
            }
        }
        QCOMPARE(names.size(), 256 + 256 * 256);
        QRandomGenerator random(20261221);
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes(int(random.bounded(1, 12)), Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            QCOMPARE(toFileName(fromFileName(bytes)), std::optional<QByteArray>(bytes));
        }
    }

    void folderListsEveryName()
    {
        // Two Latin-1 names and the UTF-8 name that Qt's decoding would
        // give all three: three entries, each leading to its own file.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QByteArray folder = tmp.path().toUtf8();
        const QByteArray names[] = { "caf\xe9.jpg", "caf\xe8.jpg", "caf\xef\xbf\xbd.jpg" };
        const QByteArray latin1Folder = folder + "/M\xe4rz";
        // QTemporaryDir cannot remove names that are not UTF-8 itself.
        const auto removeNames = qScopeGuard([&] {
            for (const QByteArray &name : names)
                ::unlink(folder + '/' + name);
            ::rmdir(latin1Folder.constData());
        });
        for (const QByteArray &name : names) {
            const int fd = ::open(folder + '/' + name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
            QCOMPARE(::close(fd), 0);
        }
        const FolderReader::Listing listing
            = FolderReader::files(tmp.path(), FileMask(QStringLiteral("*.jpg")));
        QCOMPARE(listing.result, FolderReader::ReadResult::Read);
        QCOMPARE(listing.names,
            QStringList({ units({ 'c', 'a', 'f', 0xDCE8, '.', 'j', 'p', 'g' }),
                units({ 'c', 'a', 'f', 0xDCE9, '.', 'j', 'p', 'g' }),
                units({ 'c', 'a', 'f', 0xFFFD, '.', 'j', 'p', 'g' }) }));
        QSet<quint64> inodes;
        for (const QString &name : listing.names) {
            const std::optional<FileStamp> stamp = FileStamp::of(tmp.path() + QLatin1Char('/') + name);
            QVERIFY(stamp);
            inodes.insert(stamp->inode);
        }
        QCOMPARE(inodes.size(), 3);
        // A folder whose own name is not UTF-8 is read too.
        QCOMPARE(::mkdir(latin1Folder.constData(), 0755), 0);
        QCOMPARE(FolderReader::subfolders(tmp.path()).names, QStringList { fromFileName("M\xe4rz") });
        QCOMPARE(FolderReader::files(fromFileName(latin1Folder), FileMask(QStringLiteral("*.*"))).result,
            FolderReader::ReadResult::Read);
    }

    void textThatNamesNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("lone high surrogate") << units({ 'a', 0xD83D, 'b' });
        QTest::newRow("high surrogate at the end") << units({ 'a', 0xD83D });
        QTest::newRow("low surrogate below the escapes") << units({ 0xDC7F });
        QTest::newRow("low surrogate above the escapes") << units({ 0xDD00 });
        QTest::newRow("two high surrogates") << units({ 0xD83D, 0xD83D, 0xDCF7 });
    }
    void textThatNamesNoFile()
    {
        QFETCH(QString, name);
        QCOMPARE(toFileName(name), std::nullopt);
    }

    void display_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("escaped bytes")
            << units({ 'c', 'a', 'f', 0xDCE9 }) << units({ 'c', 'a', 'f', 0xFFFD });
        QTest::newRow("a real character whose low half looks like an escape")
            << units({ 0xD800, 0xDC80 }) << units({ 0xD800, 0xDC80 });
        QTest::newRow("UTF-8 unchanged") << units({ 0xE9, 0x20AC }) << units({ 0xE9, 0x20AC });
    }
    void display()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(displayName(name), shown);
    }
};

VORNET_TEST(FileNamesTest)
#include "tst_filenames.moc"
