// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "state/Real48.h"
#include "state/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using vornet::state::Settings;
using vornet::state::SettingsStore;
using namespace vornet::test;

namespace {

QByteArray fromScratch(const QString &home)
{
    return "[Screen Position]\n"
           "Top=100\n"
           "Left=100\n"
           "[Options]\n"
           "Delete On Convert=0\n"
           "Show Statistics=0\n"
           "Use Targets=0\n"
           "Extended File Formats=0\n"
           "[Other]\n"
           "Current Directory="
        + home.toUtf8()
        + "\n"
          "[Targets]\n"
          "Move Files=0\n"
          "Target 1 Name=None\n"
          "Target 1 Directory=Undefined\n"
          "Target 2 Name=None\n"
          "Target 2 Directory=Undefined\n"
          "Target 3 Name=None\n"
          "Target 3 Directory=Undefined\n"
          "Target 4 Name=None\n"
          "Target 4 Directory=Undefined\n"
          "[Statistics]\n"
          "Total Files Deleted=0\n"
          "Total Space Deleted=0\n"
          "Total Files Transfered=0\n"
          "Total Space Transfered=0\n";
}

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultPathFollowsXdg_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/tmp/cfg") << "/tmp/cfg/VORN32.INI";
        QTest::newRow("trailing slash") << QByteArray("/tmp/cfg/") << "/tmp/cfg/VORN32.INI";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.config/VORN32.INI";
        QTest::newRow("relative is ignored") << QByteArray("cfg") << QDir::homePath() + "/.config/VORN32.INI";
    }
    void defaultPathFollowsXdg()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        if (xdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
        const QString path = SettingsStore::defaultFilePath();
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(path, expected);
    }

    void defaultsWithoutAFile()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("VORN32.INI")), QLatin1Char('.'));
        const SettingsStore::LoadResult loaded = store.load();
        QVERIFY(loaded.errors.isEmpty());
        const Settings &s = loaded.settings;
        QCOMPARE(s.Top, 100);
        QCOMPARE(s.Left, 100);
        QVERIFY(!s.DeleteOnConvert && !s.ShowStatistics && !s.UseTargets && !s.ExtendedFileFormats
            && !s.MoveFiles);
        QCOMPARE(s.CurrentDirectory, QDir::homePath());
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.TargetNames[i], QStringLiteral("None"));
            QCOMPARE(s.TargetDirectories[i], QStringLiteral("Undefined"));
        }
        QCOMPARE(s.Totals.TotalFilesDeleted, 0);
        QCOMPARE(double(s.Totals.TotalSpaceTransferred), 0.0);
    }

    void valueForms()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path,
            "[Screen Position]\r\nTop=0x64\r\nLeft=-5\r\n"
            "[Options]\r\nShow Statistics=yes\r\nUse Targets=1\r\nExtended File Formats=2\r\n"
            "[Other]\r\nCurrent Directory=/media/my pics\r\n"
            "[Targets]\r\nMove Files=1\r\nTarget 1 Name=Summer Holiday\r\n"
            "Target 1 Directory=/media/Summer Holiday\r\nTarget 3 Name=\r\n"
            "[Statistics]\r\nTotal Files Deleted=12\r\nTotal Space Deleted=0.5\r\n"
            "Total Files Transfered=$10\r\nTotal Space Transfered=1234567.25\r\n"));
        SettingsStore store(path, QLatin1Char('.'));
        const SettingsStore::LoadResult loaded = store.load();
        QVERIFY(loaded.errors.isEmpty());
        const Settings &s = loaded.settings;
        QCOMPARE(s.Top, 100);
        QCOMPARE(s.Left, -5);
        QVERIFY(!s.ShowStatistics);
        QVERIFY(s.UseTargets);
        QVERIFY(s.ExtendedFileFormats);
        QVERIFY(!s.DeleteOnConvert);
        QVERIFY(s.MoveFiles);
        QCOMPARE(s.CurrentDirectory, QStringLiteral("/media/my pics"));
        QCOMPARE(s.TargetNames[0], QStringLiteral("Summer Holiday"));
        QCOMPARE(s.TargetDirectories[0], QStringLiteral("/media/Summer Holiday"));
        QCOMPARE(s.TargetNames[1], QStringLiteral("None"));
        QCOMPARE(s.TargetNames[2], QString());
        QCOMPARE(s.TargetDirectories[2], QStringLiteral("Undefined"));
        QCOMPARE(s.Totals.TotalFilesDeleted, 12);
        QCOMPARE(double(s.Totals.TotalSpaceDeleted), 0.5);
        QCOMPARE(s.Totals.TotalFilesTransferred, 16);
        QCOMPARE(double(s.Totals.TotalSpaceTransferred), 1234567.25);
    }

    // Hexadecimal integers read as what they say, not as the default that a
    // value the parser gave up on would also give (Top and Left are 100 then).
    void hexadecimalIntegers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("filesTransferred");
        QTest::newRow("Top 0x, the default")
            << QByteArray("[Screen Position]\nTop=0x64\n") << 100 << 100 << 0;
        QTest::newRow("Top 0x") << QByteArray("[Screen Position]\nTop=0x1F4\n") << 500 << 100 << 0;
        QTest::newRow("Top $") << QByteArray("[Screen Position]\nTop=$1F4\n") << 500 << 100 << 0;
        QTest::newRow("Top 0X, lower-case digits")
            << QByteArray("[Screen Position]\nTop=0X1f4\n") << 500 << 100 << 0;
        QTest::newRow("Left 0x") << QByteArray("[Screen Position]\nLeft=0x1F4\n") << 100 << 500 << 0;
        QTest::newRow("Left negative $") << QByteArray("[Screen Position]\nLeft=-$1F4\n") << 100 << -500 << 0;
        QTest::newRow("a total in $")
            << QByteArray("[Statistics]\nTotal Files Transfered=$1F4\n") << 100 << 100 << 500;
    }
    void hexadecimalIntegers()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, top);
        QFETCH(int, left);
        QFETCH(int, filesTransferred);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path, line));
        const SettingsStore::LoadResult loaded = SettingsStore(path, QLatin1Char('.')).load();
        QVERIFY(loaded.errors.isEmpty());
        QCOMPARE(loaded.settings.Top, top);
        QCOMPARE(loaded.settings.Left, left);
        QCOMPARE(loaded.settings.Totals.TotalFilesTransferred, filesTransferred);
    }

    void fileFromScratch()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cfg/VORN32.INI"));
        SettingsStore store(path, QLatin1Char('.'));
        const SettingsStore::LoadResult loaded = store.load();
        QCOMPARE(store.save(loaded.settings).result, SettingsStore::SaveResult::Saved);
        QCOMPARE(readFile(path), fromScratch(QDir::homePath()));
    }

    void handWrittenFileKeepsItsLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        const QByteArray original = "; Vornet settings, edited by hand\n"
                                    "[targets]\n"
                                    "target 2 name=Family\n"
                                    "; keep me\n"
                                    "\n"
                                    "[My Own]\n"
                                    "colour=blue\n"
                                    "\n"
                                    "[SCREEN POSITION]\n"
                                    "top=20\n"
                                    "LEFT=30\n";
        QVERIFY(writeFile(path, original));
        SettingsStore store(path, QLatin1Char('.'));
        SettingsStore::LoadResult loaded = store.load();
        QCOMPARE(loaded.settings.TargetNames[1], QStringLiteral("Family"));
        QCOMPARE(loaded.settings.Top, 20);
        QCOMPARE(store.save(loaded.settings).result, SettingsStore::SaveResult::Saved);
        const QByteArray after = readFile(path);
        QVERIFY(after.startsWith("; Vornet settings, edited by hand\n[targets]\ntarget 2 name=Family\n"
                                 "; keep me\nMove Files=0\nTarget 1 Name=None\n"));
        QVERIFY(after.contains("\n\n[My Own]\ncolour=blue\n\n[SCREEN POSITION]\ntop=20\nLEFT=30\n"));
        QCOMPARE(after.count("target 2 name="), 1);
        QCOMPARE(after.count("Target 2 Name"), 0);

        // Saved again unchanged, the file stays byte for byte the same.
        SettingsStore again(path, QLatin1Char('.'));
        QCOMPARE(again.save(again.load().settings).result, SettingsStore::SaveResult::Saved);
        QCOMPARE(readFile(path), after);
    }

    void totalsRoundTrip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("written");
        QTest::newRow("half") << "0.5"
                              << "."
                              << "0.5";
        QTest::newRow("half, comma locale") << "0,5"
                                            << ","
                                            << "0,5";
        QTest::newRow("exact quarter") << "1234567.25"
                                       << "."
                                       << "1234567.25";
        QTest::newRow("one tenth is rounded") << "0.1"
                                              << "."
                                              << "0.100000000000023";
        QTest::newRow("scientific") << "9.5367431640625E-5"
                                    << "."
                                    << "9.5367431640625E-5";
        QTest::newRow("zero") << "0"
                              << "."
                              << "0";
    }
    void totalsRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, separator);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path, "[Statistics]\nTotal Space Deleted=" + stored.toUtf8() + "\n"));
        SettingsStore store(path, separator.front());
        const SettingsStore::LoadResult loaded = store.load();
        QVERIFY(loaded.errors.isEmpty());
        QCOMPARE(store.save(loaded.settings).result, SettingsStore::SaveResult::Saved);
        QVERIFY(readFile(path).contains("Total Space Deleted=" + written.toUtf8() + "\n"));
    }

    void badTotalCountsZeroAndLoadingGoesOn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path,
            "[Statistics]\nTotal Space Deleted=1.5 MB\nTotal Files Transfered=4\n"
            "Total Space Transfered=2.5\n[Targets]\nTarget 4 Name=Last\n"));
        SettingsStore store(path, QLatin1Char('.'));
        const SettingsStore::LoadResult loaded = store.load();
        QCOMPARE(loaded.errors, QStringList { QStringLiteral("'1.5 MB' is not a valid floating point value") });
        QCOMPARE(double(loaded.settings.Totals.TotalSpaceDeleted), 0.0);
        QCOMPARE(loaded.settings.Totals.TotalFilesTransferred, 4);
        QCOMPARE(double(loaded.settings.Totals.TotalSpaceTransferred), 2.5);
        QCOMPARE(loaded.settings.TargetNames[3], QStringLiteral("Last"));
    }

    void failedSaveIsReported()
    {
        QTemporaryDir dir;
        // A regular file where the folder should be stops even root.
        const QString blocker = dir.filePath(QStringLiteral("config"));
        QVERIFY(writeFile(blocker, "x"));
        const QString path = blocker + QStringLiteral("/VORN32.INI");
        SettingsStore store(path, QLatin1Char('.'));
        const SettingsStore::SaveOutcome outcome = store.save(store.load().settings);
        QCOMPARE(outcome.result, SettingsStore::SaveResult::Failed);
        QCOMPARE(outcome.message, QStringLiteral("Unable to write to ") + path);
        QCOMPARE(readFile(blocker), QByteArray("x"));
    }

    void lineBreakKeepsWhatTheFileHeld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path, "[Other]\nCurrent Directory=/pics\n"));
        SettingsStore store(path, QLatin1Char('.'));
        Settings s = store.load().settings;
        s.CurrentDirectory = QStringLiteral("/pics/odd\n[Targets]\nMove Files=1");
        s.TargetNames[0] = QStringLiteral("Kept");
        const SettingsStore::SaveOutcome outcome = store.save(s);
        QCOMPARE(outcome.result, SettingsStore::SaveResult::Saved);
        QCOMPARE(outcome.refusedKeys, QStringList { QStringLiteral("Current Directory") });
        SettingsStore reread(path, QLatin1Char('.'));
        const Settings back = reread.load().settings;
        QCOMPARE(back.CurrentDirectory, QStringLiteral("/pics"));
        QVERIFY(!back.MoveFiles);
        QCOMPARE(back.TargetNames[0], QStringLiteral("Kept"));
    }

    void savedFolderComesFromTheFileAsLoaded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path, "[Other]\nCurrent Directory=/first\n"));
        SettingsStore store(path, QLatin1Char('.'));
        store.load();
        QVERIFY(writeFile(path, "[Other]\nCurrent Directory=/changed meanwhile\n"));
        QCOMPARE(store.savedCurrentDirectory(), QStringLiteral("/first"));
    }
};

VORNET_TEST(SettingsStoreTest)
#include "tst_settingsstore.moc"
