// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"
#include "state/Journal.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::state;
using namespace vornet::test;

namespace {

const QDateTime Noon(QDate(2026, 12, 21), QTime(12, 5, 9), QTimeZone(3600));
constexpr auto Appended = Journal::AppendResult::Appended;

} // namespace

class JournalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The keys stand in a fixed order: time, action, bytes, source, then target, trash and
    // sidecar_of. An empty target, trash or sidecarOf leaves its key out of the line.
    void lines_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("trash");
        QTest::addColumn<QString>("sidecarOf");
        QTest::addColumn<QDateTime>("time");
        // The expected lines are wrapped in QByteArray because a bare string literal in a row
        // becomes a QString, which would not match this column.
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("move")
            << "move" << qint64(2048) << "/p/beach.jpg"
            << "/k/beach.jpg" << QString() << QString() << Noon
            << QByteArray("{\"time\":\"2026-12-21T12:05:09+01:00\",\"action\":\"move\","
                          "\"bytes\":2048,\"source\":\"/p/beach.jpg\",\"target\":\"/k/beach.jpg\"}");
        // The offset is -16200 seconds, written -04:30: the minutes of a zone are kept, and the
        // sign covers both parts.
        QTest::newRow("trash, west of UTC")
            << "trash" << qint64(7) << "/p/a.jpg" << QString() << "/h/Trash/files/a.jpg" << QString()
            << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(-(4 * 3600 + 30 * 60)))
            << QByteArray("{\"time\":\"2026-01-02T03:04:05-04:30\",\"action\":\"trash\",\"bytes\":7,"
                          "\"source\":\"/p/a.jpg\",\"trash\":\"/h/Trash/files/a.jpg\"}");
        // UTC is written as +00:00, not as Z. A size of 0 is still written, unlike an empty name.
        QTest::newRow("delete at UTC")
            << "delete" << qint64(0) << "/p/a.jpg" << QString() << QString() << QString()
            << QDateTime(QDate(2026, 6, 1), QTime(0, 0), QTimeZone(0))
            << QByteArray("{\"time\":\"2026-06-01T00:00:00+00:00\",\"action\":\"delete\","
                          "\"bytes\":0,\"source\":\"/p/a.jpg\"}");
        // The line break in the name must come out as a backslash and an n; a raw one would split
        // the entry over two lines of the file.
        QTest::newRow("quotes, backslash, line break")
            << "copy" << qint64(1) << "/p/say \"hi\"\\\n.jpg"
            << "/k/x.jpg" << QString() << QString() << Noon
            << QByteArray("{\"time\":\"2026-12-21T12:05:09+01:00\",\"action\":\"copy\",\"bytes\":1,"
                          "\"source\":\"/p/say \\\"hi\\\"\\\\\\n.jpg\",\"target\":\"/k/x.jpg\"}");
        // The byte E9 is not valid UTF-8 here. It travels as the lone surrogate U+DCE9 (DC00 +
        // E9), which UTF-8 cannot encode, so the line holds it as an ASCII escape.
        QTest::newRow("name that is not UTF-8")
            << "delete" << qint64(3) << files::fromFileName("/p/caf\xe9.jpg") << QString() << QString()
            << QString() << Noon
            << QByteArray("{\"time\":\"2026-12-21T12:05:09+01:00\",\"action\":\"delete\",\"bytes\":3,"
                          "\"source\":\"/p/caf\\udce9.jpg\"}");
        // A name that is valid UTF-8 stays as its own bytes, C3 A9 for the last letter, with no
        // escape.
        QTest::newRow("UTF-8 name") << "delete" << qint64(3) << QStringLiteral("/p/café.jpg") << QString()
                                    << QString() << QString() << Noon
                                    << QByteArray(
                                           "{\"time\":\"2026-12-21T12:05:09+01:00\",\"action\":\"delete\","
                                           "\"bytes\":3,\"source\":\"/p/caf\xc3\xa9.jpg\"}");
        // The sidecar has a line of its own, and sidecar_of names the picture by its source path,
        // not by its target.
        QTest::newRow("a sidecar that went with its picture")
            << "move" << qint64(12) << "/p/beach.jpg.xmp"
            << "/k/beach.jpg.xmp" << QString() << "/p/beach.jpg" << Noon
            << QByteArray("{\"time\":\"2026-12-21T12:05:09+01:00\",\"action\":\"move\",\"bytes\":12,"
                          "\"source\":\"/p/beach.jpg.xmp\",\"target\":\"/k/beach.jpg.xmp\","
                          "\"sidecar_of\":\"/p/beach.jpg\"}");
    }
    void lines()
    {
        QFETCH(QString, action);
        QFETCH(qint64, bytes);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, trash);
        QFETCH(QString, sidecarOf);
        QFETCH(QDateTime, time);
        QFETCH(QByteArray, line);
        // The order must follow the fields of JournalEntry: the last four are strings, so a swap
        // would still compile.
        const JournalEntry entry { action, bytes, source, target, trash, sidecarOf };
        QCOMPARE(Journal::lineOf(entry, time), line);
        // Read back, every name is the one written.
        const QJsonObject read = QJsonDocument::fromJson(line).object();
        QCOMPARE(read.value(QStringLiteral("source")).toString(), source);
        // Compares the file name bytes too, since a name has to lead back to the same file on
        // disk.
        QCOMPARE(
            files::toFileName(read.value(QStringLiteral("source")).toString()), files::toFileName(source));
    }

    void appendsLinesAndMakesItsFolders()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        Journal journal(tmp.filePath(QStringLiteral("state/vornet/journal.jsonl")));
        QVERIFY2(journal.append({ "copy", 5, "/p/a.jpg", "/k/a.jpg", {} }, Noon) == Appended,
            qPrintable(journal.errorText()));
        QVERIFY2(journal.append({ "delete", 6, "/p/b.jpg", {}, {} }, Noon) == Appended,
            qPrintable(journal.errorText()));
        QCOMPARE(readFile(journal.filePath()),
            QByteArray(
                "{\"time\":\"2026-12-21T12:05:09+01:00\",\"action\":\"copy\",\"bytes\":5,\"source\":\"/p/"
                "a.jpg\","
                "\"target\":\"/k/a.jpg\"}\n"
                "{\"time\":\"2026-12-21T12:05:09+01:00\",\"action\":\"delete\",\"bytes\":6,\"source\":\"/p/"
                "b.jpg\"}\n"));
        QCOMPARE(QFileInfo(tmp.filePath(QStringLiteral("state/vornet"))).permissions() & QFile::ReadOther,
            QFile::Permissions());
    }

    // What is not a regular file is never opened to be written, and never
    // blocks: a FIFO without a reader would hold the window in open() for good.
    void onlyARegularFileIsWritten_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a FIFO nobody reads") << "fifo";
        QTest::newRow("a FIFO with a reader") << "read fifo";
        QTest::newRow("a socket") << "socket";
        QTest::newRow("a link to a device") << "device";
    }
    void onlyARegularFileIsWritten()
    {
        QFETCH(QString, what);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("journal.jsonl"));
        const QByteArray name = QFile::encodeName(path);
        int reader = -1;
        int socketFd = -1;
        const auto cleanup = qScopeGuard([&] {
            if (reader >= 0)
                ::close(reader);
            if (socketFd >= 0)
                ::close(socketFd);
        });
        if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (what.endsWith(QLatin1String("fifo"))) {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
            if (what.startsWith(QLatin1String("read"))) {
                reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                QVERIFY(reader >= 0);
            }
        } else if (what == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
            QVERIFY(::listen(socketFd, 1) == 0);
        } else {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        }
        Journal journal(path);
        QCOMPARE(
            journal.append({ "delete", 1, "/p/a.jpg", {}, {} }, Noon), Journal::AppendResult::NotRegular);
        if (reader >= 0) {
            // Nothing came through it.
            char byte;
            QVERIFY(::read(reader, &byte, 1) <= 0);
        }
    }

    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("a file where its folder should be") << "file";
        QTest::newRow("a full disk") << "full";
    }
    void failuresSayWhy()
    {
        QFETCH(QString, why);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QString path;
        QString expected;
        std::unique_ptr<TmpfsMount> full;
        if (why == QLatin1String("file")) {
            QVERIFY(writeFile(tmp.filePath(QStringLiteral("state")), "x"));
            path = tmp.filePath(QStringLiteral("state/vornet/journal.jsonl"));
            expected = QStringLiteral("Not a directory");
        } else {
            full = std::make_unique<TmpfsMount>(tmp.path(), 4096);
            if (!full->isValid())
                VORNET_MISSING_FIXTURE(full->error());
            QVERIFY(writeFile(full->path() + QStringLiteral("/filler"), QByteArray(4096, 'x')));
            path = full->path() + QStringLiteral("/journal.jsonl");
            expected = QStringLiteral("No space left on device");
        }
        Journal journal(path);
        QCOMPARE(journal.append({ "delete", 1, "/p/a.jpg", {}, {} }, Noon), Journal::AppendResult::Failed);
        QCOMPARE(journal.errorText(), expected);
    }

    // A line that was left unfinished (a crash in the middle of a write)
    // is not continued: the next line begins on a line of its own.
    void anUnfinishedLineIsNotContinued()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("journal.jsonl"));
        const QByteArray whole = "{\"action\":\"copy\"}\n";
        QVERIFY(writeFile(path, whole + "{\"time\":\"2026-12"));
        Journal journal(path);
        QCOMPARE(journal.append({ "delete", 6, "/p/b.jpg", {}, {} }, Noon), Appended);
        QCOMPARE(journal.append({ "delete", 7, "/p/c.jpg", {}, {} }, Noon), Appended);
        const QList<QByteArray> lines = readFile(path).split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], QByteArray("{\"time\":\"2026-12"));
        QCOMPARE(lines[2], Journal::lineOf({ "delete", 6, "/p/b.jpg", {}, {} }, Noon));
        QCOMPARE(lines[3], Journal::lineOf({ "delete", 7, "/p/c.jpg", {}, {} }, Noon));
        QCOMPARE(lines[4], QByteArray());
    }
};

VORNET_TEST(JournalTest)
#include "tst_journal.moc"
