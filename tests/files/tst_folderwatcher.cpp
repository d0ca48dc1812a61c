// SPDX-License-Identifier: MIT
// The watch on one folder: every change that can change its listing is
// told, the folder's own end too, also for a folder whose name is not UTF-8;
// a folder that cannot be watched says why.
#include "common/TestRegistry.h"
#include "files/FileNames.h"
#include "files/FolderWatcher.h"
#include "files/SystemError.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::files;

namespace {

constexpr int Patience = 5000;

QByteArray bytesOf(const QString &path)
{
    return toFileName(path).value_or(QByteArray());
}

bool make(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "picture", 7) == 7;
    return ::close(fd) == 0 && written;
}

} // namespace

class FolderWatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsWhatChangesTheListing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("came");
        QTest::addColumn<QStringList>("went");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("a file made") << "make" << QStringList { "b.jpg" } << QStringList() << false;
        QTest::newRow("a file removed") << "remove" << QStringList() << QStringList { "a.jpg" } << false;
        QTest::newRow("a file renamed")
            << "rename" << QStringList { "z.jpg" } << QStringList { "a.jpg" } << false;
        QTest::newRow("a file moved in") << "move in" << QStringList { "b.jpg" } << QStringList() << false;
        QTest::newRow("a file moved out") << "move out" << QStringList() << QStringList { "a.jpg" } << false;
        QTest::newRow("a hidden file made, then another")
            << "make hidden" << QStringList { "b.jpg" } << QStringList() << false;
        QTest::newRow("a name in other bytes")
            << "make bytes" << QStringList { fromFileName("b\xe9.jpg") } << QStringList() << false;
        QTest::newRow("the folder removed")
            << "remove folder" << QStringList() << QStringList { "a.jpg" } << true;
        QTest::newRow("the folder renamed") << "rename folder" << QStringList() << QStringList() << true;
    }
    void tellsWhatChangesTheListing()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, came);
        QFETCH(QStringList, went);
        QFETCH(bool, unknown);
        QTemporaryDir tmp;
        const QByteArray folder = bytesOf(tmp.filePath(QStringLiteral("pics")));
        const QByteArray outside = bytesOf(tmp.filePath(QStringLiteral("outside.jpg")));
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QByteArray a = folder + "/a.jpg";
        QVERIFY(make(a));
        QVERIFY(make(outside));
        // QTemporaryDir cannot remove what Qt cannot name.
        const auto removed = qScopeGuard([&] { ::unlink((folder + "/b\xe9.jpg").constData()); });
        FolderWatcher watcher;
        QString why;
        QVERIFY2(watcher.watch(fromFileName(folder), &why), qPrintable(why));
        QVERIFY(watcher.isWatching());
        QSignalSpy changed(&watcher, &FolderWatcher::changed);

        if (change == QLatin1String("make"))
            QVERIFY(make(folder + "/b.jpg"));
        else if (change == QLatin1String("remove"))
            QCOMPARE(::unlink(a.constData()), 0);
        else if (change == QLatin1String("rename"))
            QCOMPARE(::rename(a.constData(), (folder + "/z.jpg").constData()), 0);
        else if (change == QLatin1String("move in"))
            QCOMPARE(::rename(outside.constData(), (folder + "/b.jpg").constData()), 0);
        else if (change == QLatin1String("move out"))
            QCOMPARE(::rename(a.constData(), (outside + ".2").constData()), 0);
        else if (change == QLatin1String("make hidden"))
            QVERIFY(make(folder + "/.b.jpg.part") && make(folder + "/b.jpg"));
        else if (change == QLatin1String("make bytes"))
            QVERIFY(make(folder + "/b\xe9.jpg"));
        else if (change == QLatin1String("remove folder"))
            QVERIFY(::unlink(a.constData()) == 0 && ::rmdir(folder.constData()) == 0);
        else if (change == QLatin1String("rename folder"))
            QCOMPARE(::rename(folder.constData(), (folder + ".old").constData()), 0);

        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, Patience);
        FolderWatcher::Changes told;
        auto gather = [&] {
            const FolderWatcher::Changes more = watcher.takeChanges();
            told.came += more.came;
            told.went += more.went;
            told.unknown = told.unknown || more.unknown;
            return told.came == came && told.went == went && told.unknown == unknown;
        };
        QTRY_VERIFY_WITH_TIMEOUT(gather(), Patience);
        QCOMPARE(told.came, came);
        QCOMPARE(told.went, went);
        QCOMPARE(told.unknown, unknown);
        QVERIFY(watcher.takeChanges().isEmpty());
        // Gone from its name, the folder is no longer watched; watching that
        // name again is refused while nothing is there.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.isWatching(), !unknown, Patience);
        if (unknown) {
            QVERIFY(!watcher.watch(fromFileName(folder), &why));
            QCOMPARE(why, systemErrorText(ENOENT));
        }
    }

    // More names than are worth keeping: anything may have changed.
    void tellsTooManyNamesAsUnknown()
    {
        QTemporaryDir tmp;
        FolderWatcher watcher;
        QVERIFY(watcher.watch(tmp.path()));
        QSignalSpy changed(&watcher, &FolderWatcher::changed);
        for (qsizetype i = 0; i <= FolderWatcher::MaxKeptNames; ++i)
            QVERIFY(make(bytesOf(tmp.filePath(QStringLiteral("%1.jpg").arg(i)))));
        FolderWatcher::Changes told;
        QTRY_VERIFY_WITH_TIMEOUT((told.unknown = told.unknown || watcher.takeChanges().unknown), Patience);
        QVERIFY(watcher.isWatching());
    }

    // Once a removed folder is back under its name, it is watched afresh.
    void watchesAFolderThatCameBack()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("pics"));
        const QByteArray folder = bytesOf(path);
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        FolderWatcher watcher;
        QVERIFY(watcher.watch(path));
        QSignalSpy changed(&watcher, &FolderWatcher::changed);
        QCOMPARE(::rmdir(folder.constData()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isWatching(), Patience);

        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QVERIFY(watcher.watch(path));
        changed.clear();
        QVERIFY(make(folder + "/a.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, Patience);
    }

    // Linux names are bytes: a folder whose name is not UTF-8 is watched by
    // its own bytes.
    void watchesAFolderNamedInOtherBytes()
    {
        QTemporaryDir tmp;
        const QByteArray folder = bytesOf(tmp.path()) + "/Urlaub \xe4 \xff";
        const QByteArray picture = folder + "/b\xe9.jpg";
        // QTemporaryDir cannot remove what Qt cannot name.
        const auto removed = qScopeGuard([&] {
            ::unlink(picture.constData());
            ::rmdir(folder.constData());
        });
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        FolderWatcher watcher;
        QString why;
        QVERIFY2(watcher.watch(fromFileName(folder), &why), qPrintable(why));
        QSignalSpy changed(&watcher, &FolderWatcher::changed);
        QVERIFY(make(picture));
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, Patience);
    }

    void refusesWhatCannotBeWatched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("nothing there") << "missing" << ENOENT;
        QTest::newRow("a file") << "file.jpg" << ENOTDIR;
        QTest::newRow("a relative name") << "" << ENOENT;
    }
    void refusesWhatCannotBeWatched()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QTemporaryDir tmp;
        QVERIFY(make(bytesOf(tmp.filePath(QStringLiteral("file.jpg")))));
        FolderWatcher watcher;
        QVERIFY(watcher.watch(tmp.path()));
        QString why;
        QVERIFY(!watcher.watch(name.isEmpty() ? QStringLiteral("pics") : tmp.filePath(name), &why));
        QCOMPARE(why, systemErrorText(error));
        QVERIFY(!watcher.isWatching());
        QCOMPARE(watcher.folder(), QString());
    }
};

VORNET_TEST(FolderWatcherTest)
#include "tst_folderwatcher.moc"
