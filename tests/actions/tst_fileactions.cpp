// SPDX-License-Identifier: MIT
#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;
using Buttons = actions::MessageService::WarningButtons;

class FileActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows cover the three positions in the list. The last entry has no follower, and the
    // selection then becomes empty instead of falling back to the entry before it.
    void deleteSelectsTheFollowingFile_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("middle") << "b.jpg"
                                << "c.jpg" << QStringList { "a.jpg", "c.jpg" };
        QTest::newRow("first") << "a.jpg"
                               << "b.jpg" << QStringList { "b.jpg", "c.jpg" };
        QTest::newRow("last leaves no selection") << "c.jpg"
                                                  << "" << QStringList { "a.jpg", "b.jpg" };
    }
    void deleteSelectsTheFollowingFile()
    {
        QFETCH(QString, selected);
        QFETCH(QString, selectedAfter);
        QFETCH(QStringList, left);
        FilingRig rig;
        // What was previewed up to here is a single entry, which mid(1) drops below, so only the
        // previews caused by the delete are compared. For the last row these are two empty
        // strings: the clearing, then the empty selection.
        QVERIFY(rig.view->select(selected));
        // Read before the delete, because afterwards the path selects another file or none.
        const qint64 size = QFileInfo(rig.view->selectedFilePath()).size();
        rig.actionsPtr->DeleteClick();
        QCOMPARE(rig.entries(rig.pics), left);
        QCOMPARE(rig.view->names, left);
        QCOMPARE(rig.view->selectedName(), selectedAfter);
        // The new selection was previewed once, after the re-read cleared it.
        QCOMPARE(rig.view->previewed.mid(1), QStringList({ QString(), selectedAfter }));
        QCOMPARE(rig.view->focusCalls, 1);
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, 1);
        // Whole kilobytes, rounded down: a file of 3500 bytes would add 3, and the label has to
        // show the same figure.
        QCOMPARE(rig.counters.run().SpaceSavedK, qint32(size / 1024));
        QCOMPARE(rig.view->label4, QStringLiteral("Space saved: %1 k").arg(size / 1024));
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // Reaches the state without a selection in two ways, by deleting the last entry and by
    // browsing an empty folder. Both a delete and a filing must then be silent and leave files and
    // counters alone.
    void nothingSelectedDoesNothing()
    {
        FilingRig rig;
        QVERIFY(rig.view->select(QStringLiteral("c.jpg")));
        rig.actionsPtr->DeleteClick(); // the last entry: now nothing is selected
        QCOMPARE(rig.view->selectedIndex(), -1);
        // Taken after the first delete, which did count. The later checks compare with this state,
        // so a second delete that wrongly went through would show as a changed total.
        const QStringList before = rig.entries(rig.pics);
        const state::LifetimeTotals totals = rig.counters.totals();

        rig.actionsPtr->DeleteClick();
        rig.clickSlot(1);
        QCOMPARE(rig.entries(rig.pics), before);
        QVERIFY(rig.entries(rig.target(1)).isEmpty());
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, totals.TotalFilesDeleted);
        QCOMPARE(rig.counters.run().RunFilesTransferred, 0);
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered:"));
        QVERIFY(rig.messages.warnings.isEmpty());

        // A second rig has its own counters, so here the deletions can be compared with zero
        // instead of an earlier total.
        FilingRig empty(QStringList {});
        empty.actionsPtr->DeleteClick();
        empty.clickSlot(2);
        QVERIFY(empty.messages.warnings.isEmpty());
        QCOMPARE(empty.counters.totals().TotalFilesDeleted, 0);
    }

    void failedDeleteIsReportedAndNotCounted()
    {
        FilingRig rig;
        ReadOnlyBindMount readOnly(rig.pics, rig.tmp.path());
        if (!readOnly.isValid())
            VORNET_MISSING_FIXTURE(readOnly.error());
        rig.reset(readOnly.path());
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        rig.actionsPtr->DeleteClick();
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", EROFS) });
        QCOMPARE(rig.messages.warningButtons.front(), Buttons::Ok);
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(QFileInfo::exists(rig.pics + QStringLiteral("/b.jpg")));
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.view->label4, QStringLiteral("Space Saved:"));
    }

    // Files and then deletes a picture whose folder path is longer than 255 characters, so a path
    // cut off at that length would miss the file.
    void longPathsAreUsedWhole()
    {
        FilingRig rig(QStringList {});
        QString deep = rig.pics;
        // Each round adds a slash and 60 equal letters, from a to f, so six rounds add 366
        // characters. A single name stays well below the usual 255 byte limit for one component;
        // only the whole path exceeds it.
        for (int i = 0; i < 6; ++i)
            deep += QLatin1Char('/') + QString(60, QChar('a' + i));
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(writeFile(deep + QStringLiteral("/x.jpg"), "x"));
        QVERIFY(writeFile(deep + QStringLiteral("/y.jpg"), "y"));
        // Guards the test's own premise: with a shorter path the checks below would prove nothing.
        QVERIFY(deep.size() > 255);
        rig.reset(deep);
        QVERIFY(rig.view->select(QStringLiteral("x.jpg")));
        rig.clickSlot(1);
        QCOMPARE(rig.entries(rig.target(1)), QStringList { QStringLiteral("x.jpg") });
        // The filing was a copy, so x.jpg is still there and still selected, and the same long
        // path now serves the delete.
        rig.actionsPtr->DeleteClick();
        QCOMPARE(rig.entries(deep), QStringList { QStringLiteral("y.jpg") });
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // The rows hold a keyword instead of a path, because the temporary folder exists only once the
    // test has built its rig. Text that does not name an existing folder by absolute path gives
    // one warning, and any spelling of the browsed folder gives the other.
    void targetsThatAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("warning");
        QTest::newRow("Undefined") << "undefined"
                                   << "Directory is not valid!";
        QTest::newRow("Undefined beside a folder of that name") << "undefined-folder"
                                                                << "Directory is not valid!";
        QTest::newRow("relative text") << "relative"
                                       << "Directory is not valid!";
        QTest::newRow("missing folder") << "missing"
                                        << "Directory is not valid!";
        QTest::newRow("a file, not a folder") << "file"
                                              << "Directory is not valid!";
        QTest::newRow("same folder") << "same"
                                     << "Source and destination are the same!";
        QTest::newRow("same folder, trailing slash") << "same-slash"
                                                     << "Source and destination are the same!";
        QTest::newRow("same folder through a symlink") << "symlink"
                                                       << "Source and destination are the same!";
        QTest::newRow("same folder through ..") << "dotdot"
                                                << "Source and destination are the same!";
    }
    // Turns the keyword into a target path, assigns it to slot 3 and files once. The refusal must
    // come before anything is written, counted or deselected.
    void targetsThatAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, warning);
        FilingRig rig;
        CurrentFolderGuard folder;
        QString dir;
        if (kind == QLatin1String("undefined")) {
            dir = QStringLiteral("Undefined");
        } else if (kind == QLatin1String("undefined-folder")) {
            // Even with the process standing in the browsed folder, which holds
            // a folder named "Undefined", the text names no target.
            QVERIFY(QDir(rig.pics).mkdir(QStringLiteral("Undefined")));
            QVERIFY(folder.enter(rig.pics));
            dir = QStringLiteral("Undefined");
        } else if (kind == QLatin1String("relative")) {
            // From this current folder the text would resolve to an entry of the temporary folder
            // if relative paths were accepted, so the refusal must rest on the text being
            // relative.
            QVERIFY(folder.enter(rig.tmp.path()));
            dir = QStringLiteral("t2");
        } else if (kind == QLatin1String("missing")) {
            dir = rig.tmp.filePath(QStringLiteral("gone"));
        } else if (kind == QLatin1String("file")) {
            // The path exists, so checking for existence alone would let it through.
            dir = rig.pics + QStringLiteral("/a.jpg");
        } else if (kind == QLatin1String("same")) {
            dir = rig.pics;
        } else if (kind == QLatin1String("same-slash")) {
            dir = rig.pics + QLatin1Char('/');
        } else if (kind == QLatin1String("symlink")) {
            // The link's text differs from the browsed path though both lead to the same folder.
            // Comparing the two strings would miss it, as it would in the rows with the trailing
            // slash and with "..".
            dir = rig.tmp.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(rig.pics, dir));
        } else if (kind == QLatin1String("dotdot")) {
            dir = rig.target(1) + QStringLiteral("/../pics");
        }
        rig.targets.setTargetDir(3, dir);
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        // Listed after the setup above, since one row adds a folder to the browsed one.
        const QStringList before = rig.entries(rig.pics);
        rig.clickSlot(3);

        QCOMPARE(rig.messages.warnings, QStringList { warning });
        // The buttons follow the kind of refusal: Abort when source and destination are the same,
        // Ok when the target is not valid.
        QCOMPARE(rig.messages.warningButtons.front(),
            warning.startsWith(QLatin1String("Source")) ? Buttons::Abort : Buttons::Ok);
        QCOMPARE(rig.entries(rig.pics), before);
        // Checks that nothing was filed into the folder of that name. In the rows that do not
        // create it, the listing has to be empty as well.
        QVERIFY(rig.entries(rig.pics + QStringLiteral("/Undefined")).isEmpty());
        QCOMPARE(rig.counters.run().RunFilesTransferred, 0);
        QCOMPARE(rig.view->label6, QStringLiteral("K Transfered:"));
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
    }

    // "PICS" and "pics" are two folders on a case-sensitive file system. A comparison that ignored
    // case would refuse this filing as source and destination being the same.
    void letterCaseNamesAnotherFolder()
    {
        FilingRig rig;
        const QString upper = rig.tmp.filePath(QStringLiteral("PICS"));
        QVERIFY(QDir().mkpath(upper));
        rig.targets.setTargetDir(1, upper);
        QVERIFY(rig.view->select(QStringLiteral("a.jpg")));
        rig.clickSlot(1);
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(rig.entries(upper), QStringList { QStringLiteral("a.jpg") });
    }

    // Two clicks without selecting again: a copy keeps the picture selected, so the second slot
    // files the same one.
    void copyIntoTwoTargets()
    {
        FilingRig rig;
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        const QByteArray bytes = readFile(rig.view->selectedFilePath());
        rig.clickSlot(2);
        rig.clickSlot(4);
        QCOMPARE(readFile(rig.target(2) + QStringLiteral("/b.jpg")), bytes);
        QCOMPARE(readFile(rig.target(4) + QStringLiteral("/b.jpg")), bytes);
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered: 2"));
        // The label shows the sum over both copies, not the size of the latest one.
        QCOMPARE(rig.view->label6, QStringLiteral("K Transfered: 6 k"));
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 2);
        // Copying leaves the list and its selection alone.
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
        // A copy does not change the browsed folder, so there is no reason to read it again.
        QCOMPARE(rig.view->rereads, 0);
        QCOMPARE(rig.entries(rig.pics).size(), 3);
    }

    void moveSelectsTheFollowingFile_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("middle") << "b.jpg"
                                << "c.jpg";
        QTest::newRow("last") << "c.jpg"
                              << "";
    }
    // A move takes the picture out of the list, so the selection has to go on as after a delete:
    // to the follower, or to nothing after the last entry.
    void moveSelectsTheFollowingFile()
    {
        QFETCH(QString, selected);
        QFETCH(QString, selectedAfter);
        FilingRig rig;
        rig.targets.setMoveFiles(true);
        QVERIFY(rig.view->select(selected));
        // Read before the click, because the move removes the source.
        const QByteArray bytes = readFile(rig.view->selectedFilePath());
        rig.clickSlot(1);
        QCOMPARE(readFile(rig.target(1) + QLatin1Char('/') + selected), bytes);
        QVERIFY(!rig.entries(rig.pics).contains(selected));
        QCOMPARE(rig.view->selectedName(), selectedAfter);
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered: 1"));
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // A colon is legal in file names here and must not be taken for a separator or replaced on the
    // way to the target.
    void colonIsAnOrdinaryCharacter()
    {
        FilingRig rig(QStringList { QStringLiteral("12:30.jpg") });
        QVERIFY(rig.view->select(QStringLiteral("12:30.jpg")));
        rig.clickSlot(1);
        QCOMPARE(rig.entries(rig.target(1)), QStringList { QStringLiteral("12:30.jpg") });
    }

    // Each row gives the dialog's answer and the state expected afterwards in both folders, the
    // counters and the selection.
    void duplicateOutcomes_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("picsAfter");
        QTest::addColumn<QStringList>("targetAfter");
        QTest::addColumn<bool>("targetHoldsIncoming"); // b.jpg in the target has the incoming bytes
        QTest::addColumn<int>("transfers");
        QTest::addColumn<int>("deletions");
        QTest::addColumn<QString>("selectedAfter");
        const QStringList all { "a.jpg", "b.jpg", "c.jpg" };
        const QStringList noB { "a.jpg", "c.jpg" };
        // Delete discards the incoming picture, not the one already filed: b.jpg leaves the
        // browsed folder, the target keeps its old bytes, and one deletion but no transfer is
        // counted.
        QTest::newRow("delete") << int(DuplicateOutcome::Delete) << false << "" << noB
                                << QStringList { "b.jpg" } << false << 0 << 1 << "c.jpg";
        // Replacing the filed picture counts as one transfer and no deletion, although its old
        // content is gone.
        QTest::newRow("overwrite, copy") << int(DuplicateOutcome::Overwrite) << false << "" << all
                                         << QStringList { "b.jpg" } << true << 1 << 0 << "b.jpg";
        QTest::newRow("overwrite, move") << int(DuplicateOutcome::Overwrite) << true << "" << noB
                                         << QStringList { "b.jpg" } << true << 1 << 0 << "c.jpg";
        // Move mode is off and b.jpg leaves the browsed folder all the same. The target's b.jpg
        // keeps its old bytes, since the incoming ones are under b2.jpg.
        QTest::newRow("rename moves even in copy mode")
            << int(DuplicateOutcome::Rename) << false << "b2.jpg" << noB << QStringList { "b.jpg", "b2.jpg" }
            << false << 1 << 0 << "c.jpg";
        // Move mode is on here, so the row also shows that Cancel keeps the source.
        QTest::newRow("cancel") << int(DuplicateOutcome::Cancel) << true << "" << all
                                << QStringList { "b.jpg" } << false << 0 << 0 << "b.jpg";
    }
    void duplicateOutcomes()
    {
        QFETCH(int, outcome);
        QFETCH(bool, moveFiles);
        QFETCH(QString, newName);
        QFETCH(QStringList, picsAfter);
        QFETCH(QStringList, targetAfter);
        QFETCH(bool, targetHoldsIncoming);
        QFETCH(int, transfers);
        QFETCH(int, deletions);
        QFETCH(QString, selectedAfter);
        FilingRig rig;
        rig.targets.setMoveFiles(moveFiles);
        const QString existing = rig.target(2) + QStringLiteral("/b.jpg");
        QVERIFY(writeFile(existing, "the picture already filed"));
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        const QByteArray incoming = readFile(rig.view->selectedFilePath());
        // Queued before the click, since the dialog is asked while clickSlot is running.
        rig.resolver->answer(DuplicateOutcome(outcome), newName);

        rig.clickSlot(2);
        // The list holds exactly one path, so the dialog was prepared once and for the file
        // already in the target.
        QCOMPARE(rig.resolver->prepared, QStringList { existing });
        QCOMPARE(rig.resolver->preparedDirs, QStringList { rig.target(2) });
        // The overlay text is recorded while the dialog is up and has to be gone once the filing
        // is over, whatever the answer was.
        QCOMPARE(rig.resolver->overlaysWhileShown.front(), QStringLiteral("Duplicate Filename!"));
        QCOMPARE(rig.view->overlay, QString());
        QCOMPARE(rig.entries(rig.pics), picsAfter);
        QCOMPARE(rig.entries(rig.target(2)), targetAfter);
        // Both sides are booleans, so a row with false demands that the bytes differ and does not
        // merely skip the check.
        QCOMPARE(readFile(existing) == incoming, targetHoldsIncoming);
        if (!newName.isEmpty())
            QCOMPARE(readFile(rig.target(2) + QLatin1Char('/') + newName), incoming);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, transfers);
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, deletions);
        QCOMPARE(rig.view->selectedName(), selectedAfter);
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // The replacing rename is refused (an immutable file): the dialog comes up
    // again, and a Rename there files the picture once, without a warning.
    void overwriteThatIsRefusedShowsTheDialogAgain()
    {
        FilingRig rig;
        test::CountingFaultInjector faults;
        rig.files.setFaultInjector(&faults);
        const QString existing = rig.target(1) + QStringLiteral("/a.jpg");
        QVERIFY(writeFile(existing, "old"));
        QVERIFY(rig.view->select(QStringLiteral("a.jpg")));
        // The answers are used in order: Overwrite for the first dialog, Rename for the one that
        // comes up after the refusal.
        rig.resolver->answer(DuplicateOutcome::Overwrite);
        rig.resolver->answer(DuplicateOutcome::Rename, QStringLiteral("a-new.jpg"));
        // Only one rename fails, so the filing chosen in the second dialog meets no injected
        // error.
        faults.failNext(files::FaultInjector::Call::Rename, EPERM);

        rig.clickSlot(1);
        rig.files.setFaultInjector(nullptr);
        QCOMPARE(rig.resolver->prepared.size(), 2);
        QCOMPARE(readFile(existing), QByteArray("old"));
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(rig.entries(rig.target(1)), QStringList({ "a-new.jpg", "a.jpg" }));
        QCOMPARE(rig.entries(rig.pics), QStringList({ "b.jpg", "c.jpg" }));
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered: 1"));
    }

    void renameRefusesNamesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error"); // the reason's errno; 0: no call was made, so none is given
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("dot") << "." << 0;
        QTest::newRow("dot dot") << ".." << 0;
        QTest::newRow("sub path") << "sub/x.jpg" << 0;
        QTest::newRow("climbs out") << "../escaped.jpg" << 0;
        QTest::newRow("taken meanwhile") << "taken.jpg" << EEXIST;
    }
    // The name from the dialog has to be a plain, unused file name in the target folder. Otherwise
    // the filing ends with one warning, the source stays selected and no file appears anywhere.
    void renameRefusesNamesOutsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        FilingRig rig;
        // With this folder present, "sub/x.jpg" could really be created, so its refusal cannot be
        // due to a missing folder.
        QVERIFY(QDir(rig.target(1)).mkdir(QStringLiteral("sub")));
        QVERIFY(writeFile(rig.target(1) + QStringLiteral("/a.jpg"), "old"));
        QVERIFY(writeFile(rig.target(1) + QStringLiteral("/taken.jpg"), "someone else's"));
        QVERIFY(rig.view->select(QStringLiteral("a.jpg")));
        rig.resolver->answer(DuplicateOutcome::Rename, name);
        // A file that climbed out as "../escaped.jpg" would show up as a new entry in this
        // listing, which the target's own listing would not reveal.
        const QStringList tmpBefore = rig.entries(rig.tmp.path());

        rig.clickSlot(1);
        QCOMPARE(rig.messages.warnings,
            QStringList {
                error != 0 ? failedBecause("Rename Failed!", error) : QStringLiteral("Rename Failed!") });
        QCOMPARE(rig.entries(rig.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        QCOMPARE(rig.entries(rig.target(1)), QStringList({ "a.jpg", "sub", "taken.jpg" }));
        QVERIFY(rig.entries(rig.target(1) + QStringLiteral("/sub")).isEmpty());
        QCOMPARE(readFile(rig.target(1) + QStringLiteral("/taken.jpg")), QByteArray("someone else's"));
        QCOMPARE(rig.entries(rig.tmp.path()), tmpBefore);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
        QCOMPARE(rig.view->selectedName(), QStringLiteral("a.jpg"));
    }

    // A folder that already has the picture's name must not receive the picture as a.jpg/a.jpg.
    // The filing fails with EISDIR in both modes, and the source stays a regular file in its
    // place.
    void directoryBearingTheNameIsNeverWrittenInto()
    {
        FilingRig rig;
        QVERIFY(QDir(rig.target(1)).mkdir(QStringLiteral("a.jpg")));
        for (const bool move : { false, true }) {
            // Without this the second pass would see two warnings, as both passes use the same
            // rig.
            rig.messages.clear();
            rig.targets.setMoveFiles(move);
            QVERIFY(rig.view->select(QStringLiteral("a.jpg")));
            rig.clickSlot(1);
            QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Copy Failed!", EISDIR) });
            QVERIFY(rig.entries(rig.target(1) + QStringLiteral("/a.jpg")).isEmpty());
            QVERIFY(QFileInfo(rig.pics + QStringLiteral("/a.jpg")).isFile());
            QCOMPARE(rig.view->selectedName(), QStringLiteral("a.jpg"));
        }
        // Checked after both passes: a folder in the way is no duplicate picture, so the dialog is
        // not brought up for it.
        QVERIFY(rig.resolver->prepared.isEmpty());
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
    }

    void fullDiskFailsTheCopy_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void fullDiskFailsTheCopy()
    {
        QFETCH(bool, moveFiles);
        FilingRig rig(QStringList {});
        QVERIFY(writeFile(rig.pics + QStringLiteral("/big.jpg"), QByteArray(256 * 1024, 'p')));
        QVERIFY(writeFile(rig.pics + QStringLiteral("/next.jpg"), "n"));
        TmpfsMount small(rig.tmp.path(), 64 * 1024, QStringLiteral("small"));
        if (!small.isValid())
            VORNET_MISSING_FIXTURE(small.error());
        rig.targets.setTargetDir(1, small.path());
        rig.targets.setMoveFiles(moveFiles);
        rig.reset(rig.pics);
        QVERIFY(rig.view->select(QStringLiteral("big.jpg")));

        rig.clickSlot(1);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Copy Failed!", ENOSPC) });
        QVERIFY(rig.entries(small.path()).isEmpty());
        QCOMPARE(readFile(rig.pics + QStringLiteral("/big.jpg")), QByteArray(256 * 1024, 'p'));
        QCOMPARE(rig.view->selectedName(), QStringLiteral("big.jpg"));
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
        QCOMPARE(rig.view->label6, QStringLiteral("K Transfered:"));
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered:"));
    }

    void moveAcrossFileSystems()
    {
        FilingRig rig(QStringList {});
        TmpfsMount from(rig.tmp.path(), 4 << 20, QStringLiteral("from"));
        TmpfsMount to(rig.tmp.path(), 4 << 20, QStringLiteral("to"));
        if (!from.isValid() || !to.isValid())
            VORNET_MISSING_FIXTURE(from.error() + to.error());
        const QString source = from.path() + QStringLiteral("/p.jpg");
        const QByteArray bytes(300 * 1024, 'q');
        QVERIFY(writeFile(source, bytes));
        struct timespec times[2] = { { 1000, 0 }, { 1234567890, 123456789 } };
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0) == 0);
        rig.targets.setTargetDir(1, to.path());
        rig.targets.setMoveFiles(true);
        rig.reset(from.path());
        QVERIFY(rig.view->select(QStringLiteral("p.jpg")));

        rig.clickSlot(1);
        QVERIFY(rig.messages.warnings.isEmpty());
        QVERIFY(!QFileInfo::exists(source));
        const QString moved = to.path() + QStringLiteral("/p.jpg");
        QCOMPARE(readFile(moved), bytes);
        struct stat st
        {
        };
        QVERIFY(::stat(QFile::encodeName(moved).constData(), &st) == 0);
        QCOMPARE(qint64(st.st_mtim.tv_sec), qint64(1234567890));
        QCOMPARE(qint64(st.st_mtim.tv_nsec), qint64(123456789));
        QCOMPARE(rig.entries(to.path()), QStringList { QStringLiteral("p.jpg") });
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.view->selectedIndex(), -1);
    }

    void moveOutOfAReadOnlyFolderKeepsTheSource()
    {
        FilingRig rig;
        ReadOnlyBindMount readOnly(rig.pics, rig.tmp.path());
        if (!readOnly.isValid())
            VORNET_MISSING_FIXTURE(readOnly.error());
        rig.targets.setMoveFiles(true);
        rig.reset(readOnly.path());
        QVERIFY(rig.view->select(QStringLiteral("b.jpg")));
        const QByteArray bytes = readFile(rig.view->selectedFilePath());

        rig.clickSlot(1);
        QCOMPARE(rig.messages.warnings, QStringList { sourceKeptBecause(EROFS) });
        QCOMPARE(readFile(rig.target(1) + QStringLiteral("/b.jpg")), bytes);
        QCOMPARE(readFile(rig.pics + QStringLiteral("/b.jpg")), bytes);
        QCOMPARE(rig.view->names, QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered: 1"));
    }

    // Each row makes one kind of call fail for the whole filing. The flush rows fail after the
    // data has been written, the other two while it is being copied.
    void injectedFaultsPublishNothing_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("moveFiles");
        QTest::addColumn<bool>(
            "plainWrites"); // the kernel's copy calls refused, so write() carries the bytes
        using Call = files::FaultInjector::Call;
        QTest::newRow("flush, copy") << int(Call::Sync) << EIO << false << false;
        QTest::newRow("flush, move across") << int(Call::Sync) << EIO << true << false;
        QTest::newRow("write, copy") << int(Call::Write) << ENOSPC << false << true;
        QTest::newRow("kernel copy, copy") << int(Call::CopyRange) << EIO << false << false;
    }
    // A copy that fails at any of these steps must leave the target empty, with neither a partial
    // nor a temporary file, and the source unchanged and uncounted.
    void injectedFaultsPublishNothing()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(bool, moveFiles);
        QFETCH(bool, plainWrites);
        FilingRig rig;
        test::CountingFaultInjector faults;
        faults.failAlways(files::FaultInjector::Call(call), error);
        // EOPNOTSUPP and EXDEV mean that the kernel cannot copy this way here, which sends the
        // copy on to plain writes. Without them the injected write error might not be reached. EIO
        // from the same kernel copy is a real failure and has to end the filing, as the last row
        // shows.
        if (plainWrites) {
            faults.failAlways(files::FaultInjector::Call::Clone, EOPNOTSUPP);
            faults.failAlways(files::FaultInjector::Call::CopyRange, EXDEV);
        }
        if (moveFiles) // the same-file-system rename refused, as across two volumes
            faults.failAlways(files::FaultInjector::Call::Rename, EXDEV);
        rig.files.setFaultInjector(&faults);
        rig.targets.setMoveFiles(moveFiles);
        QVERIFY(rig.view->select(QStringLiteral("c.jpg")));
        const QByteArray bytes = readFile(rig.view->selectedFilePath());

        rig.clickSlot(3);
        rig.files.setFaultInjector(nullptr);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Copy Failed!", error) });
        // Listing the whole folder also catches leftovers under other names than c.jpg.
        QVERIFY(rig.entries(rig.target(3)).isEmpty());
        QCOMPARE(readFile(rig.pics + QStringLiteral("/c.jpg")), bytes);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// the class definition.
VORNET_TEST(FileActionsTest)
#include "tst_fileactions.moc"
