// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "state/SettingsStore.h"
#include "state/TargetTable.h"

#include <QTest>

using namespace vornet;
using namespace vornet::state;

// Pins down the numbering of the four target slots and how a table takes its values from Settings
// and writes edits back.
class TargetTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slotOfCell()
    {
        // Arguments are column, then row, so numbering runs across before down: column 0, row 1
        // gives slot 3.
        QCOMPARE(SlotOfCell(0, 0), 1);
        QCOMPARE(SlotOfCell(1, 0), 2);
        QCOMPARE(SlotOfCell(0, 1), 3);
        QCOMPARE(SlotOfCell(1, 1), 4);
        // TargetNameCell must be the inverse of SlotOfCell for slots 1 to 4.
        for (int slot = 1; slot <= 4; ++slot)
            QCOMPARE(SlotOfCell(TargetNameCell(slot).column, TargetNameCell(slot).row), slot);
    }

    void loadAndSave()
    {
        Settings settings;
        TargetTable table;
        table.loadFrom(settings);
        for (int slot = 1; slot <= 4; ++slot) {
            QCOMPARE(table.name(slot), QStringLiteral("None"));
            QCOMPARE(table.TargetDir(slot), QStringLiteral("Undefined"));
        }
        table.setName(4, QStringLiteral("Last one"));
        table.setTargetDir(2, QStringLiteral("/media/Summer 2026"));
        table.setMoveFiles(true);
        table.saveTo(settings);
        // Slots count from 1 but the settings lists from 0, so slot 4 lands at index 3.
        QCOMPARE(settings.TargetNames[3], QStringLiteral("Last one"));
        QCOMPARE(settings.TargetDirectories[1], QStringLiteral("/media/Summer 2026"));
        QVERIFY(settings.MoveFiles);
    }
};

VORNET_TEST(TargetTableTest)
#include "tst_targettable.moc"
