// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"
#include "files/FileServices.h"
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
using namespace vornet::test;

namespace {

// A string from UTF-16 code units, so that lone surrogates can be written.
QString units(std::initializer_list<char16_t> list)
{
    // A QChar is one 16-bit unit, so the list can be read as QChars. The constructor copies them,
    // which matters because the list's array lives no longer than the caller's expression.
    return QString(reinterpret_cast<const QChar *>(list.begin()), qsizetype(list.size()));
}

} // namespace

// Checks the mapping between the bytes of a file name and its text, and then that folder listing
// and file operations keep to it. Valid UTF-8 decodes as usual; other bytes become lone low
// surrogates, which toFileName() turns back into the same bytes. The tests on real files create
// names through POSIX calls with raw bytes and put a U+FFFD look-alike beside them, because a
// lossy decoding would lead to that file instead.
class FileNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // decodes() checks each row in both directions. A byte that is not part of valid UTF-8 becomes
    // 0xDC00 plus its value, so 0xE9 gives 0xDCE9. Bytes below 0x80 are ASCII, which leaves 0xDC80
    // to 0xDCFF as the range of escapes.
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("ASCII") << QByteArray("a.jpg") << units({ 'a', '.', 'j', 'p', 'g' });
        QTest::newRow("UTF-8 two bytes") << QByteArray("caf\xc3\xa9") << units({ 'c', 'a', 'f', 0xE9 });
        QTest::newRow("UTF-8 three bytes") << QByteArray("\xe2\x82\xac") << units({ 0x20AC });
        // U+1F4F7 needs a surrogate pair, and its low half 0xDCF7 lies in the escape range. Going
        // back to bytes, a low surrogate counts as an escape only when no high one precedes it.
        QTest::newRow("UTF-8 four bytes") << QByteArray("\xf0\x9f\x93\xb7") << units({ 0xD83D, 0xDCF7 });
        QTest::newRow("the largest code point")
            << QByteArray("\xf4\x8f\xbf\xbf") << units({ 0xDBFF, 0xDFFF });
        QTest::newRow("U+FFFD itself") << QByteArray("caf\xef\xbf\xbd") << units({ 'c', 'a', 'f', 0xFFFD });
        QTest::newRow("Latin-1 e acute")
            << QByteArray("caf\xe9.jpg") << units({ 'c', 'a', 'f', 0xDCE9, '.', 'j', 'p', 'g' });
        QTest::newRow("Latin-1 e grave") << QByteArray("caf\xe8") << units({ 'c', 'a', 'f', 0xDCE8 });
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << units({ 0xDC80 });
        // C0 AF is an overlong form of '/'. Decoded as a slash it would put a path separator
        // inside a name, so both bytes are escaped one by one.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << units({ 0xDCC0, 0xDCAF });
        QTest::newRow("overlong three bytes")
            << QByteArray("\xe0\x80\xaf") << units({ 0xDCE0, 0xDC80, 0xDCAF });
        // These bytes would stand for U+FFFF, which fits in three bytes; four-byte forms start at
        // U+10000.
        QTest::newRow("overlong four bytes")
            << QByteArray("\xf0\x8f\xbf\xbf") << units({ 0xDCF0, 0xDC8F, 0xDCBF, 0xDCBF });
        QTest::newRow("encoded high surrogate")
            << QByteArray("\xed\xa0\x80") << units({ 0xDCED, 0xDCA0, 0xDC80 });
        // Decoded, these bytes would give U+DC80, the very unit that stands for a raw byte 0x80.
        // Escaping all three keeps the two names apart.
        QTest::newRow("encoded escape surrogate")
            << QByteArray("\xed\xb2\x80") << units({ 0xDCED, 0xDCB2, 0xDC80 });
        // This would be U+110000, one past the last code point.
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
            // The value -1 stands for the one-byte string, so each first byte yields 1 + 256
            // strings.
            for (int second = -1; second < 256; ++second) {
                QByteArray bytes(1, char(first));
                if (second >= 0)
                    bytes.append(char(second));
                const QString name = fromFileName(bytes);
                QCOMPARE(toFileName(name), std::optional<QByteArray>(bytes));
                names.insert(name);
            }
        }
        // The set drops duplicates, so 256 + 65536 = 65792 is reached only if no two byte strings
        // share a name.
        QCOMPARE(names.size(), 256 + 256 * 256);
        QRandomGenerator random(20261221);
        for (int round = 0; round < 20000; ++round) {
            // The upper bound is excluded: lengths run from 1 to 11. The fixed seed repeats the
            // same strings on each run.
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
            // Being declared after tmp, the guard runs before tmp's destructor, also when a failed
            // check returns early.
            for (const QByteArray &name : names)
                ::unlink(folder + '/' + name);
            ::rmdir(latin1Folder.constData());
        });
        for (const QByteArray &name : names) {
            // O_EXCL makes the open fail if the file system treats two of these names as one.
            const int fd = ::open(folder + '/' + name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
            QCOMPARE(::close(fd), 0);
        }
        const FolderReader::Listing listing
            = FolderReader::files(tmp.path(), FileMask(QStringLiteral("*.jpg")));
        QCOMPARE(listing.result, FolderReader::ReadResult::Read);
        // The order is by code unit, 0xDCE8 before 0xDCE9 before 0xFFFD, although the 0xE9 file
        // was created first.
        QCOMPARE(listing.names,
            QStringList({ units({ 'c', 'a', 'f', 0xDCE8, '.', 'j', 'p', 'g' }),
                units({ 'c', 'a', 'f', 0xDCE9, '.', 'j', 'p', 'g' }),
                units({ 'c', 'a', 'f', 0xFFFD, '.', 'j', 'p', 'g' }) }));
        // Three different inodes show that no two listed names lead to the same file.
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

    void fileServicesActOnExactlyThatFile_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *operation : { "delete", "copy", "move", "replace by copy", "replace by move" })
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }
    void fileServicesActOnExactlyThatFile()
    {
        // Beside the Latin-1 name lies the UTF-8 name Qt's own decoding gives it.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // Runs before tmp's destructor, which could not remove the Latin-1 names.
        const auto cleanUp = qScopeGuard([&] { removeTree(tmp.path()); });
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        const QString target = tmp.filePath(fromFileName("M\xe4rz"));
        QVERIFY(QDir().mkpath(pics));
        QCOMPARE(::mkdir(toFileName(target)->constData(), 0755), 0);
        const QString latin1 = pics + QLatin1Char('/') + fromFileName("caf\xe9.jpg");
        const QString lookAlike = pics + QStringLiteral("/caf\uFFFD.jpg");
        // Opens the path by the bytes of toFileName(), since QFile would encode an escape unit in
        // its own way and reach another name.
        const auto write = [](const QString &path, const QByteArray &bytes) {
            const int fd = ::open(toFileName(path)->constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            return fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                && ::close(fd) == 0;
        };
        QVERIFY(write(latin1, "latin-1"));
        QVERIFY(write(lookAlike, "look-alike"));
        const QString filed = target + QLatin1Char('/') + fromFileName("caf\xe9.jpg");
        QFETCH(QString, operation);
        // The old content is 3 bytes long, so the size of 7 checked at the end ("latin-1") shows
        // that the new bytes arrived.
        if (operation.startsWith(QLatin1String("replace")))
            QVERIFY(write(filed, "old"));

        FileServices files(QStringLiteral(".vornet-"));
        FileOutcome outcome { FileResult::Failed, {} };
        if (operation == QLatin1String("delete"))
            outcome = files.deleteFile(latin1);
        else if (operation == QLatin1String("copy"))
            outcome = files.copyFile(latin1, filed);
        else if (operation == QLatin1String("move"))
            outcome = files.moveFile(latin1, filed);
        else if (operation == QLatin1String("replace by copy"))
            outcome = files.replaceByCopy(latin1, filed);
        else
            outcome = files.replaceByMove(latin1, filed);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText));

        // True for "copy" and "replace by copy"; after a delete or a move the source must be gone.
        const bool kept = operation.contains(QLatin1String("copy"));
        QCOMPARE(FileStamp::of(latin1).has_value(), kept);
        // An operation that encoded the Latin-1 name lossily would have hit this file.
        QCOMPARE(readFile(lookAlike), QByteArray("look-alike"));
        if (operation != QLatin1String("delete")) {
            const std::optional<FileStamp> copy = FileStamp::of(filed);
            QVERIFY(copy);
            QCOMPARE(copy->size, qint64(7));
        }
        QVERIFY(files.fileExists(lookAlike));
        QCOMPARE(files.fileExists(latin1), kept);
    }

    void textThatNamesNoFileFailsToo()
    {
        FileServices files(QStringLiteral(".vornet-"));
        // A lone high surrogate has no byte form, so no file can have this name. The services must
        // report that as a failure and not act on a substitute name.
        const QString noFile = QStringLiteral("/tmp/") + units({ 0xD83D }) + QStringLiteral(".jpg");
        const FileOutcome deleted = files.deleteFile(noFile);
        QCOMPARE(deleted.result, FileResult::Failed);
        QCOMPARE(deleted.errorText, QStringLiteral("No such file or directory"));
        QCOMPARE(files.copyFile(noFile, QStringLiteral("/tmp/x.jpg")).result, FileResult::Failed);
        QCOMPARE(files.moveFile(QStringLiteral("/tmp/x.jpg"), noFile).result, FileResult::Failed);
        QVERIFY(!files.fileExists(noFile));
        QVERIFY(!FileStamp::of(noFile));
    }

    // 0xDC7F and 0xDD00 lie one unit outside the escape range on either side, so they pin down its
    // limits.
    void textThatNamesNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("lone high surrogate") << units({ 'a', 0xD83D, 'b' });
        QTest::newRow("high surrogate at the end") << units({ 'a', 0xD83D });
        QTest::newRow("low surrogate below the escapes") << units({ 0xDC7F });
        QTest::newRow("low surrogate above the escapes") << units({ 0xDD00 });
        // The second 0xD83D and 0xDCF7 form a valid pair; the first one is left alone, and that
        // makes the whole name unusable.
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
        // The shown text is for reading only: different escapes all become U+FFFD, so it cannot be
        // turned back into a path.
        QTest::newRow("escaped bytes")
            << units({ 'c', 'a', 'f', 0xDCE9 }) << units({ 'c', 'a', 'f', 0xFFFD });
        // D800 DC80 is the pair for U+10080. Replacing 0xDC80 without a look at the unit before it
        // would break the character.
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
