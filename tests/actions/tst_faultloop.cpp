// SPDX-License-Identifier: MIT
// Fail-the-Nth-call testing of the file actions: for N = 1, 2, … the N-th
// system call the file services make during one filing fails, until the
// filing runs through without reaching a failing call. After every run the
// picture is whole in one place (the source, or for a completed move the
// target), no file under the final name is partial, no temporary file is
// left, the counters and their labels moved exactly once for a filing that
// happened and not at all otherwise, and the user was told exactly when it
// did not happen. With Delete to Trash, the file an Overwrite replaces is
// whole either under its name or in the trash, never in both and never in
// neither, and a trashed delete leaves the picture in the folder or in the
// trash with its .trashinfo, also where RENAME_NOREPLACE is refused and the
// trash claims the name first. A move across file systems whose source
// another program replaced meanwhile keeps that file, whatever fails.
#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;
using Call = files::FaultInjector::Call;

namespace {

enum class Operation {
    Copy, // copy mode filing
    MoveAcross, // move mode, target on another file system
    MoveWithin, // move mode, target on the same file system
    OverwriteCopy, // the target holds the name; the dialog says Overwrite; copy mode
    OverwriteMove, // the same in move mode
    Rename, // the target holds the name; the dialog says Rename
    OverwriteCopyTrash, // OverwriteCopy with Delete to Trash on
    OverwriteMoveTrash, // OverwriteMove with Delete to Trash on
};

const char *operationName(Operation operation)
{
    switch (operation) {
    case Operation::Copy:
        return "copy";
    case Operation::MoveAcross:
        return "move across file systems";
    case Operation::MoveWithin:
        return "move within one file system";
    case Operation::OverwriteCopy:
        return "overwrite, copy mode";
    case Operation::OverwriteMove:
        return "overwrite, move mode";
    case Operation::Rename:
        return "rename";
    case Operation::OverwriteCopyTrash:
        return "overwrite into the trash, copy mode";
    case Operation::OverwriteMoveTrash:
        return "overwrite into the trash, move mode";
    }
    return "?";
}

bool moves(Operation operation)
{
    return operation != Operation::Copy && operation != Operation::OverwriteCopy
        && operation != Operation::OverwriteCopyTrash;
}

bool trashes(Operation operation)
{
    return operation == Operation::OverwriteCopyTrash || operation == Operation::OverwriteMoveTrash;
}

bool overwrites(Operation operation)
{
    return operation == Operation::OverwriteCopy || operation == Operation::OverwriteMove
        || trashes(operation);
}

// Whether a call can fail with an errno in real life: ENOSPC where blocks or
// names are allocated, EACCES where a name is looked up or changed; EIO
// anywhere.
bool fits(Call call, int error)
{
    switch (error) {
    case EIO:
        return true;
    case ENOSPC:
        return call == Call::OpenTmpFile || call == Call::Create || call == Call::Write
            || call == Call::CopyRange || call == Call::Clone || call == Call::Sync || call == Call::Link
            || call == Call::Rename || call == Call::Close;
    case EACCES:
        return call == Call::Open || call == Call::OpenTmpFile || call == Call::Create || call == Call::Link
            || call == Call::Rename || call == Call::Unlink || call == Call::Stat || call == Call::StatFs;
    }
    return false;
}

// Fails the n-th call with the given errno when that errno fits the call; a
// call it does not fit runs normally (the run then counts as one without a
// failure at n, and the loop goes on). With refuseNoReplace, the first rename
// of a run is refused with EINVAL, as exfat-fuse refuses RENAME_NOREPLACE.
class FittingInjector : public test::CountingFaultInjector
{
public:
    int errorFor(Call call) override
    {
        const int error = CountingFaultInjector::errorFor(call);
        const bool refusal = refuseNoReplace && call == Call::Rename && !mRefused;
        if (refusal)
            mRefused = true;
        if (error == 0 || !fits(call, error))
            return refusal ? EINVAL : 0;
        mInjected = true;
        mInjectedCall = call;
        return error;
    }
    void plan(int number, int error)
    {
        reset();
        mInjected = false;
        mRefused = false;
        failCallNumber(number, error);
    }
    bool injected() const { return mInjected; }
    Call injectedCall() const { return mInjectedCall; }
    bool refuseNoReplace = false;

private:
    bool mInjected = false;
    bool mRefused = false;
    Call mInjectedCall = Call::Open;
};

// What a trash folder holds; none where it is yet to be made.
QStringList entriesOrNone(const QString &folder)
{
    return QDir(folder).exists() ? allEntries(folder) : QStringList();
}

bool emptyFolder(const QString &folder)
{
    QDir dir(folder);
    return dir.removeRecursively() && QDir().mkpath(folder);
}

const QString Picture = QStringLiteral("b.jpg");
const QString NewName = QStringLiteral("b2.jpg");
const QStringList Pictures { QStringLiteral("a.jpg"), Picture, QStringLiteral("c.jpg") };
const QByteArray Existing = QByteArrayLiteral("the picture that was filed first");

// Sets one run up afresh: the pictures in the browsed folder, the target
// empty or holding the picture's name already, new counters and messages, and
// the view on the folder with the picture selected.
bool prepare(FilingRig &rig, const QByteArray &incoming, bool duplicate)
{
    const QString target = rig.target(1);
    if (!emptyFolder(rig.pics) || !emptyFolder(target) || !emptyFolder(rig.dataHome))
        return false;
    for (const QString &name : Pictures) {
        if (!writeFile(rig.pics + QLatin1Char('/') + name, name == Picture ? incoming : QByteArray("other")))
            return false;
    }
    if (duplicate && !writeFile(target + QLatin1Char('/') + Picture, Existing))
        return false;
    rig.counters = state::Counters(QLatin1Char('.'));
    rig.messages.clear();
    rig.reset(rig.pics);
    return rig.view->select(Picture);
}

} // namespace

class FaultLoopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCallFailsInTurn_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("error");
        for (Operation operation : { Operation::Copy, Operation::MoveAcross, Operation::MoveWithin,
                 Operation::OverwriteCopy, Operation::OverwriteMove, Operation::Rename,
                 Operation::OverwriteCopyTrash, Operation::OverwriteMoveTrash }) {
            for (int error : { EIO, ENOSPC, EACCES })
                QTest::addRow("%s, %s", operationName(operation), strerrorname_np(error))
                    << int(operation) << error;
        }
    }
    void everyCallFailsInTurn()
    {
        QFETCH(int, operation);
        QFETCH(int, error);
        const Operation op = Operation(operation);
        const FaultLoopFolders folders(op == Operation::MoveAcross);
        QVERIFY(folders.tmp.isValid());
        if (!folders.error.isEmpty())
            VORNET_MISSING_FIXTURE(folders.error);
        const QString browsed = folders.browsed;
        const QString targetDir = folders.target;
        const bool duplicate = overwrites(op) || op == Operation::Rename;
        const QString finalName = op == Operation::Rename ? NewName : Picture;
        const QString source = browsed + QLatin1Char('/') + Picture;
        const QString dest = targetDir + QLatin1Char('/') + finalName;
        const QByteArray incoming = randomBytes(200 * 1024, 53);
        const QString idleLabel6 = QStringLiteral("K Transfered:");
        const QString idleLabel7 = QStringLiteral("# Transfered:");

        FilingRig rig(browsed, targetDir, moves(op));
        rig.deleteToTrash = trashes(op);
        const QString trashFiles = rig.dataHome + QStringLiteral("/Trash/files");
        const QString trashInfo = rig.dataHome + QStringLiteral("/Trash/info");
        FittingInjector injector;
        rig.files.setFaultInjector(&injector);
        rig.trash.setFaultInjector(&injector);
        int injectedRuns = 0;
        int failedRuns = 0;
        int n = 1;
        for (;; ++n) {
            QVERIFY2(n < 500, "the filing never ran through");
            QVERIFY(prepare(rig, incoming, duplicate));
            if (duplicate)
                rig.resolver->answer(
                    op == Operation::Rename ? DuplicateOutcome::Rename : DuplicateOutcome::Overwrite,
                    NewName);
            injector.plan(n, error);
            rig.clickSlot(1);
            const bool reached = injector.callCount() >= n;
            if (injector.injected())
                ++injectedRuns;
            const QByteArray context
                = QStringLiteral("call %1 (%2)")
                      .arg(n)
                      .arg(injector.injected() ? QString::fromLatin1(test::callName(injector.injectedCall()))
                                               : QStringLiteral("nothing injected"))
                      .toUtf8();

            const bool sourceThere = QFile::exists(source);
            const bool destThere = QFile::exists(dest);
            const QByteArray destBytes = readFile(dest);
            // The source is never damaged: whole, or gone after a complete move.
            if (sourceThere)
                QVERIFY2(readFile(source) == incoming, context);
            else
                QVERIFY2(moves(op) && destBytes == incoming, context);
            // Nothing partial under the final name: the picture whole, or for an
            // overwrite the file that was there, or nothing; an overwrite
            // never leaves the name empty.
            const bool arrived = destThere && destBytes == incoming;
            if (destThere && !arrived)
                QVERIFY2(duplicate && finalName == Picture && destBytes == Existing, context);
            if (overwrites(op))
                QVERIFY2(destThere, context + " the target holds neither picture");
            // The replaced picture is under its name or in the trash, with
            // its .trashinfo, and in one of the two only.
            if (trashes(op) && arrived) {
                QVERIFY2(entriesOrNone(trashFiles) == QStringList { Picture }, context);
                QVERIFY2(readFile(trashFiles + QLatin1Char('/') + Picture) == Existing, context);
                QVERIFY2(entriesOrNone(trashInfo) == QStringList { Picture + QStringLiteral(".trashinfo") },
                    context);
            } else {
                QVERIFY2(entriesOrNone(trashFiles).isEmpty(),
                    context + " trash: " + entriesOrNone(trashFiles).join(' ').toUtf8());
                QVERIFY2(entriesOrNone(trashInfo).isEmpty(),
                    context + " trash info: " + entriesOrNone(trashInfo).join(' ').toUtf8());
            }
            if (op == Operation::Rename)
                QVERIFY2(readFile(targetDir + QLatin1Char('/') + Picture) == Existing, context);
            // No temporary file anywhere, hidden or not.
            QStringList expectedTarget;
            if (duplicate && (op == Operation::Rename || (destThere && !arrived)))
                expectedTarget << Picture;
            if (arrived && finalName != Picture)
                expectedTarget << finalName;
            if (arrived && finalName == Picture)
                expectedTarget << Picture;
            expectedTarget.removeDuplicates();
            expectedTarget.sort();
            QVERIFY2(allEntries(targetDir) == expectedTarget,
                context + " target: " + allEntries(targetDir).join(' ').toUtf8());
            QStringList expectedPics = Pictures;
            if (!sourceThere)
                expectedPics.removeOne(Picture);
            QVERIFY2(allEntries(browsed) == expectedPics,
                context + " pics: " + allEntries(browsed).join(' ').toUtf8());

            // Counted exactly once when the picture arrived, never otherwise.
            const state::LifetimeTotals totals = rig.counters.totals();
            QVERIFY2(totals.TotalFilesTransferred == (arrived ? 1 : 0), context);
            QVERIFY2(rig.counters.run().RunFilesTransferred == (arrived ? 1 : 0), context);
            QVERIFY2(totals.TotalFilesDeleted == 0, context);
            QVERIFY2((rig.view->label7 == QStringLiteral("# Transfered: 1")) == arrived, context);
            QVERIFY2((rig.view->label7 == idleLabel7) == !arrived, context);
            QVERIFY2((rig.view->label6 == idleLabel6) == !arrived, context);
            QVERIFY2(rig.view->label4 == QStringLiteral("Space Saved:"), context);

            // Told exactly when the filing failed: a warning, or for an
            // overwrite whose deletion failed, the dialog coming up again.
            const QStringList warnings = rig.messages.warnings;
            const bool askedAgain = rig.resolver->prepared.size() > 1;
            const bool complete = arrived && (!sourceThere) == moves(op);
            if (complete) {
                QVERIFY2(warnings.isEmpty(), context + " " + warnings.join(' ').toUtf8());
                QVERIFY2(!askedAgain, context);
            } else if (arrived) {
                // The copy is complete but the source could not be deleted.
                QVERIFY2(warnings == QStringList { sourceKeptBecause(error) },
                    context + " " + warnings.join(' ').toUtf8());
            } else {
                ++failedRuns;
                QVERIFY2(warnings.size() + (askedAgain ? 1 : 0) == 1,
                    context + " " + warnings.join(' ').toUtf8() + (askedAgain ? " asked again" : ""));
                // A failed copy or rename says why: the injected errno; or,
                // when a failed stat hid the name the target holds, the
                // copy's own refusal to replace it.
                QStringList told { failedBecause("Copy Failed!", error),
                    failedBecause("Rename Failed!", error), QStringLiteral("Directory is not valid!"),
                    QStringLiteral("Cannot move b.jpg to the trash: ") + files::systemErrorText(error) };
                if (injector.injectedCall() == Call::Stat && duplicate)
                    told << failedBecause("Copy Failed!", EEXIST);
                QVERIFY2(askedAgain || told.contains(warnings.front()),
                    context + " " + warnings.join(' ').toUtf8());
                QVERIFY2(injector.injected(), context);
            }
            // The selection moved on only when the picture left the folder.
            QVERIFY2(rig.view->selectedName() == (sourceThere ? Picture : QStringLiteral("c.jpg")), context);
            QVERIFY2(rig.view->overlay.isEmpty(), context);

            if (!reached) {
                QVERIFY2(complete, context);
                break;
            }
        }
        rig.files.setFaultInjector(nullptr);
        rig.trash.setFaultInjector(nullptr);
        QVERIFY(injectedRuns > 0);
        qInfo("%s, %s: %d calls failed in turn (%d with this errno, %d of them made the filing fail)",
            operationName(op), strerrorname_np(error), n - 1, injectedRuns, failedRuns);
    }

    // A delete into the trash, failing call after call: the picture is in
    // the folder, or in the trash with its .trashinfo, never in neither;
    // counted and silent exactly when it went.
    void trashedDeleteFailsInTurn_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("noReplace"); // RENAME_NOREPLACE refused: the name in files/ is claimed
        for (bool noReplace : { false, true }) {
            for (int error : { EIO, ENOSPC, EACCES })
                QTest::addRow("%s%s", strerrorname_np(error), noReplace ? ", no RENAME_NOREPLACE" : "")
                    << error << noReplace;
        }
    }
    void trashedDeleteFailsInTurn()
    {
        QFETCH(int, error);
        QFETCH(bool, noReplace);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString browsed = tmp.filePath(QStringLiteral("pics"));
        FilingRig rig(browsed, tmp.filePath(QStringLiteral("target")));
        rig.deleteToTrash = true;
        const QString source = browsed + QLatin1Char('/') + Picture;
        const QString trashed = rig.dataHome + QStringLiteral("/Trash/files/") + Picture;
        const QString trashInfo = rig.dataHome + QStringLiteral("/Trash/info");
        const QByteArray incoming = randomBytes(64 * 1024, 17);
        FittingInjector injector;
        rig.files.setFaultInjector(&injector);
        rig.trash.setFaultInjector(&injector);
        int failedRuns = 0;
        int n = 1;
        for (;; ++n) {
            QVERIFY2(n < 500, "the delete never ran through");
            QVERIFY(prepare(rig, incoming, false));
            injector.plan(n, error);
            injector.refuseNoReplace = noReplace;
            rig.actionsPtr->DeleteClick();
            const bool reached = injector.callCount() >= n;
            const QByteArray context
                = QStringLiteral("call %1 (%2)")
                      .arg(n)
                      .arg(injector.injected() ? QString::fromLatin1(test::callName(injector.injectedCall()))
                                               : QStringLiteral("nothing injected"))
                      .toUtf8();
            const bool inTrash = QFile::exists(trashed);
            QVERIFY2(inTrash != QFile::exists(source), context);
            QVERIFY2(readFile(inTrash ? trashed : source) == incoming, context);
            QVERIFY2(entriesOrNone(trashInfo)
                    == (inTrash ? QStringList { Picture + QStringLiteral(".trashinfo") } : QStringList()),
                context + " info: " + entriesOrNone(trashInfo).join(' ').toUtf8());
            QVERIFY2(rig.counters.totals().TotalFilesDeleted == (inTrash ? 1 : 0), context);
            QVERIFY2((rig.view->label4 == QStringLiteral("Space Saved:")) == !inTrash, context);
            if (inTrash) {
                QVERIFY2(rig.messages.warnings.isEmpty(), context + rig.messages.warnings.join(' ').toUtf8());
                QVERIFY2(rig.view->selectedName() == QStringLiteral("c.jpg"), context);
            } else {
                ++failedRuns;
                QVERIFY2(rig.messages.warnings
                        == QStringList { QStringLiteral("Cannot move b.jpg to the trash: ")
                            + files::systemErrorText(error) },
                    context + " " + rig.messages.warnings.join(' ').toUtf8());
                QVERIFY2(rig.view->selectedName() == Picture, context);
            }
            if (!reached) {
                QVERIFY2(inTrash, context);
                break;
            }
        }
        rig.files.setFaultInjector(nullptr);
        rig.trash.setFaultInjector(nullptr);
        QVERIFY(failedRuns > 0);
        qInfo("trashed delete, %s: %d calls failed in turn, %d made the delete fail", QTest::currentDataTag(),
            n - 1, failedRuns);
    }

    // A move across file systems whose source another program replaces at
    // the moment of its removal, failing call after call: that program's
    // file is never removed, the picture is whole in the target or still in
    // its folder, and the filing counts once, as a copy, exactly when the
    // copy arrived; the user hears why the original stayed.
    void changedSourceFailsInTurn_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("error");
        for (Operation operation : { Operation::MoveAcross, Operation::OverwriteMove }) {
            for (int error : { EIO, ENOSPC, EACCES })
                QTest::addRow("%s, %s", operationName(operation), strerrorname_np(error))
                    << int(operation) << error;
        }
    }
    void changedSourceFailsInTurn()
    {
        QFETCH(int, operation);
        QFETCH(int, error);
        const Operation op = Operation(operation);
        const FaultLoopFolders folders(true);
        QVERIFY(folders.tmp.isValid());
        if (!folders.error.isEmpty())
            QSKIP(qPrintable(folders.error));
        const QString browsed = folders.browsed;
        const QString targetDir = folders.target;
        const bool duplicate = overwrites(op);
        const QString source = browsed + QLatin1Char('/') + Picture;
        const QString dest = targetDir + QLatin1Char('/') + Picture;
        const QByteArray incoming = randomBytes(150 * 1024, 61);
        const QByteArray other = randomBytes(40 * 1024, 67);

        FilingRig rig(browsed, targetDir, true);
        FittingInjector injector;
        bool replaced = false;
        // cp other.jpg .t && mv .t b.jpg, done by another program once the copy is complete.
        injector.whenReached = [&](files::FaultInjector::Moment moment) {
            const QString temporary = browsed + QStringLiteral("/.t");
            if (moment == files::FaultInjector::Moment::SourceRemoval && !replaced)
                replaced = writeFile(temporary, other)
                    && ::rename(
                           QFile::encodeName(temporary).constData(), QFile::encodeName(source).constData())
                        == 0;
        };
        rig.files.setFaultInjector(&injector);
        rig.trash.setFaultInjector(&injector);
        int n = 1;
        for (;; ++n) {
            QVERIFY2(n < 500, "the filing never ran through");
            QVERIFY(prepare(rig, incoming, duplicate));
            if (duplicate)
                rig.resolver->answer(DuplicateOutcome::Overwrite);
            replaced = false;
            injector.plan(n, error);
            rig.clickSlot(1);
            const bool reached = injector.callCount() >= n;
            const QStringList warnings = rig.messages.warnings;
            const QByteArray context
                = QStringLiteral("call %1 (%2)")
                      .arg(n)
                      .arg(injector.injected() ? QString::fromLatin1(test::callName(injector.injectedCall()))
                                               : QStringLiteral("nothing injected"))
                      .toUtf8()
                + " " + warnings.join(' ').toUtf8();

            const bool arrived = readFile(dest) == incoming;
            const state::LifetimeTotals totals = rig.counters.totals();
            if (replaced) {
                // The other program's file is never removed, and the copy is whole.
                QVERIFY2(readFile(source) == other, context);
                QVERIFY2(arrived, context);
                // The look at the name may fail itself: then the original
                // could not be removed, and the box gives the reason.
                const QStringList told { sourceChangedText(Picture), sourceKeptBecause(error) };
                QVERIFY2(warnings.size() == 1 && told.contains(warnings.front()), context);
                if (warnings.front() != sourceChangedText(Picture))
                    QVERIFY2(injector.injected() && injector.injectedCall() == Call::Stat, context);
                QVERIFY2(totals.TotalFilesTransferred == 1, context);
                QVERIFY2(rig.view->label7 == QStringLiteral("# Transfered: 1"), context);
                QVERIFY2(rig.view->selectedName() == Picture, context);
            } else {
                // The copy failed before the source was ever looked at again.
                QVERIFY2(injector.injected(), context);
                QVERIFY2(readFile(source) == incoming, context);
                QVERIFY2(!arrived, context);
                if (duplicate)
                    QVERIFY2(readFile(dest) == Existing, context);
                const bool askedAgain = rig.resolver->prepared.size() > 1;
                QVERIFY2(warnings.size() + (askedAgain ? 1 : 0) == 1, context);
                QVERIFY2(totals.TotalFilesTransferred == 0, context);
            }
            QVERIFY2(totals.TotalFilesDeleted == 0, context);
            // No temporary file of the copy's or of the other program's is left.
            QVERIFY2(allEntries(browsed) == Pictures,
                context + " pics: " + allEntries(browsed).join(' ').toUtf8());
            QVERIFY2(
                allEntries(targetDir) == (arrived || duplicate ? QStringList { Picture } : QStringList()),
                context + " target: " + allEntries(targetDir).join(' ').toUtf8());
            if (!reached) {
                QVERIFY2(replaced && warnings == QStringList { sourceChangedText(Picture) }, context);
                break;
            }
        }
        rig.files.setFaultInjector(nullptr);
        rig.trash.setFaultInjector(nullptr);
        qInfo("%s: %d calls failed in turn", QTest::currentDataTag(), n - 1);
    }

    // Each undo, failing call after call: every picture is whole in a
    // known place (the incoming one back in its folder or still where the
    // action put it, a replaced one under its name or in the trash), the
    // counters are the ones before the action exactly when the undo
    // happened, and a refused or failed undo says so.
    void undoFailsInTurn_data()
    {
        QTest::addColumn<int>("operation"); // -1: a delete into the trash; -2: the same, no RENAME_NOREPLACE
        QTest::addColumn<int>("error");
        const Operation undone[] = { Operation::Copy, Operation::MoveAcross, Operation::MoveWithin,
            Operation::Rename, Operation::OverwriteCopyTrash, Operation::OverwriteMoveTrash };
        for (int error : { EIO, ENOSPC, EACCES }) {
            for (Operation operation : undone)
                QTest::addRow("undo %s, %s", operationName(operation), strerrorname_np(error))
                    << int(operation) << error;
            QTest::addRow("undo trashed delete, %s", strerrorname_np(error)) << -1 << error;
            QTest::addRow("undo trashed delete, no RENAME_NOREPLACE, %s", strerrorname_np(error))
                << -2 << error;
        }
    }
    void undoFailsInTurn()
    {
        QFETCH(int, operation);
        QFETCH(int, error);
        const bool trashedDelete = operation < 0;
        const Operation op = trashedDelete ? Operation::MoveWithin : Operation(operation);
        const FaultLoopFolders folders(op == Operation::MoveAcross);
        QVERIFY(folders.tmp.isValid());
        if (!folders.error.isEmpty())
            VORNET_MISSING_FIXTURE(folders.error);
        const QString browsed = folders.browsed;
        const QString targetDir = folders.target;
        const bool duplicate = !trashedDelete && (overwrites(op) || op == Operation::Rename);
        const QString source = browsed + QLatin1Char('/') + Picture;
        const QString dest = targetDir + QLatin1Char('/') + (op == Operation::Rename ? NewName : Picture);
        const QByteArray incoming = randomBytes(120 * 1024, 29);
        FilingRig rig(browsed, targetDir, moves(op));
        rig.deleteToTrash = trashedDelete || trashes(op);
        const QString trashed = rig.dataHome + QStringLiteral("/Trash/files/") + Picture;
        FittingInjector injector;
        int failedRuns = 0;
        int n = 1;
        for (;; ++n) {
            QVERIFY2(n < 500, "the undo never ran through");
            QVERIFY(prepare(rig, incoming, duplicate));
            if (duplicate)
                rig.resolver->answer(
                    op == Operation::Rename ? DuplicateOutcome::Rename : DuplicateOutcome::Overwrite,
                    NewName);
            if (trashedDelete)
                rig.actionsPtr->DeleteClick();
            else
                rig.clickSlot(1);
            QVERIFY(rig.messages.warnings.isEmpty());
            QVERIFY(rig.view->undoEnabled);
            const QString undoText = rig.view->undoText;

            injector.plan(n, error);
            injector.refuseNoReplace = operation == -2;
            rig.files.setFaultInjector(&injector);
            rig.trash.setFaultInjector(&injector);
            rig.actionsPtr->Undo();
            rig.files.setFaultInjector(nullptr);
            rig.trash.setFaultInjector(nullptr);
            const bool reached = injector.callCount() >= n;
            const QByteArray context
                = QStringLiteral("call %1 (%2)")
                      .arg(n)
                      .arg(injector.injected() ? QString::fromLatin1(test::callName(injector.injectedCall()))
                                               : QStringLiteral("nothing injected"))
                      .toUtf8()
                + " " + rig.messages.warnings.join(' ').toUtf8();

            const bool undone = rig.view->undoText == QStringLiteral("Undo");
            QVERIFY2(undone != (rig.view->undoText == undoText), context);
            // Where each picture is now: the incoming one wherever it
            // arrived (a copy of it may stay beside it after a failed
            // removal, reported), the replaced one under its name or in the
            // trash, never in neither.
            const int incomingCopies = (readFile(source) == incoming) + (readFile(dest) == incoming)
                + (readFile(trashed) == incoming);
            QVERIFY2(incomingCopies >= 1, context);
            // Nothing but the picture under its old name: no claim left there.
            if (QFile::exists(source))
                QVERIFY2(readFile(source) == incoming, context);
            if (incomingCopies > 1)
                QVERIFY2(op == Operation::Copy || op == Operation::OverwriteCopyTrash
                        || rig.messages.warnings.size() == 1,
                    context);
            if (overwrites(op))
                QVERIFY2((readFile(dest) == Existing) + (readFile(trashed) == Existing) == 1, context);
            if (undone) {
                QVERIFY2(QFile::exists(source), context);
                QVERIFY2(rig.counters.totals().TotalFilesTransferred == 0, context);
                QVERIFY2(rig.counters.totals().TotalFilesDeleted == 0, context);
                QVERIFY2(rig.messages.warnings.size() <= 1, context);
            } else {
                ++failedRuns;
                QVERIFY2(rig.messages.warnings.size() == 1, context);
                QVERIFY2(rig.counters.totals().TotalFilesTransferred + rig.counters.totals().TotalFilesDeleted
                        == 1,
                    context);
            }
            // No temporary file is left anywhere.
            for (const QString &folder : { browsed, targetDir }) {
                for (const QString &name : allEntries(folder))
                    QVERIFY2(!name.startsWith(QLatin1Char('.')), context + " " + name.toUtf8());
            }
            if (!reached) {
                QVERIFY2(undone && rig.messages.warnings.isEmpty(), context);
                break;
            }
        }
        qInfo(
            "%s: %d calls failed in turn, %d made the undo fail", QTest::currentDataTag(), n - 1, failedRuns);
    }
};

VORNET_TEST(FaultLoopTest)
#include "tst_faultloop.moc"
