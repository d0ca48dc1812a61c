// SPDX-License-Identifier: MIT
// A delete of the selected picture that fails: it is reported and not
// counted, and the list is read again all the same, so that it shows what is
// on disk. A picture that is still there stays selected wherever the re-read
// put it; one that another program removed is followed as after a delete.
#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/FilingRig.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;
using Buttons = actions::MessageService::WarningButtons;
using Call = files::FaultInjector::Call;

namespace {

// How the delete of the selected picture comes about.
enum class Path {
    Delete, // the Delete button, Del or Escape
    DuplicateDelete, // the duplicate dialog's Delete
    MoveAcross, // filing by move to another file system: the copy, then the delete of the source
};

const struct
{
    Path path;
    const char *name;
} Paths[] = { { Path::Delete, "Delete" }, { Path::DuplicateDelete, "duplicate dialog's Delete" },
    { Path::MoveAcross, "move across file systems" } };

// Lets every call through, but removes a file the way another program would
// just before the file services delete anything.
class RemovesBeforeUnlink : public files::FaultInjector
{
public:
    explicit RemovesBeforeUnlink(QString path)
        : mPath(std::move(path))
    { }

    int errorFor(Call call) override
    {
        if (call == Call::Rename)
            return EXDEV; // as across two file systems
        // The probe that tells two folders apart is unlinked before the
        // filing; the source's unlink comes once the copy is linked in.
        if (call == Call::Link)
            linked = true;
        if (call == Call::Unlink && linked && QFileInfo::exists(mPath))
            removed = removed || QFile::remove(mPath);
        return 0;
    }

    bool linked = false;
    bool removed = false;

private:
    QString mPath;
};

// Runs the delete of the selected picture along that path; target 1 is the
// filing target.
void deleteAlong(FilingRig &rig, Path path)
{
    switch (path) {
    case Path::Delete:
        rig.actionsPtr->DeleteClick();
        break;
    case Path::DuplicateDelete:
        rig.resolver->answer(DuplicateOutcome::Delete);
        rig.clickSlot(1);
        break;
    case Path::MoveAcross:
        rig.targets.setMoveFiles(true);
        rig.clickSlot(1);
        break;
    }
}

// The duplicate dialog comes up only when target 1 holds the name.
bool prepareTarget(FilingRig &rig, Path path, const QString &name)
{
    return path != Path::DuplicateDelete
        || writeFile(rig.target(1) + QLatin1Char('/') + name, "filed before");
}

} // namespace

class FailedDeleteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void vanishedPictureLeavesTheList_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("appearing"); // another file that appears meanwhile
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("selectedAfter");
        for (const auto &p : Paths) {
            // A move's source that vanished has a test of its own.
            if (p.path == Path::MoveAcross)
                continue;
            QTest::addRow("%s, middle", p.name) << int(p.path) << "b.jpg"
                                                << "" << QStringList { "a.jpg", "c.jpg" } << "c.jpg";
            QTest::addRow("%s, first", p.name) << int(p.path) << "a.jpg"
                                               << "" << QStringList { "b.jpg", "c.jpg" } << "b.jpg";
            QTest::addRow("%s, last leaves no selection", p.name)
                << int(p.path) << "c.jpg"
                << "" << QStringList { "a.jpg", "b.jpg" } << "";
            QTest::addRow("%s, another file appeared before it", p.name)
                << int(p.path) << "b.jpg"
                << "aa.jpg" << QStringList { "a.jpg", "aa.jpg", "c.jpg" } << "aa.jpg";
        }
    }
    void vanishedPictureLeavesTheList()
    {
        QFETCH(int, path);
        QFETCH(QString, selected);
        QFETCH(QString, appearing);
        QFETCH(QStringList, listed);
        QFETCH(QString, selectedAfter);
        FilingRig rig;
        QVERIFY(prepareTarget(rig, Path(path), selected));
        QVERIFY(rig.view->select(selected));
        QVERIFY(QFile::remove(rig.pics + QLatin1Char('/') + selected));
        if (!appearing.isEmpty())
            QVERIFY(writeFile(rig.pics + QLatin1Char('/') + appearing, "new"));
        const int rereadsBefore = rig.view->rereads;

        deleteAlong(rig, Path(path));
        if (Path(path) == Path::Delete) {
            QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", ENOENT) });
            QCOMPARE(rig.messages.warningButtons, QList<Buttons> { Buttons::Ok });
        } else {
            // The click on the target finds the picture gone before any
            // dialog: the list is read again, and it has left it.
            QCOMPARE(rig.resolver->prepared, QStringList());
            QCOMPARE(rig.messages.warnings, QStringList());
        }
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.counters.run().SpaceSavedK, 0);
        QCOMPARE(rig.view->label4, QStringLiteral("Space Saved:"));
        QCOMPARE(rig.view->rereads, rereadsBefore + 1);
        QCOMPARE(rig.view->names, listed);
        QCOMPARE(rig.view->selectedName(), selectedAfter);
        QCOMPARE(rig.view->focusCalls, 1);
        QCOMPARE(rig.view->previewed.last(), selectedAfter);
    }

    void vanishedSourceOfAMoveLeavesTheList()
    {
        FilingRig rig;
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        const QByteArray bytes = readFile(rig.view->selectedFilePath());
        RemovesBeforeUnlink otherProgram(rig.view->selectedFilePath());
        rig.files.setFaultInjector(&otherProgram);

        deleteAlong(rig, Path::MoveAcross);
        rig.files.setFaultInjector(nullptr);
        QVERIFY(otherProgram.removed);
        // The copy is complete, so it counts; the delete of the source failed.
        QCOMPARE(readFile(rig.target(1) + QStringLiteral("/b.jpg")), bytes);
        QCOMPARE(rig.messages.warnings, QStringList { sourceKeptBecause(ENOENT) });
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered: 1"));
        QCOMPARE(rig.view->rereads, 1);
        QCOMPARE(rig.view->names, QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.view->selectedName(), QStringLiteral("c.jpg"));
        QCOMPARE(rig.view->previewed.last(), QStringLiteral("c.jpg"));
    }

    void refusedDeleteKeepsThePictureSelected_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("appearing"); // another file that appears meanwhile
        QTest::addColumn<QString>("vanishing"); // another file that goes meanwhile
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("indexAfter");
        for (const auto &p : Paths) {
            QTest::addRow("%s", p.name) << int(p.path) << ""
                                        << "" << QStringList { "a.jpg", "b.jpg", "c.jpg" } << 1;
            QTest::addRow("%s, a file appeared before it", p.name)
                << int(p.path) << "aa.jpg"
                << "" << QStringList { "a.jpg", "aa.jpg", "b.jpg", "c.jpg" } << 2;
            QTest::addRow("%s, the file before it vanished", p.name)
                << int(p.path) << ""
                << "a.jpg" << QStringList { "b.jpg", "c.jpg" } << 0;
        }
    }
    void refusedDeleteKeepsThePictureSelected()
    {
        QFETCH(int, path);
        QFETCH(QString, appearing);
        QFETCH(QString, vanishing);
        QFETCH(QStringList, listed);
        QFETCH(int, indexAfter);
        FilingRig rig;
        QVERIFY(prepareTarget(rig, Path(path), QStringLiteral("b.jpg")));
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        const QByteArray bytes = readFile(rig.view->selectedFilePath());
        if (!appearing.isEmpty())
            QVERIFY(writeFile(rig.pics + QLatin1Char('/') + appearing, "new"));
        if (!vanishing.isEmpty())
            QVERIFY(QFile::remove(rig.pics + QLatin1Char('/') + vanishing));
        test::CountingFaultInjector faults;
        faults.failAlways(Call::Unlink, EACCES);
        if (Path(path) == Path::MoveAcross)
            faults.failAlways(Call::Rename, EXDEV);
        rig.files.setFaultInjector(&faults);
        const int rereadsBefore = rig.view->rereads;

        deleteAlong(rig, Path(path));
        rig.files.setFaultInjector(nullptr);
        // A move's copy arrived: only the removal of the original failed.
        QCOMPARE(rig.messages.warnings,
            QStringList { Path(path) == Path::MoveAcross ? sourceKeptBecause(EACCES)
                                                         : failedBecause("Delete Failed!", EACCES) });
        QCOMPARE(rig.messages.warningButtons, QList<Buttons> { Buttons::Ok });
        QCOMPARE(readFile(rig.pics + QStringLiteral("/b.jpg")), bytes);
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.view->label4, QStringLiteral("Space Saved:"));
        // Only a move's copy, complete in the target, counts.
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, Path(path) == Path::MoveAcross ? 1 : 0);
        QCOMPARE(rig.view->rereads, rereadsBefore + 1);
        QCOMPARE(rig.view->names, listed);
        QCOMPARE(rig.view->selectedIndex(), indexAfter);
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.view->focusCalls, 1);
        QCOMPARE(rig.view->previewed.last(), QStringLiteral("b.jpg"));
    }
};

VORNET_TEST(FailedDeleteTest)
#include "tst_faileddelete.moc"
