// SPDX-License-Identifier: MIT
// A failed copy, delete or rename says why: the same warning box with the same
// button, its first line as always, the system's reason on the second. A
// move whose copy arrived but whose original stayed says that, not that the
// filing failed.
#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <memory>
#include <utility>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;
using Buttons = actions::MessageService::WarningButtons;
using Call = files::FaultInjector::Call;

namespace {

enum class Operation {
    Copy, // filing in copy mode
    Move, // filing in move mode
    Delete, // the Delete button
    Rename, // the target holds the name; the duplicate dialog says Rename
};

// Calls that fail, each with its errno, every time they are made.
using Faults = QList<std::pair<int, int>>;

Faults faults(std::initializer_list<std::pair<Call, int>> list)
{
    Faults out;
    for (const auto &[call, error] : list)
        out << std::pair<int, int>(int(call), error);
    return out;
}

// The kernel's copy calls refused as a file system without them does, so
// that the failure planned for the bytes is met.
const std::pair<Call, int> NoReflink { Call::Clone, EOPNOTSUPP };
// The copy's bytes go through write(): no reflink, no copy_file_range.
const std::pair<Call, int> NoKernelCopy { Call::CopyRange, EXDEV };
// Within one file system a move is a rename; refused like this it is a copy
// and a delete, as across two.
const std::pair<Call, int> AcrossVolumes { Call::Rename, EXDEV };

const QString Picture = QStringLiteral("big.jpg");
const QByteArray PictureBytes(256 * 1024, 'p');
const QByteArray FiledFirst("filed first");

} // namespace

class FailureReasonsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureSaysWhy_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<Faults>("planned");
        QTest::addColumn<bool>("fullVolume"); // the target is a tmpfs too small for the picture
        QTest::addColumn<QString>("newName"); // typed into the duplicate dialog
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<int>("error"); // its text is the second line; 0: there is none
        QTest::addColumn<bool>("filed"); // the copy arrived, the original stayed

        const QString name = QStringLiteral("big2.jpg");
        const int copy = int(Operation::Copy);
        const int move = int(Operation::Move);
        const int del = int(Operation::Delete);
        const int rename = int(Operation::Rename);
        QTest::newRow("copy, no space") << copy << faults({ NoReflink, { Call::CopyRange, ENOSPC } }) << false
                                        << name << "Copy Failed!" << ENOSPC << false;
        QTest::newRow("copy, full volume")
            << copy << Faults() << true << name << "Copy Failed!" << ENOSPC << false;
        QTest::newRow("copy, read-only volume") << copy << faults({ { Call::OpenTmpFile, EROFS } }) << false
                                                << name << "Copy Failed!" << EROFS << false;
        QTest::newRow("copy, name too long") << copy << faults({ { Call::Open, ENAMETOOLONG } }) << false
                                             << name << "Copy Failed!" << ENAMETOOLONG << false;
        QTest::newRow("copy, I/O error")
            << copy << faults({ { Call::Sync, EIO } }) << false << name << "Copy Failed!" << EIO << false;
        QTest::newRow("move, no space")
            << move << faults({ AcrossVolumes, NoReflink, { Call::CopyRange, ENOSPC } }) << false << name
            << "Copy Failed!" << ENOSPC << false;
        QTest::newRow("move, full volume")
            << move << Faults() << true << name << "Copy Failed!" << ENOSPC << false;
        QTest::newRow("move, I/O error")
            << move << faults({ AcrossVolumes, NoReflink, NoKernelCopy, { Call::Write, EIO } }) << false
            << name << "Copy Failed!" << EIO << false;
        QTest::newRow("delete refused") << del << faults({ { Call::Unlink, EACCES } }) << false << name
                                        << "Delete Failed!" << EACCES << false;
        QTest::newRow("delete, read-only volume") << del << faults({ { Call::Unlink, EROFS } }) << false
                                                  << name << "Delete Failed!" << EROFS << false;
        QTest::newRow("delete, I/O error")
            << del << faults({ { Call::Unlink, EIO } }) << false << name << "Delete Failed!" << EIO << false;
        QTest::newRow("rename, no space")
            << rename << faults({ AcrossVolumes, NoReflink, { Call::CopyRange, ENOSPC } }) << false << name
            << "Rename Failed!" << ENOSPC << false;
        QTest::newRow("rename, read-only volume")
            << rename << faults({ { Call::Rename, EROFS }, { Call::OpenTmpFile, EROFS } }) << false << name
            << "Rename Failed!" << EROFS << false;
        QTest::newRow("rename, name taken")
            << rename << Faults() << false << Picture << "Rename Failed!" << EEXIST << false;
        // No call was made, so there is no reason to give.
        QTest::newRow("rename, name outside the folder") << rename << Faults() << false << "sub/big2.jpg"
                                                         << "Rename Failed!" << 0 << false;
        QTest::newRow("move, original stays") << move << faults({ AcrossVolumes, { Call::Unlink, EPERM } })
                                              << false << name << "" << EPERM << true;
        QTest::newRow("rename, original stays")
            << rename << faults({ AcrossVolumes, { Call::Unlink, EACCES } }) << false << name << "" << EACCES
            << true;
    }
    void failureSaysWhy()
    {
        QFETCH(int, operation);
        QFETCH(Faults, planned);
        QFETCH(bool, fullVolume);
        QFETCH(QString, newName);
        QFETCH(QString, firstLine);
        QFETCH(int, error);
        QFETCH(bool, filed);
        const Operation op = Operation(operation);

        FilingRig rig;
        QVERIFY(writeFile(rig.pics + QLatin1Char('/') + Picture, PictureBytes));
        std::unique_ptr<TmpfsMount> small;
        if (fullVolume) {
            small = std::make_unique<TmpfsMount>(rig.tmp.path(), 64 * 1024, QStringLiteral("small"));
            if (!small->isValid())
                VORNET_MISSING_FIXTURE(small->error());
            rig.targets.setTargetDir(1, small->path());
        }
        const QString target = rig.target(1);
        if (op == Operation::Rename) {
            QVERIFY(writeFile(target + QLatin1Char('/') + Picture, FiledFirst));
            rig.resolver->answer(DuplicateOutcome::Rename, newName);
        }
        rig.targets.setMoveFiles(op == Operation::Move);
        const QStringList targetBefore = rig.entries(target);
        QVERIFY(rig.select(Picture));

        test::CountingFaultInjector injector;
        for (const auto &[call, callError] : planned)
            injector.failAlways(Call(call), callError);
        rig.files.setFaultInjector(&injector);
        if (op == Operation::Delete)
            rig.actionsPtr->DeleteClick();
        else
            rig.clickSlot(1);
        rig.files.setFaultInjector(nullptr);

        const QString expected = filed ? sourceKeptBecause(error)
            : error != 0               ? failedBecause(qPrintable(firstLine), error)
                                       : firstLine;
        QCOMPARE(rig.messages.warnings, QStringList { expected });
        QCOMPARE(rig.messages.warningButtons, QList<Buttons> { Buttons::Ok });

        // The picture is where it was, and where it was filed only when the
        // copy arrived; only that counts.
        QCOMPARE(readFile(rig.pics + QLatin1Char('/') + Picture), PictureBytes);
        QCOMPARE(rig.view->selectedName(), Picture);
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, filed ? 1 : 0);
        if (filed) {
            const QString arrived = op == Operation::Rename ? newName : Picture;
            QCOMPARE(readFile(target + QLatin1Char('/') + arrived), PictureBytes);
        } else {
            QCOMPARE(rig.entries(target), targetBefore);
        }
        if (op == Operation::Rename)
            QCOMPARE(readFile(target + QLatin1Char('/') + Picture), FiledFirst);
    }
};

VORNET_TEST(FailureReasonsTest)
#include "tst_failurereasons.moc"
