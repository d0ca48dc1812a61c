// SPDX-License-Identifier: MIT
// Fail-the-Nth-call testing of a picture with a sidecar: for N = 1, 2, … the
// N-th system call of one action fails, until the action runs through. After
// every run the picture and its sidecar are each whole somewhere (never
// partial, never lost), no temporary file is left, the sidecar never left
// without its picture, a file it would have replaced is as it was (or, for
// an Overwrite into the trash, whole in the trash), only the picture is
// counted, and a sidecar that stayed behind its picture was named to the user.
#include "common/CountingFaultInjector.h"
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;

namespace {

enum class Operation {
    Copy,
    MoveWithin,
    MoveAcross, // the target on another file system: copy, then delete
    Rename, // the duplicate dialog's Rename: b.jpg.xmp becomes b2.jpg.xmp
    OverwriteMoveTrash, // the replaced picture's sidecar goes to the trash
    TrashDelete, // Del with Delete to Trash on
};

const char *operationName(Operation operation)
{
    switch (operation) {
    case Operation::Copy:
        return "copy";
    case Operation::MoveWithin:
        return "move within one file system";
    case Operation::MoveAcross:
        return "move across file systems";
    case Operation::Rename:
        return "rename";
    case Operation::OverwriteMoveTrash:
        return "overwrite into the trash, move mode";
    case Operation::TrashDelete:
        return "delete to the trash";
    }
    return "?";
}

class RecordingInjector : public CountingFaultInjector
{
public:
    int errorFor(Call call) override
    {
        const int error = CountingFaultInjector::errorFor(call);
        if (error != 0)
            mInjected = true;
        return error;
    }
    void plan(int number)
    {
        reset();
        mInjected = false;
        failCallNumber(number, EIO);
    }
    bool injected() const { return mInjected; }

private:
    bool mInjected = false;
};

bool emptyFolder(const QString &folder)
{
    QDir dir(folder);
    return dir.removeRecursively() && QDir().mkpath(folder);
}

QStringList entriesOrNone(const QString &folder)
{
    return QDir(folder).exists() ? allEntries(folder) : QStringList();
}

bool within(const QStringList &names, const QStringList &allowed)
{
    for (const QString &name : names) {
        if (!allowed.contains(name))
            return false;
    }
    return true;
}

const QByteArray Existing = "the picture that was filed first";
const QByteArray ExistingSidecar = "the sidecar of the picture filed first";

} // namespace

class SidecarFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCallFailsInTurn_data()
    {
        QTest::addColumn<int>("operation");
        for (Operation operation : { Operation::Copy, Operation::MoveWithin, Operation::MoveAcross,
                 Operation::Rename, Operation::OverwriteMoveTrash, Operation::TrashDelete })
            QTest::newRow(operationName(operation)) << int(operation);
    }
    void everyCallFailsInTurn()
    {
        QFETCH(int, operation);
        const Operation op = Operation(operation);
        const FaultLoopFolders folders(op == Operation::MoveAcross);
        QVERIFY(folders.tmp.isValid());
        if (!folders.error.isEmpty())
            VORNET_MISSING_FIXTURE(folders.error);
        const QString browsed = folders.browsed;
        const QString targetDir = folders.target;
        const bool moves = op != Operation::Copy;
        const bool duplicate = op == Operation::Rename || op == Operation::OverwriteMoveTrash;
        const bool deletes = op == Operation::TrashDelete;
        const QString finalBase = op == Operation::Rename ? QStringLiteral("b2") : QStringLiteral("b");
        const QString source = browsed + QStringLiteral("/b.jpg");
        const QString sidecarSource = source + QStringLiteral(".xmp");
        const QString dest = targetDir + QLatin1Char('/') + finalBase + QStringLiteral(".jpg");
        const QString sidecarDest = dest + QStringLiteral(".xmp");
        const QByteArray incoming = randomBytes(64 * 1024, 5);
        const QByteArray sidecar = randomBytes(100 * 1024, 6);

        FilingRig rig(browsed, targetDir, moves);
        rig.deleteToTrash = op == Operation::OverwriteMoveTrash || deletes;
        const QString trashFiles = rig.dataHome + QStringLiteral("/Trash/files");
        RecordingInjector injector;
        rig.files.setFaultInjector(&injector);
        rig.trash.setFaultInjector(&injector);
        int n = 1;
        for (;; ++n) {
            QVERIFY2(n < 500, "the action never ran through");
            QVERIFY(emptyFolder(browsed) && emptyFolder(targetDir) && emptyFolder(rig.dataHome));
            QVERIFY(writeFile(browsed + QStringLiteral("/a.jpg"), "other") && writeFile(source, incoming)
                && writeFile(sidecarSource, sidecar)
                && writeFile(browsed + QStringLiteral("/c.jpg"), "other"));
            if (duplicate)
                QVERIFY(writeFile(targetDir + QStringLiteral("/b.jpg"), Existing)
                    && writeFile(targetDir + QStringLiteral("/b.jpg.xmp"), ExistingSidecar));
            rig.counters = state::Counters(QLatin1Char('.'));
            rig.messages.clear();
            rig.reset(browsed);
            QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
            if (duplicate)
                rig.resolver->answer(
                    op == Operation::Rename ? DuplicateOutcome::Rename : DuplicateOutcome::Overwrite,
                    QStringLiteral("b2.jpg"));
            injector.plan(n);
            if (deletes)
                rig.actionsPtr->DeleteClick();
            else
                rig.clickSlot(1);
            const bool reached = injector.callCount() >= n;
            const QByteArray context = QByteArray("call ") + QByteArray::number(n)
                + (injector.injected() ? "" : " (nothing injected)")
                + "; warnings: " + rig.messages.warnings.join(QStringLiteral(" | ")).toUtf8();

            // The picture: whole where it was, or where the action put it.
            const bool pictureStayed = QFile::exists(source);
            if (pictureStayed)
                QVERIFY2(readFile(source) == incoming, context);
            const QString pictureTrashed = trashFiles + QStringLiteral("/b.jpg");
            const bool pictureGone
                = deletes ? readFile(pictureTrashed) == incoming : readFile(dest) == incoming;
            QVERIFY2(pictureStayed || pictureGone, context + " the picture is lost");
            const bool done = deletes ? !pictureStayed : pictureGone;
            // Nothing partial under a final name: the file itself, or the one that was there.
            if (QFile::exists(dest) && !pictureGone)
                QVERIFY2(op == Operation::OverwriteMoveTrash && readFile(dest) == Existing, context);

            // The sidecar: whole where it was, or where it followed to.
            const bool sidecarStayed = QFile::exists(sidecarSource);
            if (sidecarStayed)
                QVERIFY2(readFile(sidecarSource) == sidecar, context);
            const QByteArray followedBytes
                = readFile(deletes ? trashFiles + QStringLiteral("/b.jpg.xmp") : sidecarDest);
            const bool followed = followedBytes == sidecar;
            if (QFile::exists(sidecarDest) && readFile(sidecarDest) != sidecar)
                QVERIFY2(
                    op == Operation::OverwriteMoveTrash && readFile(sidecarDest) == ExistingSidecar, context);
            QVERIFY2(sidecarStayed || followed, context + " the sidecar is lost");
            // Never before its picture, never without it.
            if (!done)
                QVERIFY2(sidecarStayed && !followed, context + " the sidecar went without its picture");
            // Where it did not follow, the user heard which file stayed.
            if (done && !followed)
                QVERIFY2(rig.messages.warnings.join('\n').contains(QStringLiteral("b.jpg.xmp")), context);
            if (done && followed && moves && !deletes && !sidecarStayed)
                QVERIFY2(!rig.messages.warnings.join('\n').contains(QStringLiteral("b.jpg.xmp")), context);

            // What the target held before: the picture renamed past stays;
            // the replaced picture's sidecar is under its name or in the
            // trash, whole, and in one of the two only.
            if (op == Operation::Rename)
                QVERIFY2(readFile(targetDir + QStringLiteral("/b.jpg")) == Existing
                        && readFile(targetDir + QStringLiteral("/b.jpg.xmp")) == ExistingSidecar,
                    context);
            if (op == Operation::OverwriteMoveTrash) {
                const bool oldUnderName = readFile(sidecarDest) == ExistingSidecar;
                const bool oldInTrash
                    = readFile(trashFiles + QStringLiteral("/b.jpg.xmp")) == ExistingSidecar;
                QVERIFY2(oldUnderName != oldInTrash, context + " the replaced picture's sidecar");
                if (!done)
                    QVERIFY2(oldUnderName, context);
                if (followed)
                    QVERIFY2(oldInTrash, context);
            }

            // Nothing but the files themselves: no temporary file anywhere.
            QVERIFY2(within(allEntries(browsed), { "a.jpg", "b.jpg", "b.jpg.xmp", "c.jpg" }),
                context + " pics: " + allEntries(browsed).join(' ').toUtf8());
            QVERIFY2(within(allEntries(targetDir), { "b.jpg", "b.jpg.xmp", "b2.jpg", "b2.jpg.xmp" }),
                context + " target: " + allEntries(targetDir).join(' ').toUtf8());
            QVERIFY2(within(entriesOrNone(trashFiles), { "b.jpg", "b.jpg.xmp" }),
                context + " trash: " + entriesOrNone(trashFiles).join(' ').toUtf8());

            // Only the picture counts.
            const state::LifetimeTotals totals = rig.counters.totals();
            QVERIFY2(totals.TotalFilesTransferred + totals.TotalFilesDeleted <= 1, context);
            if (!done)
                QVERIFY2(totals.TotalFilesTransferred + totals.TotalFilesDeleted == 0, context);

            if (!reached) {
                QVERIFY2(done && followed && sidecarStayed == !moves, context);
                QVERIFY2(rig.messages.warnings.isEmpty(), context);
                break;
            }
        }
        rig.files.setFaultInjector(nullptr);
        rig.trash.setFaultInjector(nullptr);
        qInfo("%s: %d calls failed in turn", operationName(op), n - 1);
    }
};

VORNET_TEST(SidecarFaultsTest)
#include "tst_sidecarfaults.moc"
