// SPDX-License-Identifier: MIT
// The program killed in the middle of a copy, a move or a settings save. A
// helper program runs one operation on a file of several MB and is sent
// SIGKILL after a random delay within the operation's measured span, many
// times over. After every kill: no final name holds anything but the complete
// picture, the source is whole unless the move finished, the settings file is
// either the old or the new one and reads cleanly, and whatever temporary
// file was left is hidden from the file list and recognisably ours.
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "files/FileMask.h"
#include "files/FolderReader.h"
#include "imaging/ImageLoader.h"
#include "state/SettingsStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <dirent.h>
#include <functional>
#include <memory>
#include <signal.h>
#include <thread>

using namespace vornet;
using namespace vornet::test;

namespace {

constexpr qint64 PictureSize = 8 << 20;
// The random delays are drawn from a fixed seed, so that a failing kill can be repeated.
constexpr quint32 DelaySeed = 20240611;

bool emptyFolder(const QString &folder)
{
    for (const QString &name : allEntries(folder)) {
        if (!QFile::remove(folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// The temporary names the file services give a copy in progress.
bool isOurTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.vornet-[0-9a-f]+\\.part$"));
    return pattern.match(name).hasMatch();
}

struct HelperRun
{
    bool started = false;
    bool killedMidway = false; // SIGKILL came before the operation had finished
    int exitCode = -1; // -1 when killed
    qint64 operationNs = 0; // from "started" to "finished", for a run that was not killed
    QString output;
};

// Runs the helper; killAfterNs >= 0 sends SIGKILL that long after the
// operation began.
HelperRun runHelper(const QStringList &arguments, qint64 killAfterNs)
{
    HelperRun run;
    QProcess process;
    process.start(QStringLiteral(VORNET_CRASHHELPER), arguments);
    if (!process.waitForStarted(10000))
        return run;
    QByteArray out;
    const QDeadlineTimer deadline(20000);
    auto readUntil = [&](const char *line) {
        while (
            !out.contains(line) && process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            out += process.readAllStandardOutput();
        return out.contains(line);
    };
    run.started = readUntil("started\n");
    QElapsedTimer clock;
    clock.start();
    if (run.started && killAfterNs >= 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(killAfterNs));
        if (process.state() == QProcess::Running)
            ::kill(pid_t(process.processId()), SIGKILL);
    } else if (run.started && readUntil("finished\n")) {
        run.operationNs = clock.nsecsElapsed();
    }
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    out += process.readAllStandardOutput();
    const bool killed = process.exitStatus() == QProcess::CrashExit;
    run.killedMidway = killed && !out.contains("finished\n");
    run.exitCode = killed ? -1 : process.exitCode();
    run.output = QString::fromLocal8Bit(out + process.readAllStandardError());
    return run;
}

// One operation killed again and again: prepare() sets the files up before
// each run, check() judges what a run left (an empty text when all is well).
struct KillLoop
{
    QStringList arguments;
    std::function<bool()> prepare;
    std::function<QString(bool interrupted)> check;
    int kills = 0;
};

// The time one undisturbed run takes, the longest of three.
QString measureSpan(const KillLoop &loop, qint64 *spanNs)
{
    *spanNs = 0;
    for (int i = 0; i < 3; ++i) {
        if (!loop.prepare())
            return QStringLiteral("cannot prepare the files");
        const HelperRun run = runHelper(loop.arguments, -1);
        if (!run.started || run.exitCode != 0 || run.operationNs == 0)
            return QStringLiteral("the undisturbed run failed: ") + run.output;
        const QString problem = loop.check(false);
        if (!problem.isEmpty())
            return QStringLiteral("after the undisturbed run: ") + problem;
        *spanNs = qMax(*spanNs, run.operationNs);
    }
    return {};
}

} // namespace

class CrashTest : public QObject
{
    Q_OBJECT

private:
    // Kills the helper loop.kills times at random points of its span; returns
    // through QVERIFY on the first violation. *landed counts the kills that
    // came while the operation was still running (a kill can also come after
    // it, while the process is ending).
    void killRepeatedly(const KillLoop &loop, int *landed)
    {
        qint64 spanNs = 0;
        const QString measured = measureSpan(loop, &spanNs);
        QVERIFY2(measured.isEmpty(), qPrintable(measured));
        QRandomGenerator delays(DelaySeed);
        *landed = 0;
        for (int i = 0; i < loop.kills; ++i) {
            QVERIFY(loop.prepare());
            const qint64 delay = qint64(delays.bounded(double(spanNs)));
            const HelperRun run = runHelper(loop.arguments, delay);
            QVERIFY2(run.started, qPrintable(run.output));
            if (run.killedMidway)
                ++*landed;
            else if (run.exitCode != -1)
                QVERIFY2(run.exitCode == 0, qPrintable(run.output));
            const QString problem = loop.check(run.killedMidway);
            QVERIFY2(problem.isEmpty(),
                qPrintable(
                    QStringLiteral("kill %1 after %2 us: %3").arg(i + 1).arg(delay / 1000).arg(problem)));
        }
        qInfo("%d kills, %d of them within the operation (span %lld us)", loop.kills, *landed, spanNs / 1000);
        QVERIFY2(*landed > 0, "no kill came while the operation ran");
    }

    // What a copy or move into targetFolder may leave after a kill: the final
    // name absent or holding the complete picture (or, where the file system
    // needs a claim, an empty file of ours), hidden temporary files of ours
    // that the file list does not show, and the source whole unless the move
    // finished.
    static QString checkFiling(const QString &source, const QString &dest, const QByteArray &bytes, bool move,
        bool claims, int *leftovers, int *claimsLeft)
    {
        const QString folder = QFileInfo(dest).path();
        const QString name = QFileInfo(dest).fileName();
        bool arrived = false;
        for (const QString &entry : allEntries(folder)) {
            if (entry == name) {
                const QByteArray there = readFile(dest);
                if (there == bytes) {
                    arrived = true;
                } else if (claims && there.isEmpty()) {
                    ++*claimsLeft;
                } else {
                    return QStringLiteral("%1 holds %2 bytes of %3")
                        .arg(name)
                        .arg(there.size())
                        .arg(bytes.size());
                }
            } else if (isOurTemporaryName(entry)) {
                ++*leftovers;
            } else {
                return QStringLiteral("a stranger in the target: %1").arg(entry);
            }
        }
        const files::FolderReader::Listing listed
            = files::FolderReader::files(folder, files::FileMask(QStringLiteral("*")));
        if (listed.result != files::FolderReader::ReadResult::Read)
            return QStringLiteral("the target cannot be listed: ") + listed.errorText;
        for (const QString &shown : listed.names) {
            if (shown != name)
                return QStringLiteral("the file list shows %1").arg(shown);
        }
        if (QFile::exists(source)) {
            if (readFile(source) != bytes)
                return QStringLiteral("the source is damaged");
        } else if (!move || !arrived) {
            return QStringLiteral("the source is gone without a complete copy");
        }
        return {};
    }

    void fileKilledMidway(bool move, const QString &sourceFolder, const QString &targetFolder, bool hidden,
        bool claims, int kills)
    {
        const QByteArray bytes = randomBytes(PictureSize, 7);
        const QString source = sourceFolder + QStringLiteral("/big.jpg");
        const QString dest = targetFolder + QStringLiteral("/big.jpg");
        int leftovers = 0;
        int claimsLeft = 0;
        KillLoop loop;
        loop.arguments = QStringList { move ? QStringLiteral("move") : QStringLiteral("copy"), source, dest };
        if (hidden)
            loop.arguments << QStringLiteral("hidden");
        loop.kills = kills;
        loop.prepare = [&] {
            if (!emptyFolder(targetFolder))
                return false;
            return QFile::exists(source) || writeFile(source, bytes);
        };
        loop.check = [&](bool interrupted) {
            const QString problem = checkFiling(source, dest, bytes, move, claims, &leftovers, &claimsLeft);
            if (problem.isEmpty() && !interrupted
                && (readFile(dest) != bytes || (move && QFile::exists(source))))
                return QStringLiteral("a run that finished did not file the picture");
            return problem;
        };
        int landed = 0;
        killRepeatedly(loop, &landed);
        qInfo("%d hidden temporary files and %d empty claims were left", leftovers, claimsLeft);
    }

private Q_SLOTS:
    void copyKilledMidway_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("kills");
        QTest::newRow("unnamed temporary file") << "local" << false << 50;
        QTest::newRow("hidden temporary name") << "local" << true << 50;
        QTest::newRow("exFAT: hidden name and a claim") << "exfat" << false << 30;
    }
    void copyKilledMidway()
    {
        QFETCH(QString, where);
        QFETCH(bool, hidden);
        QFETCH(int, kills);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString from = tmp.filePath(QStringLiteral("pics"));
        QString to = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
        std::unique_ptr<LoopMount> exfat;
        if (where == QLatin1String("exfat")) {
            exfat = std::make_unique<LoopMount>(
                tmp.path(), LoopMount::exfat(), 64 << 20, QStringLiteral("exfat"));
            if (!exfat->isValid())
                VORNET_MISSING_FIXTURE(exfat->error());
            to = exfat->path();
        }
        fileKilledMidway(false, from, to, hidden, bool(exfat), kills);
    }

    void moveKilledMidway_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("unnamed temporary file") << false;
        QTest::newRow("hidden temporary name") << true;
    }
    void moveKilledMidway()
    {
        QFETCH(bool, hidden);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        TmpfsMount one(tmp.path(), 32 << 20, QStringLiteral("one"));
        TmpfsMount two(tmp.path(), 32 << 20, QStringLiteral("two"));
        QString from = one.path();
        QString to = two.path();
        if (!one.isValid() || !two.isValid()) {
            // Within one file system the move is a rename, with far fewer
            // points to be killed at, but still worth the kills.
            VORNET_LESSER_FIXTURE(
                QStringLiteral("moving within one file system: %1%2").arg(one.error(), two.error()));
            from = tmp.filePath(QStringLiteral("pics"));
            to = tmp.filePath(QStringLiteral("target"));
            QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
        }
        fileKilledMidway(true, from, to, hidden, false, 50);
    }

    void settingsSaveKilledMidway()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString folder = tmp.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/VORN32.INI");
        // Several MB of the user's own lines, which every save carries over.
        QByteArray old
            = "; my own notes, kept by every save\n[Screen Position]\nTop=100\nLeft=100\n[Notes]\n";
        const QByteArray filler(900, 'n');
        for (int i = 0; old.size() < (4 << 20); ++i)
            old += "note" + QByteArray::number(i) + '=' + filler + '\n';
        QByteArray saved;
        int leftovers = 0;

        KillLoop loop;
        loop.arguments = QStringList { QStringLiteral("save"), path, QStringLiteral("333") };
        loop.kills = 80;
        loop.prepare = [&] { return emptyFolder(folder) && writeFile(path, old); };
        loop.check = [&](bool interrupted) -> QString {
            const QByteArray now = readFile(path);
            if (!interrupted && saved.isEmpty())
                saved = now; // the first undisturbed run shows what a save writes
            if (!interrupted && now != saved)
                return QStringLiteral("a save that finished left the old file");
            if (now != old && now != saved)
                return QStringLiteral("the settings file is neither the old nor the new one (%1 bytes)")
                    .arg(now.size());
            state::SettingsStore store(path, QLatin1Char('.'));
            const state::SettingsStore::LoadResult loaded = store.load();
            if (!loaded.errors.isEmpty())
                return loaded.errors.join(QLatin1Char(' '));
            if (loaded.settings.Top != (now == old ? 100 : 333))
                return QStringLiteral("Top reads %1").arg(loaded.settings.Top);
            for (const QString &entry : allEntries(folder)) {
                // QSaveFile writes beside the file under "<name>.<random>"
                // when it cannot use an unnamed temporary file.
                if (entry == QLatin1String("VORN32.INI"))
                    continue;
                if (!entry.startsWith(QLatin1String("VORN32.INI.")))
                    return QStringLiteral("a stranger beside the settings file: %1").arg(entry);
                ++leftovers;
            }
            return {};
        };
        int landed = 0;
        killRepeatedly(loop, &landed);
        qInfo("%d temporary files were left beside the settings file", leftovers);
        QVERIFY(saved != old);
        QVERIFY(saved.contains("\nTop=333\n") && saved.contains(old.mid(old.indexOf("[Notes]"))));
    }

