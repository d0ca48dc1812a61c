// SPDX-License-Identifier: MIT
// The duplicate dialog never stands between two names of one picture, and
// none of its choices loses a picture: links on either side, one exFAT folder
// under two letter cases, a picture moved away by a second instance and a
// full target, each present before the filing or arising while the dialog is
// up, answered with Overwrite, Delete and Rename, in copy and in move mode.
// After each, one complete copy of every picture that the user did not choose
// to delete is still there, and the user was told which way it went.
#include "common/FailureTexts.h"
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;

namespace {

enum class Condition {
    LinkSourceToTarget, // the selected b.jpg is a symlink to the target's b.jpg
    LinkTargetToSource, // the target's b.jpg is a symlink to the selected b.jpg
    CaseAlias, // the target is the browsed exFAT folder under other letter case
    MovedAway, // a second instance moved the picture over the target's b.jpg
    FullTarget, // the target's volume has no room for the picture
    LinkSourceToTargetWhileUp, // the same, arising while the dialog is up
    LinkTargetToSourceWhileUp,
    MovedAwayWhileUp,
};

const char *conditionName(Condition condition)
{
    switch (condition) {
    case Condition::LinkSourceToTarget:
        return "link source to target";
    case Condition::LinkTargetToSource:
        return "link target to source";
    case Condition::CaseAlias:
        return "case alias on exFAT";
    case Condition::MovedAway:
        return "picture moved into the target";
    case Condition::FullTarget:
        return "full target";
    case Condition::LinkSourceToTargetWhileUp:
        return "link source to target while the dialog is up";
    case Condition::LinkTargetToSourceWhileUp:
        return "link target to source while the dialog is up";
    case Condition::MovedAwayWhileUp:
        return "picture moved into the target while the dialog is up";
    }
    return "?";
}

const char *outcomeName(DuplicateOutcome outcome)
{
    switch (outcome) {
    case DuplicateOutcome::Overwrite:
        return "Overwrite";
    case DuplicateOutcome::Delete:
        return "Delete";
    case DuplicateOutcome::Rename:
        return "Rename";
    case DuplicateOutcome::Cancel:
        break;
    }
    return "Cancel";
}

bool symlinkTo(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The contents of every regular file (not symlink) below a folder.
QList<QByteArray> wholeFilesBelow(const QString &folder)
{
    QList<QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink())
            contents << readFile(path);
    }
    return contents;
}

const QString Same = QStringLiteral("Source and destination are the same!");

} // namespace

class DuplicateSafetyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onePictureSurvivesEveryChoice_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<int>("dialogShown");
        QTest::addColumn<QStringList>("told"); // the boxes, in order
        QTest::addColumn<bool>("incomingSurvives");
        QTest::addColumn<bool>("existingSurvives");
        QTest::addColumn<int>("transfers");
        const QString deleteGone = failedBecause("Delete Failed!", ENOENT);
        const QString noSpaceCopy = failedBecause("Copy Failed!", ENOSPC);
        const QString noSpaceRename = failedBecause("Rename Failed!", ENOSPC);
        for (bool move : { false, true }) {
            const char *mode = move ? "move" : "copy";
            for (DuplicateOutcome outcome :
                { DuplicateOutcome::Overwrite, DuplicateOutcome::Delete, DuplicateOutcome::Rename }) {
                const auto row = [&](Condition condition) -> QTestData & {
                    return QTest::addRow("%s, %s, %s", conditionName(condition), outcomeName(outcome), mode)
                        << int(condition) << int(outcome) << move;
                };
                const bool isRename = outcome == DuplicateOutcome::Rename;
                const bool isDelete = outcome == DuplicateOutcome::Delete;
                // Present before the filing: there is no duplicate to ask about.
                row(Condition::LinkSourceToTarget) << 0 << QStringList { Same } << true << true << 0;
                row(Condition::LinkTargetToSource) << 0 << QStringList { Same } << true << true << 0;
                // One picture, seen under two spellings of its folder.
                row(Condition::CaseAlias) << 0 << QStringList { Same } << true << false << 0;
                // Gone from the folder: it leaves the list without a word.
                row(Condition::MovedAway) << 0 << QStringList() << true << false << 0;
                row(Condition::FullTarget)
                    << 1
                    << (isDelete ? QStringList() : QStringList { isRename ? noSpaceRename : noSpaceCopy })
                    << !isDelete << true << 0;
                // Arising while the dialog is up. A Rename of a name that now
                // leads to another picture shows that picture instead; one
                // whose target name became a link moves the real picture,
                // and the link leads to it no more.
                row(Condition::LinkSourceToTargetWhileUp)
                    << 1 << (isRename ? QStringList() : QStringList { Same }) << true << true << 0;
                row(Condition::LinkTargetToSourceWhileUp)
                    << 1 << (isRename ? QStringList() : QStringList { Same }) << true << true
                    << (isRename ? 1 : 0);
                // The other instance replaced the existing picture by choice.
                row(Condition::MovedAwayWhileUp)
                    << 1 << (isDelete ? QStringList { deleteGone } : QStringList()) << true << false << 0;
            }
        }
    }
    void onePictureSurvivesEveryChoice()
    {
        QFETCH(int, condition);
        QFETCH(int, outcome);
        QFETCH(bool, moveFiles);
        QFETCH(int, dialogShown);
        QFETCH(QStringList, told);
        QFETCH(bool, incomingSurvives);
        QFETCH(bool, existingSurvives);
        QFETCH(int, transfers);
        const Condition cond = Condition(condition);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        std::unique_ptr<LoopMount> exfat;
        std::unique_ptr<TmpfsMount> full;
        QString pics = tmp.filePath(QStringLiteral("pics"));
        QString target = tmp.filePath(QStringLiteral("target"));
        // Where the other program keeps what it takes out of the way.
        const QString aside = tmp.filePath(QStringLiteral("aside"));
        QVERIFY(QDir().mkpath(aside));
        if (cond == Condition::CaseAlias) {
            exfat = std::make_unique<LoopMount>(
                tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
            if (!exfat->isValid())
                VORNET_MISSING_FIXTURE(exfat->error());
            pics = exfat->path() + QStringLiteral("/Pics");
            target = exfat->path() + QStringLiteral("/pics");
        } else if (cond == Condition::FullTarget) {
            full = std::make_unique<TmpfsMount>(tmp.path(), QByteArray("size=128k"), QStringLiteral("full"));
            if (!full->isValid())
                VORNET_MISSING_FIXTURE(full->error());
            target = full->path();
        }
        QVERIFY(QDir().mkpath(pics) && QDir().mkpath(target));
        const QByteArray incoming = randomBytes(200 * 1024, 41);
        const QByteArray existing = randomBytes(20 * 1024, 42);
        const QString picture = pics + QStringLiteral("/b.jpg");
        const QString name = target + QStringLiteral("/b.jpg");
        for (const char *other : { "a.jpg", "c.jpg" })
            QVERIFY(writeFile(pics + QLatin1Char('/') + QLatin1String(other), other));
        if (cond != Condition::CaseAlias)
            QVERIFY(writeFile(name, existing));
        QVERIFY(writeFile(picture, incoming));

        FilingRig rig(pics, target, moveFiles);
        rig.resolver->answer(DuplicateOutcome(outcome), QStringLiteral("b2.jpg"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        switch (cond) {
        case Condition::LinkSourceToTarget:
            // The picture is kept aside, and its name now leads into the target.
            QVERIFY(renameOver(picture, aside + QStringLiteral("/b.jpg")));
            QVERIFY(symlinkTo(name, picture));
            rig.view->FileListBox1Change();
            break;
        case Condition::LinkTargetToSource:
            QVERIFY(renameOver(name, aside + QStringLiteral("/b.jpg")));
            QVERIFY(symlinkTo(picture, name));
            break;
        case Condition::MovedAway:
            QVERIFY(renameOver(picture, name));
            break;
        case Condition::LinkSourceToTargetWhileUp:
            rig.resolver->whileShown = [&] {
                QVERIFY(renameOver(picture, aside + QStringLiteral("/b.jpg")));
                QVERIFY(symlinkTo(name, picture));
            };
            break;
        case Condition::LinkTargetToSourceWhileUp:
            rig.resolver->whileShown = [&] {
                QVERIFY(renameOver(name, aside + QStringLiteral("/b.jpg")));
                QVERIFY(symlinkTo(picture, name));
            };
            break;
        case Condition::MovedAwayWhileUp:
            rig.resolver->whileShown = [&] { QVERIFY(renameOver(picture, name)); };
            break;
        case Condition::CaseAlias:
        case Condition::FullTarget:
            break;
        }
        // The incoming picture is the one its name leads to when it is selected.
        const QByteArray shown = cond == Condition::LinkSourceToTarget ? existing : incoming;

        rig.clickSlot(1);

        QCOMPARE(int(rig.resolver->prepared.size()), dialogShown);
        QCOMPARE(rig.messages.warnings, told);
        if (told == QStringList { Same })
            QCOMPARE(rig.messages.warningButtons.at(0), actions::MessageService::WarningButtons::Abort);
        // The folder of the exFAT alias is one; the volume's image is no picture.
        QList<QByteArray> whole = wholeFilesBelow(pics) + wholeFilesBelow(aside);
        if (cond != Condition::CaseAlias)
            whole += wholeFilesBelow(target);
        if (incomingSurvives)
            QVERIFY2(whole.contains(incoming) && whole.contains(shown), "the incoming picture was lost");
        if (existingSurvives)
            QVERIFY2(whole.contains(existing), "the existing picture was lost");
        // Nothing half-written under any name, and no temporary file left.
        for (const QByteArray &bytes : std::as_const(whole))
            QVERIFY(bytes == incoming || bytes == existing || bytes == "a.jpg" || bytes == "c.jpg");
        QCOMPARE(whole.size(), int(incomingSurvives) + int(existingSurvives) + 2);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, transfers);
        if (transfers == 1)
            QCOMPARE(readFile(target + QStringLiteral("/b2.jpg")), incoming);
        const bool deleted
            = DuplicateOutcome(outcome) == DuplicateOutcome::Delete && told.isEmpty() && dialogShown == 1;
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, deleted ? 1 : 0);
        QCOMPARE(rig.view->overlay, QString());
        // A picture that left the folder meanwhile has left the list too.
        QCOMPARE(rig.view->names.contains(QStringLiteral("b.jpg")),
            cond != Condition::MovedAway && cond != Condition::MovedAwayWhileUp && !deleted
                && rig.counters.totals().TotalFilesTransferred == 0);
    }
};

VORNET_TEST(DuplicateSafetyTest)
#include "tst_duplicatesafety.moc"
