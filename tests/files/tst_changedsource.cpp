// SPDX-License-Identifier: MIT
// A move across file systems removes its source only while the name still
// leads to the file it copied, as it copied it: when another program puts
// another picture under the name, or writes into the file, while the move is
// under way, both stay and the move is a copy.
#include "common/CountingFaultInjector.h"
#include "common/Fixtures.h"
#include "common/OtherProgram.h"
#include "common/TestRegistry.h"
#include "files/FileServices.h"
#include "files/SystemError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;
using files::FileOutcome;
using files::FileResult;
using files::FileServices;
using Call = files::FaultInjector::Call;
using Moment = files::FaultInjector::Moment;

namespace {

QString resultName(FileResult result)
{
    switch (result) {
    case FileResult::Done:
        return QStringLiteral("Done");
    case FileResult::TargetExists:
        return QStringLiteral("TargetExists");
    case FileResult::Failed:
        return QStringLiteral("Failed");
    case FileResult::SourceKept:
        return QStringLiteral("SourceKept");
    case FileResult::SourceChanged:
        return QStringLiteral("SourceChanged");
    case FileResult::ReplaceRefused:
        return QStringLiteral("ReplaceRefused");
    }
    return QStringLiteral("?");
}

// What another program does to the source while it is moved, and when.
enum class Meddling {
    None,
    ReplacedAtRemoval, // cp other.jpg .t && mv .t big.jpg, once the copy is complete
    ReplacedWhileCopied, // the same before the first byte is copied
    WrittenWhileCopied, // bytes appended to the file itself before the first byte is copied
    RemovedAtRemoval, // rm big.jpg, once the copy is complete
    LinkReplacedAtRemoval, // the source is a symlink: ln -sfn to another picture, once the copy is complete
    LinkKept, // the source is a symlink, left alone
};

// Runs what another program does at the moment it is planned for.
class Meddler : public CountingFaultInjector
{
public:
    Meddler(Meddling meddling, QString source, QString other)
        : mMeddling(meddling)
        , mSource(std::move(source))
        , mOther(std::move(other))
    {
        whenReached = [this](Moment moment) {
            if (moment == Moment::SourceRemoval)
                meddle(true);
        };
    }
    int errorFor(Call call) override
    {
        // A reflink is the first thing every copy tries.
        if (call == Call::Clone)
            meddle(false);
        return CountingFaultInjector::errorFor(call);
    }
    bool meddled = false;
    bool failed = false;

private:
    void meddle(bool atRemoval)
    {
        if (meddled)
            return;
        bool ok = true;
        switch (mMeddling) {
        case Meddling::None:
        case Meddling::LinkKept:
            return;
        case Meddling::ReplacedAtRemoval:
            if (!atRemoval)
                return;
            ok = replaceByAnotherProgram(mSource, mOther);
            break;
        case Meddling::ReplacedWhileCopied:
            if (atRemoval)
                return;
            ok = replaceByAnotherProgram(mSource, mOther);
            break;
        case Meddling::WrittenWhileCopied:
            if (atRemoval)
                return;
            ok = runAsAnotherProgram(QDir::rootPath(), QStringLiteral("printf appended >> \"$1\""), mSource);
            break;
        case Meddling::RemovedAtRemoval:
            if (!atRemoval)
                return;
            ok = QFile::remove(mSource);
            break;
        case Meddling::LinkReplacedAtRemoval:
            if (!atRemoval)
                return;
            ok = runAsAnotherProgram(
                QDir::rootPath(), QStringLiteral("ln -sfn -- \"$1\" \"$2\""), mOther, mSource);
            break;
        }
        meddled = true;
        failed = !ok;
    }

    Meddling mMeddling;
    QString mSource;
    QString mOther;
};

bool isSymlink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

const QByteArray Older = "the picture filed before";

} // namespace

class ChangedSourceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moveKeepsAChangedSource_data()
    {
        QTest::addColumn<int>("volumes");
        QTest::addColumn<bool>("replace"); // replaceByMove over an older file, else moveFile
        QTest::addColumn<int>("meddling");
        QTest::addColumn<int>("expected");
        const int tmpfs = int(TwoVolumes::Kind::Tmpfs);
        const int real = int(TwoVolumes::Kind::BtrfsToExfat);
        const int done = int(FileResult::Done);
        const int changed = int(FileResult::SourceChanged);
        for (int volumes : { tmpfs, real }) {
            const char *on = TwoVolumes::name(TwoVolumes::Kind(volumes));
            for (bool replace : { false, true }) {
                const char *how = replace ? "replace by move" : "move";
                QTest::addRow("%s, %s, left alone", on, how)
                    << volumes << replace << int(Meddling::None) << done;
                QTest::addRow("%s, %s, replaced at its removal", on, how)
                    << volumes << replace << int(Meddling::ReplacedAtRemoval) << changed;
            }
        }
        QTest::newRow("move, replaced while copied")
            << tmpfs << false << int(Meddling::ReplacedWhileCopied) << changed;
        QTest::newRow("move, written into while copied")
            << tmpfs << false << int(Meddling::WrittenWhileCopied) << changed;
        QTest::newRow("replace by move, written into while copied")
            << tmpfs << true << int(Meddling::WrittenWhileCopied) << changed;
        // Nothing is left to remove: as when the removal fails, the original
        // could not be removed.
        QTest::newRow("move, removed at its removal")
            << tmpfs << false << int(Meddling::RemovedAtRemoval) << int(FileResult::SourceKept);
        QTest::newRow("move of a symlink, left alone") << tmpfs << false << int(Meddling::LinkKept) << done;
        QTest::newRow("move of a symlink, replaced by another link at its removal")
            << tmpfs << false << int(Meddling::LinkReplacedAtRemoval) << changed;
        QTest::newRow("btrfs to exFAT, move of a symlink, replaced at its removal")
            << real << false << int(Meddling::LinkReplacedAtRemoval) << changed;
    }
    void moveKeepsAChangedSource()
    {
        QFETCH(int, volumes);
        QFETCH(bool, replace);
        QFETCH(int, meddling);
        QFETCH(int, expected);
        const Meddling what = Meddling(meddling);
        const bool link = what == Meddling::LinkKept || what == Meddling::LinkReplacedAtRemoval;
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        TwoVolumes two(tmp.path(), TwoVolumes::Kind(volumes));
        if (!two.isValid())
            QSKIP(qPrintable(two.error()));
        const QString pics = two.from() + QStringLiteral("/pics");
        const QString target = two.to() + QStringLiteral("/target");
        QVERIFY(QDir().mkpath(pics));
        QVERIFY(QDir().mkpath(target));
        // The other program's picture, and the one a symlink source stands for,
        // live outside both folders.
        const QString other = two.from() + QStringLiteral("/other.jpg");
        const QByteArray otherBytes = randomBytes(70 * 1024, 3);
        QVERIFY(writeFile(other, otherBytes));
        const QByteArray picture = randomBytes(300 * 1024, 5);
        const QString source = pics + QStringLiteral("/big.jpg");
        const QString linked = two.from() + QStringLiteral("/linked.jpg");
        if (link) {
            QVERIFY(writeFile(linked, picture));
            QVERIFY(QFile::link(linked, source));
        } else {
            QVERIFY(writeFile(source, picture));
        }
        const QString dest = target + QStringLiteral("/big.jpg");
        if (replace)
            QVERIFY(writeFile(dest, Older));

        FileServices files(TestTemporaryPrefix);
        Meddler meddler(what, source, other);
        files.setFaultInjector(&meddler);
        const FileOutcome outcome
            = replace ? files.replaceByMove(source, dest) : files.moveFile(source, dest);
        files.setFaultInjector(nullptr);
        QVERIFY(!meddler.failed);
        QCOMPARE(meddler.meddled, what != Meddling::None && what != Meddling::LinkKept);

        QCOMPARE(resultName(outcome.result), resultName(FileResult(expected)));
        // The copy is complete under its name, whatever happened to the source.
        const QByteArray arrived = readFile(dest);
        QCOMPARE(arrived, what == Meddling::WrittenWhileCopied ? picture + "appended" : picture);
        QCOMPARE(allEntries(target), QStringList { QStringLiteral("big.jpg") });
        switch (FileResult(expected)) {
        case FileResult::Done:
            QCOMPARE(allEntries(pics), QStringList());
            break;
        case FileResult::SourceChanged:
            QVERIFY(outcome.errorText.isEmpty());
            // The name holds what the other program left there, untouched.
            QCOMPARE(allEntries(pics), QStringList { QStringLiteral("big.jpg") });
            if (what == Meddling::WrittenWhileCopied) {
                QCOMPARE(readFile(source), picture + "appended");
            } else {
                QCOMPARE(readFile(source), otherBytes);
                QCOMPARE(isSymlink(source), link);
            }
            break;
        case FileResult::SourceKept:
            QCOMPARE(outcome.errorText, files::systemErrorText(ENOENT));
            QCOMPARE(allEntries(pics), QStringList());
            break;
        default:
            QFAIL("unexpected result");
        }
        // A symlink's picture stays where it is in every case.
        if (link)
            QCOMPARE(readFile(linked), picture);
        QCOMPARE(readFile(other), otherBytes);
    }
};

VORNET_TEST(ChangedSourceTest)
#include "tst_changedsource.moc"