    // On FAT and exFAT the copy takes its final name with an empty claim
    // first and renames itself over it; a crash in between leaves an empty
    // file under the picture's name. It is not taken for a picture: an empty
    // file has no header, the preview calls it damaged, and nothing removes it
    // by itself (it could be the user's). Filing that picture again brings up
    // the duplicate dialog, where Overwrite replaces the empty file.
    void emptyClaimIsNotAPicture()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        std::unique_ptr<LoopMount> exfat
            = std::make_unique<LoopMount>(tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        QString target = exfat->path();
        if (!exfat->isValid()) {
            VORNET_LESSER_FIXTURE(QStringLiteral("on the local file system: %1").arg(exfat->error()));
            exfat.reset();
            target = tmp.filePath(QStringLiteral("target"));
        }
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        QVERIFY(QDir().mkpath(pics) && QDir().mkpath(target));
        const QImage image = makeTestImage(64, 48, 11);
        QVERIFY(writeImage(pics + QStringLiteral("/a.jpg"), image, "jpg"));
        const QByteArray picture = readFile(pics + QStringLiteral("/a.jpg"));
        QVERIFY(writeFile(target + QStringLiteral("/a.jpg"), QByteArray()));

        const imaging::LoadResult claim
            = imaging::loadImage(target + QStringLiteral("/a.jpg"), QSize(191, 188), 1.0, {});
        QCOMPARE(int(claim.status), int(imaging::LoadStatus::Damaged));
        QCOMPARE(claim.info.fileSize, qint64(0));
        QVERIFY(claim.picture.isNull());
        QCOMPARE(int(imaging::loadImage(pics + QStringLiteral("/a.jpg"), QSize(191, 188), 1.0, {}).status),
            int(imaging::LoadStatus::Loaded));

        FilingRig rig(pics, target);
        QVERIFY(rig.view->select(QStringLiteral("a.jpg")));

        rig.clickSlot(1); // the dialog is cancelled
        QCOMPARE(rig.resolver->prepared, QStringList { target + QStringLiteral("/a.jpg") });
        QCOMPARE(readFile(target + QStringLiteral("/a.jpg")), QByteArray());
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);

        rig.resolver->answer(actions::DuplicateOutcome::Overwrite);
        rig.clickSlot(1);
        QCOMPARE(readFile(target + QStringLiteral("/a.jpg")), picture);
        QCOMPARE(allEntries(target), QStringList { QStringLiteral("a.jpg") });
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        QVERIFY(rig.messages.warnings.isEmpty());
    }
};

VORNET_TEST(CrashTest)
#include "tst_crash.moc"
