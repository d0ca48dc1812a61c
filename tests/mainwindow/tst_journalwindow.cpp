// SPDX-License-Identifier: MIT
// The journal as the window writes it on a Del: what stands in its place but
// is no regular file (a FIFO above all) is never written and never holds the
// window; on a full disk a line is whole or absent, and the next line after
// space is freed is a line of its own. Each time the delete itself is done
// and counted, and the user hears once why the journal was not written.
#include "TrashFixture.h"

#include "common/TestRegistry.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;

namespace {

constexpr auto SecondLine = "\nWhere pictures go is not recorded.";

// Should the window block in opening a FIFO nobody reads, a reader opened
// after a while lets it go on, so that the test fails instead of hanging.
class FifoRescue
{
public:
    explicit FifoRescue(const QByteArray &fifo)
        : mThread([this, fifo] {
            std::unique_lock<std::mutex> lock(mMutex);
            if (mStop.wait_for(lock, std::chrono::seconds(20), [this] { return mDone; }))
                return;
            mReader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            mRescued = true;
        })
    { }
    ~FifoRescue()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mStop.notify_all();
        mThread.join();
        if (mReader >= 0)
            ::close(mReader);
    }
    bool rescued() const { return mRescued; }

private:
    std::mutex mMutex;
    std::condition_variable mStop;
    bool mDone = false;
    int mReader = -1;
    std::atomic<bool> mRescued = false;
    std::thread mThread;
};

// The journal's lines; each that is not a JSON object is kept as its text.
QStringList invalidLines(const QByteArray &journal)
{
    QStringList invalid;
    QList<QByteArray> lines = journal.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QByteArray &line : lines) {
        if (!QJsonDocument::fromJson(line).isObject())
            invalid << QString::fromUtf8(line);
    }
    return invalid;
}

} // namespace

class JournalWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a FIFO nobody reads") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a socket") << "socket";
        QTest::newRow("a link to a device") << "device";
    }
    void notARegularFile()
    {
        QFETCH(QString, what);
        MainFormRig rig;
        QVERIFY(QDir().mkpath(QFileInfo(rig.journalPath).path()));
        const QByteArray name = QFile::encodeName(rig.journalPath);
        int socketFd = -1;
        const auto closeSocket = qScopeGuard([&socketFd] {
            if (socketFd >= 0)
                ::close(socketFd);
        });
        if (what == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        } else if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(rig.journalPath));
        } else if (what == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            if (size_t(name.size()) >= sizeof address.sun_path)
                QSKIP("the scratch folder's path is too long for a socket");
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        } else {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), rig.journalPath));
        }
        QVERIFY(startOnB(rig));
        FifoRescue rescue(name);

        pressDelete(rig, QStringLiteral("Del"));
        QVERIFY2(!rescue.rescued(), "the window blocked in opening the journal");
        QVERIFY(!QFile::exists(rig.picture("b.jpg")));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        QCOMPARE(rig.messages.warnings,
            QStringList {
                QStringLiteral("Cannot write the journal %1: it is not a regular file").arg(rig.journalPath)
                + SecondLine });

        // Said once a run; the next delete is done all the same.
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        pressDelete(rig, QStringLiteral("Del"));
        QVERIFY(!rescue.rescued());
        QVERIFY(!QFile::exists(rig.picture("c.jpg")));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 2);
        QCOMPARE(rig.messages.warnings.size(), 1);
        QVERIFY(rig.messages.errors.isEmpty());
    }

    // The journal on a small tmpfs, its page nearly full and the rest of the
    // disk taken: the Del's line does not fit. It is cut off again, so that
    // the journal holds whole lines only; where the file cannot be cut
    // (append-only), the line after it begins on a line of its own.
    void aFullDisk_data()
    {
        QTest::addColumn<bool>("appendOnly");
        QTest::newRow("cut back") << false;
        QTest::newRow("append-only: the next line on its own") << true;
    }
    void aFullDisk()
    {
        QFETCH(bool, appendOnly);
        MainFormRig rig;
        TmpfsMount disk(rig.tmp.path(), 2 * 4096);
        if (!disk.isValid())
            QSKIP(qPrintable(disk.error()));
        const ScopedEnvironment stateHome("XDG_STATE_HOME", QFile::encodeName(disk.path()));
        const QString journal = disk.path() + QStringLiteral("/vornet/journal.jsonl");
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/vornet")));
        // One whole line that leaves 40 bytes of its page, and a filler that
        // takes the other page.
        const QByteArray before = "{\"note\":\"" + QByteArray(4096 - 40 - 12, 'x') + "\"}\n";
        QCOMPARE(before.size(), 4096 - 40);
        QVERIFY(writeFile(journal, before));
        QVERIFY(writeFile(disk.path() + QStringLiteral("/filler"), QByteArray(4096, 'f')));
        std::unique_ptr<ImmutableFile> appendOnlyFile;
        if (appendOnly) {
            appendOnlyFile = std::make_unique<ImmutableFile>(journal, true);
            if (!appendOnlyFile->isValid())
                QSKIP(qPrintable(appendOnlyFile->error()));
        }
        QVERIFY(startOnB(rig));

        pressDelete(rig, QStringLiteral("Del"));
        QVERIFY(!QFile::exists(rig.picture("b.jpg")));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        QCOMPARE(rig.messages.warnings,
            QStringList { QStringLiteral("Cannot write the journal %1: No space left on device").arg(journal)
                + SecondLine });
        const QByteArray afterFirst = readFile(journal);
        if (appendOnly) {
            // The 40 bytes that fitted stay: the file cannot be cut.
            QCOMPARE(afterFirst.size(), 4096);
            QVERIFY(afterFirst.startsWith(before));
            QVERIFY(!afterFirst.endsWith('\n'));
        } else {
            QCOMPARE(afterFirst, before);
        }

        // Room again: the next Del's line is written, whole and on its own.
        QVERIFY(QFile::remove(disk.path() + QStringLiteral("/filler")));
        pressDelete(rig, QStringLiteral("Del"));
        QVERIFY(!QFile::exists(rig.picture("c.jpg")));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 2);
        QCOMPARE(rig.messages.warnings.size(), 1);
        const QByteArray after = readFile(journal);
        QVERIFY(after.startsWith(appendOnly ? afterFirst + '\n' : afterFirst));
        QList<QByteArray> lines = after.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(last.value("action").toString(), QStringLiteral("delete"));
        QCOMPARE(last.value("source").toString(), rig.picture("c.jpg"));
        QCOMPARE(lines.size(), appendOnly ? 3 : 2);
        QCOMPARE(invalidLines(after),
            appendOnly ? QStringList { QString::fromUtf8(afterFirst.mid(before.size())) } : QStringList());
    }
};

VORNET_TEST(JournalWindowTest)
#include "tst_journalwindow.moc"
