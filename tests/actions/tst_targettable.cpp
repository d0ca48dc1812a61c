// SPDX-License-Identifier: MIT
#include "actions/PathText.h"
#include "actions/TargetTable.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "platform/FileServices.h"
#include "state/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet;
using namespace vornet::actions;

// Checks the four-slot target table: the mapping between grid cells and slot numbers, the clean-up
// of typed folder texts, and the round trip through Settings. Slots count from 1 and fill the grid
// row by row, two to a row. A table loaded from default settings holds None and Undefined in its
// slots, and changes reach the settings only through saveTo. The path helpers are tested here as
// well.
class TargetTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slotOfCell()
    {
        // The column comes first, then the row, and the slot is row * 2 + column + 1: column 0 in
        // row 1 gives 3.
        QCOMPARE(SlotOfCell(0, 0), 1);
        QCOMPARE(SlotOfCell(1, 0), 2);
        QCOMPARE(SlotOfCell(0, 1), 3);
        QCOMPARE(SlotOfCell(1, 1), 4);
        // Goes the other way round, so the cell given for a slot must lead back to that same slot.
        for (int slot = 1; slot <= 4; ++slot)
            QCOMPARE(SlotOfCell(TargetNameCell(slot).column, TargetNameCell(slot).row), slot);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("text"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing") << "@/summer"
                                  << "@/summer";
        QTest::newRow("one trailing slash dropped") << "@/summer/"
                                                    << "@/summer";
        QTest::newRow("root keeps its slash") << "/"
                                              << "/";
        QTest::newRow("missing") << "@/winter"
                                 << "Undefined";
        // Existing is not enough: the path has to name a folder.
        QTest::newRow("a file") << "@/file.jpg"
                                << "Undefined";
        QTest::newRow("empty") << ""
                               << "Undefined";
        QTest::newRow("relative") << "summer"
                                  << "Undefined";
        QTest::newRow("Undefined itself") << "Undefined"
                                          << "Undefined";
        QTest::newRow("spaces inside") << "@/my pics"
                                       << "@/my pics";
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("summer")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("my pics")));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("file.jpg")), "x"));
        // A relative text names nothing even where the process stands beside it.
        const QString savedCwd = QDir::currentPath();
        // The current folder belongs to the whole process, so the old one is kept to be put back.
        QVERIFY(QDir::setCurrent(dir.path()));
        platform::FileServices files;
        const QString result = NormalizeTargetDir(text.replace(QLatin1Char('@'), dir.path()), files);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the process in a folder that is about to be removed.
        QDir::setCurrent(savedCwd);
        QCOMPARE(result, expected.replace(QLatin1Char('@'), dir.path()));
    }

    void loadAndSave()
    {
        state::Settings settings;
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
        // Settings arrays count from 0, so slot 4 is stored at index 3 and slot 2 at index 1.
        QCOMPARE(settings.TargetNames[3], QStringLiteral("Last one"));
        QCOMPARE(settings.TargetDirectories[1], QStringLiteral("/media/Summer 2026"));
        QVERIFY(settings.MoveFiles);
    }

    void pathText()
    {
        QCOMPARE(fileNamePart(QStringLiteral("/pics/12:30.jpg")), QStringLiteral("12:30.jpg"));
        // The root already ends in a slash, so none is added; /pics in the next check needs one.
        QCOMPARE(joinPath(QStringLiteral("/"), QStringLiteral("a.jpg")), QStringLiteral("/a.jpg"));
        QCOMPARE(joinPath(QStringLiteral("/pics"), QStringLiteral("a.jpg")), QStringLiteral("/pics/a.jpg"));
    }
};

VORNET_TEST(TargetTableTest)
#include "tst_targettable.moc"
