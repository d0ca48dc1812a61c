// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/GuardedChild.h"
#include "common/TestRegistry.h"
#include "state/Counters.h"
#include "state/Real48.h"
#include "state/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using vornet::state::Counters;
using vornet::state::Settings;
using vornet::state::SettingsFileProblem;
using vornet::state::SettingsStore;
using namespace vornet::test;

namespace {

// Builds the exact text a first save is expected to produce, with home as the current directory.
// Tests compare it byte for byte, so the order of sections and keys, the key spellings and the
// final newline are all part of the expectation. Delete To Trash is absent because a default save
// leaves it out.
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

// The exit code a guarded child gives for a load and a save of path: the
// load's problem times 10 plus the save's result.
int loadAndSave(const QString &path)
{
    // The second argument is the decimal separator for the space totals; a dot keeps the result
    // independent of the machine's locale.
    SettingsStore store(path, QLatin1Char('.'));
    const SettingsStore::LoadResult loaded = store.load();
    // The result takes the last digit and the problem the digits above it, so a pair can be read
    // back from one number only while the result stays below 10. The settings that were just
    // loaded are saved unchanged, so a failure comes from the path and not from the values.
    return int(loaded.problem) * 10 + int(store.save(loaded.settings).result);
}

// Packs an expected pair with the same formula as loadAndSave, so the two must change together.
// The tests compare against this instead of literal numbers, which keeps them valid if the enums
// are renumbered.
constexpr int codeOf(SettingsFileProblem problem, SettingsStore::SaveResult result)
{
    return int(problem) * 10 + int(result);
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
        // A null byte array stands for a variable that is not set at all. Both this row and the
        // relative path below must fall back to .config under the home folder.
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.config/VORN32.INI";
        QTest::newRow("relative is ignored") << QByteArray("cfg") << QDir::homePath() + "/.config/VORN32.INI";
    }
    void defaultPathFollowsXdg()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // Asked separately because qgetenv gives an empty array both for an unset variable and for
        // one set to nothing, and the two must be restored differently.
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        if (xdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
        // The path is taken while the variable is changed but compared only after it is restored.
        // Comparing here would return early on a failure and leave the changed value for the tests
        // that follow.
        const QString path = SettingsStore::defaultFilePath();
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(path, expected);
    }

    void defaultsWithoutAFile()
    {
        // The folder is new and empty, so load finds no file. That counts as a normal first start:
        // no errors are reported and each setting checked below has its default.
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
        // The array index starts at 0 while the key names count from 1, so TargetNames[0] belongs
        // to Target 1 Name.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.TargetNames[i], QStringLiteral("None"));
            QCOMPARE(s.TargetDirectories[i], QStringLiteral("Undefined"));
        }
        QCOMPARE(s.Totals.TotalFilesDeleted, 0);
        QCOMPARE(double(s.Totals.TotalSpaceTransferred), 0.0);
    }

    // Reads one file that mixes the accepted spellings of numbers, switches and text, with CRLF
    // line ends. The text comparisons would fail if a carriage return stayed on the end of a
    // value.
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
        // 0x64 is 6 * 16 + 4 = 100, which is also the default for Top; hexadecimalIntegers has the
        // values that tell the two apart.
        QCOMPARE(s.Top, 100);
        QCOMPARE(s.Left, -5);
        // A switch is read as a number: the word yes leaves it off, while both 1 and 2 turn it on.
        // Delete On Convert is not in the file and stays off.
        QVERIFY(!s.ShowStatistics);
        QVERIFY(s.UseTargets);
        QVERIFY(s.ExtendedFileFormats);
        QVERIFY(!s.DeleteOnConvert);
        QVERIFY(s.MoveFiles);
        QCOMPARE(s.CurrentDirectory, QStringLiteral("/media/my pics"));
        QCOMPARE(s.TargetNames[0], QStringLiteral("Summer Holiday"));
        QCOMPARE(s.TargetDirectories[0], QStringLiteral("/media/Summer Holiday"));
        QCOMPARE(s.TargetNames[1], QStringLiteral("None"));
        // A key that is present with nothing after the equals sign gives an empty name. Only a
        // missing key gives the default, as Target 2 Name shows with None.
        QCOMPARE(s.TargetNames[2], QString());
        QCOMPARE(s.TargetDirectories[2], QStringLiteral("Undefined"));
        QCOMPARE(s.Totals.TotalFilesDeleted, 12);
        QCOMPARE(double(s.Totals.TotalSpaceDeleted), 0.5);
        // The dollar sign marks hexadecimal as well, so $10 is 16 and not 10.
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
        // This row expects 100 for Top, the same as the default, so it passes even when the value
        // is not parsed. The rows after it use 1F4, which is 256 + 15 * 16 + 4 = 500, and so prove
        // the parsing.
        QTest::newRow("Top 0x, the default")
            << QByteArray("[Screen Position]\nTop=0x64\n") << 100 << 100 << 0;
        QTest::newRow("Top 0x") << QByteArray("[Screen Position]\nTop=0x1F4\n") << 500 << 100 << 0;
        QTest::newRow("Top $") << QByteArray("[Screen Position]\nTop=$1F4\n") << 500 << 100 << 0;
        QTest::newRow("Top 0X, lower-case digits")
            << QByteArray("[Screen Position]\nTop=0X1f4\n") << 500 << 100 << 0;
        QTest::newRow("Left 0x") << QByteArray("[Screen Position]\nLeft=0x1F4\n") << 100 << 500 << 0;
        // The minus sign stands before the dollar sign, and the result is the negated value, -500.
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
        // Each row sets a single key, so the two other numbers must come back as their defaults.
        // That also shows that the value did not land in a neighbouring setting.
        const SettingsStore::LoadResult loaded = SettingsStore(path, QLatin1Char('.')).load();
        QVERIFY(loaded.errors.isEmpty());
        QCOMPARE(loaded.settings.Top, top);
        QCOMPARE(loaded.settings.Left, left);
        QCOMPARE(loaded.settings.Totals.TotalFilesTransferred, filesTransferred);
    }

    void fileFromScratch()
    {
        QTemporaryDir dir;
        // The cfg folder does not exist yet, so the save has to create it before it can write the
        // file.
        const QString path = dir.filePath(QStringLiteral("cfg/VORN32.INI"));
        SettingsStore store(path, QLatin1Char('.'));
        const SettingsStore::LoadResult loaded = store.load();
        QCOMPARE(store.save(loaded.settings).result, SettingsStore::SaveResult::Saved);
        QCOMPARE(readFile(path), fromScratch(QDir::homePath()));
    }

    // Guards the promise to people who edit the file themselves: comments, blank lines, unknown
    // sections, the order of sections and the case of names survive a save, and only missing keys
    // are added.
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
        // Section and key names match without regard to case: the lines say [targets] and target 2
        // name, and the value still arrives in the second target.
        QCOMPARE(loaded.settings.TargetNames[1], QStringLiteral("Family"));
        QCOMPARE(loaded.settings.Top, 20);
        QCOMPARE(store.save(loaded.settings).result, SettingsStore::SaveResult::Saved);
        const QByteArray after = readFile(path);
        // Missing keys go after the last line of their section that is not blank, here the
        // comment, and before the blank line that separates it from [My Own]. Target 2 Name is not
        // added again because the lower-case line already holds it.
        QVERIFY(after.startsWith("; Vornet settings, edited by hand\n[targets]\ntarget 2 name=Family\n"
                                 "; keep me\nMove Files=0\nTarget 1 Name=None\n"));
        QVERIFY(after.contains("\n\n[My Own]\ncolour=blue\n\n[SCREEN POSITION]\ntop=20\nLEFT=30\n"));
        QCOMPARE(after.count("target 2 name="), 1);
        // The count respects case, so together with the line above it proves that the key exists
        // once, under the user's spelling, with no second copy in the store's own spelling.
        QCOMPARE(after.count("Target 2 Name"), 0);

        // Saved again unchanged, the file stays byte for byte the same.
        SettingsStore again(path, QLatin1Char('.'));
        // The first save has added whatever was missing, so a second one has nothing to add. If
        // keys or blank lines were inserted on each save, the file would grow with every run and
        // this comparison would fail.
        QCOMPARE(again.save(again.load().settings).result, SettingsStore::SaveResult::Saved);
        QCOMPARE(readFile(path), after);
    }

    // Delete To Trash and RAW JPEG As One are written only when on, or when
    // the file has them: a user who never turned them on keeps the file as
    // it always was.
    void optionalKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("options"); // the [Options] lines before the save
        QTest::addColumn<bool>("on"); // as the user leaves it
        QTest::addColumn<bool>("read"); // as loaded
        QTest::addColumn<QByteArray>("saved"); // the [Options] lines after the save

        const QByteArray four
            = "Delete On Convert=0\nShow Statistics=0\nUse Targets=0\nExtended File Formats=0\n";
        for (const QString &key : { QStringLiteral("Delete To Trash"), QStringLiteral("RAW JPEG As One") }) {
            const QByteArray k = key.toLatin1();
            const QByteArray lower = key.toLower().toLatin1();
            const auto row = [&key](const char *name) {
                return (key + QStringLiteral(": ") + QLatin1String(name)).toUtf8();
            };
            QTest::newRow(row("no key, off").constData()) << key << four << false << false << four;
            QTest::newRow(row("no key, turned on").constData())
                << key << four << true << false << four + k + "=1\n";
            QTest::newRow(row("on, turned off").constData()) << key << four + k + "=1\n"
                                                             << false << true << four + k + "=0\n";
            QTest::newRow(row("off, stays off").constData()) << key << four + k + "=0\n"
                                                             << false << false << four + k + "=0\n";
            QTest::newRow(row("key first, by hand").constData())
                << key << lower + "=1\n" + four << true << true << lower + "=1\n" + four;
            QTest::newRow(row("no [Options], turned on").constData())
                << key << QByteArray() << true << false << four + k + "=1\n";
        }
        // Both new keys go after the four in the order they are written.
        QTest::newRow("both: RAW JPEG As One after Delete To Trash")
            << QString() << four << true << false << four + "Delete To Trash=1\nRAW JPEG As One=1\n";
    }
    void optionalKeys()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, options);
        QFETCH(bool, on);
        QFETCH(bool, read);
        QFETCH(QByteArray, saved);
        const auto valueIn = [&key](Settings &s) -> bool & {
            return key == QLatin1String("RAW JPEG As One") ? s.RawJpegAsOne : s.DeleteToTrash;
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        const QByteArray before = fromScratch(QStringLiteral("/pics"));
        const QByteArray optionsBlock = "[Options]\nDelete On Convert=0\nShow Statistics=0\nUse Targets=0\n"
                                        "Extended File Formats=0\n";
        QByteArray text = before;
        text.replace(optionsBlock, options.isEmpty() ? QByteArray() : "[Options]\n" + options);
        QVERIFY(writeFile(path, text));
        SettingsStore store(path, QLatin1Char('.'));
        Settings s = store.load().settings;
        QCOMPARE(valueIn(s), read);
        valueIn(s) = on;
        if (key.isEmpty())
            s.RawJpegAsOne = on;
        QCOMPARE(store.save(s).result, SettingsStore::SaveResult::Saved);
        QByteArray expected = before;
        if (options.isEmpty()) {
            expected.replace(optionsBlock, QByteArray());
            expected += "[Options]\n" + saved;
        } else {
            expected.replace(optionsBlock, "[Options]\n" + saved);
        }
        QCOMPARE(readFile(path), expected);
        Settings back = SettingsStore(path, QLatin1Char('.')).load().settings;
        QCOMPARE(valueIn(back), on);
    }

    // Each row gives a total as it stands in the file, the decimal separator in use, and the text
    // expected after one load and save.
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
        // The expected digits are those of 0.1 held to 40 significant bits: 0.1 * 2^43 is
        // 879609302220.8, the nearest whole number is 879609302221, and dividing back gives
        // 0.1000000000000227, shown with 15 digits. Halves and quarters are exact in binary and
        // come back unchanged.
        QTest::newRow("one tenth is rounded") << "0.1"
                                              << "."
                                              << "0.100000000000023";
        // This is exactly 100 / 1048576, so no digit is lost. It also fixes the form of small
        // numbers: a capital E and an exponent without padding zeros.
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
        // The newline after the value makes the match reach the end of the line, so extra digits
        // such as 0.50 would fail.
        QVERIFY(readFile(path).contains("Total Space Deleted=" + written.toUtf8() + "\n"));
    }

    // One unreadable total must not cost the user the rest of the file. It is reported and counts
    // as zero, while the keys after it, in the same section and in later ones, are still read.
    void badTotalCountsZeroAndLoadingGoesOn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path,
            "[Statistics]\nTotal Space Deleted=1.5 MB\nTotal Files Transfered=4\n"
            "Total Space Transfered=2.5\n[Targets]\nTarget 4 Name=Last\n"));
        SettingsStore store(path, QLatin1Char('.'));
        const SettingsStore::LoadResult loaded = store.load();
        // The whole list is compared, so the bad value must be reported exactly once and nothing
        // else may be reported. The text after the number makes the entire value invalid; the
        // leading 1.5 is not used.
        QCOMPARE(
            loaded.errors, QStringList { QStringLiteral("'1.5 MB' is not a valid floating point value") });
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
        // The load comes first because its settings are the argument of the save. The outcome must
        // be Failed, with the full path in the message, and not the NotSaved that a rejected file
        // gives.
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
        // Written as it is, this value would end its own line and start a [Targets] section that
        // turns Move Files on. It shows that a folder name could otherwise change other settings.
        s.CurrentDirectory = QStringLiteral("/pics/odd\n[Targets]\nMove Files=1");
        s.TargetNames[0] = QStringLiteral("Kept");
        const SettingsStore::SaveOutcome outcome = store.save(s);
        // A refused value does not fail the whole save. The key is named in refusedKeys, its old
        // value stays in the file, and the other changes, such as the target name, are written.
        QCOMPARE(outcome.result, SettingsStore::SaveResult::Saved);
        QCOMPARE(outcome.refusedKeys, QStringList { QStringLiteral("Current Directory") });
        SettingsStore reread(path, QLatin1Char('.'));
        const Settings back = reread.load().settings;
        QCOMPARE(back.CurrentDirectory, QStringLiteral("/pics"));
        QVERIFY(!back.MoveFiles);
        QCOMPARE(back.TargetNames[0], QStringLiteral("Kept"));
    }

    // Each value as it is saved and as the next run reads it. fileText is the
    // file before the run; a null value leaves what the run loaded.
    void valuesReadBackAsSaved_data()
    {
        QTest::addColumn<QByteArray>("fileText");
        QTest::addColumn<QString>("value"); // for Target 1 Directory
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QByteArray>("savedLine");
        QTest::addColumn<QString>("readBack"); // the folder, or the total as a number

        // The folder is 3 + 1100 + 4 = 1107 characters long, which is past the 1023 of its row, so
        // a cut at that length would lose the /sub at the end.
        const QString longFolder = "/x/" + QString(1100, QLatin1Char('P')) + "/sub";
        // Blanks at either end would be lost when the line is read, so such a value is written
        // inside double quotes. Inner spaces need none, and those values stay bare.
        QTest::newRow("trailing space") << QByteArray() << "/x/Keep "
                                        << "." << QByteArray("Target 1 Directory=\"/x/Keep \"") << "/x/Keep ";
        QTest::newRow("leading space") << QByteArray() << " /x/Keep"
                                       << "." << QByteArray("Target 1 Directory=\" /x/Keep\"") << " /x/Keep";
        QTest::newRow("tab at the end")
            << QByteArray() << "/x/Keep\t"
            << "." << QByteArray("Target 1 Directory=\"/x/Keep\t\"") << "/x/Keep\t";
        QTest::newRow("only spaces") << QByteArray() << "  "
                                     << "." << QByteArray("Target 1 Directory=\"  \"") << "  ";
        QTest::newRow("inner spaces, bare")
            << QByteArray() << "/x/Summer Holiday"
            << "." << QByteArray("Target 1 Directory=/x/Summer Holiday") << "/x/Summer Holiday";
        // Reading removes one matching pair of quotes around a value. A value that has such a pair
        // itself, double or single, therefore gets another pair on saving, so that its own quotes
        // are what remains after reading.
        QTest::newRow("in double quotes")
            << QByteArray() << "\"/x/Keep\""
            << "." << QByteArray("Target 1 Directory=\"\"/x/Keep\"\"") << "\"/x/Keep\"";
        QTest::newRow("in single quotes")
            << QByteArray() << "'/x/Keep'"
            << "." << QByteArray("Target 1 Directory=\"'/x/Keep'\"") << "'/x/Keep'";
        // The quotes at the two ends differ, so reading would not strip them and no extra pair is
        // needed. The same goes for a lone quote, which is one character and cannot be a pair.
        QTest::newRow("unmatched quotes, bare")
            << QByteArray() << "\"/x/Keep'"
            << "." << QByteArray("Target 1 Directory=\"/x/Keep'") << "\"/x/Keep'";
        QTest::newRow("a lone quote, bare") << QByteArray() << "\""
                                            << "." << QByteArray("Target 1 Directory=\"") << "\"";
        QTest::newRow("a quote inside, bare") << QByteArray() << "/x/it's"
                                              << "." << QByteArray("Target 1 Directory=/x/it's") << "/x/it's";
        // The empty string here is not null, so the test really sets the folder to nothing.
        // QString() in other rows means that the loaded value is kept.
        QTest::newRow("empty, bare") << QByteArray() << ""
                                     << "." << QByteArray("Target 1 Directory=") << "";
        QTest::newRow("longer than 1023 characters")
            << QByteArray() << longFolder << "." << QByteArray("Target 1 Directory=" + longFolder.toUtf8())
            << longFolder;
        // Quotes that the user typed are taken off on loading, and the save writes the plain
        // folder because it needs no protection.
        QTest::newRow("quoted by hand")
            << QByteArray("[Targets]\nTarget 1 Directory=\"/x/Keep\"\n") << QString() << "."
            << QByteArray("Target 1 Directory=/x/Keep") << "/x/Keep";
        QTest::newRow("line break, refused")
            << QByteArray("[Targets]\nTarget 1 Directory=/x/old\n") << "/x/odd\nname"
            << "." << QByteArray("Target 1 Directory=/x/old") << "/x/old";
        // A total is read with either a comma or a dot, whatever the separator in use, but it is
        // written with the store's own. A file carried over from another locale therefore keeps
        // its total.
        QTest::newRow("total with a comma, dot locale")
            << QByteArray("[Statistics]\nTotal Space Deleted=12,5\n") << QString() << "."
            << QByteArray("Total Space Deleted=12.5") << "12.5";
        QTest::newRow("total with a dot, comma locale")
            << QByteArray("[Statistics]\nTotal Space Deleted=12.5\n") << QString() << ","
            << QByteArray("Total Space Deleted=12,5") << "12.5";
    }
    void valuesReadBackAsSaved()
    {
        QFETCH(QByteArray, fileText);
        QFETCH(QString, value);
        QFETCH(QString, separator);
        QFETCH(QByteArray, savedLine);
        QFETCH(QString, readBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        if (!fileText.isEmpty())
            QVERIFY(writeFile(path, fileText));
        SettingsStore store(path, separator.front());
        SettingsStore::LoadResult loaded = store.load();
        QVERIFY(loaded.errors.isEmpty());
        // The test is for null and not for empty, since an empty folder is a value of its own that
        // has to be saved.
        if (!value.isNull())
            loaded.settings.TargetDirectories[0] = value;
        QCOMPARE(store.save(loaded.settings).result, SettingsStore::SaveResult::Saved);
        // The newlines on both sides make this a match of a whole line, so an unexpected quote or
        // blank at either end fails. The line always has a section heading above it, so the
        // leading newline is there.
        QVERIFY2(readFile(path).contains("\n" + savedLine + "\n"), readFile(path).constData());

        const SettingsStore::LoadResult next = SettingsStore(path, separator.front()).load();
        QVERIFY(next.errors.isEmpty());
        // The expected line tells which setting the row is about. A total is turned into text with
        // a dot in any locale, which is why readBack says 12.5 even where the file says 12,5.
        if (savedLine.startsWith("Total"))
            QCOMPARE(QString::number(double(next.settings.Totals.TotalSpaceDeleted)), readBack);
        else
            QCOMPARE(next.settings.TargetDirectories[0], readBack);
    }

    // A run that counted files writes the bytes it always wrote.
    void singleInstanceWritesTheSameBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path,
            "[Other]\nCurrent Directory=/pics\n[Statistics]\nTotal Files Deleted=2\nTotal Space Deleted=0.5\n"
            "Total Files Transfered=1\nTotal Space Transfered=0.1\n"));
        SettingsStore store(path, QLatin1Char('.'));
        Settings s = store.load().settings;
        Counters counters(QLatin1Char('.'));
        // The counters start from the file's totals and add this run's files. totals() then gives
        // the sum, while counted() gives only what this run added.
        counters.setTotals(s.Totals);
        counters.countDeletion(1048576);
        counters.countDeletion(104858);
        counters.countTransfer(262144);
        counters.countTransfer(3);
        s.Totals = counters.totals();
        // The save must not add the run's counts on top of totals that already include them: the
        // file held 2 deletions, 2 more were counted, and 4 is expected, not 6.
        QCOMPARE(store.save(s, counters.counted()).result, SettingsStore::SaveResult::Saved);
        // Space is counted in units of 1048576 bytes: 0.5 + 1 + 104858 / 1048576 is about
        // 1.60000038. Sections the file already had stay in front, and the missing ones follow in
        // the usual order.
        QCOMPARE(readFile(path),
            QByteArray("[Other]\n"
                       "Current Directory=/pics\n"
                       "[Statistics]\n"
                       "Total Files Deleted=4\n"
                       "Total Space Deleted=1.60000038146973\n"
                       "Total Files Transfered=3\n"
                       "Total Space Transfered=0.350002861022858\n"
                       "[Screen Position]\n"
                       "Top=100\n"
                       "Left=100\n"
                       "[Options]\n"
                       "Delete On Convert=0\n"
                       "Show Statistics=0\n"
                       "Use Targets=0\n"
                       "Extended File Formats=0\n"
                       "[Targets]\n"
                       "Move Files=0\n"
                       "Target 1 Name=None\n"
                       "Target 1 Directory=Undefined\n"
                       "Target 2 Name=None\n"
                       "Target 2 Directory=Undefined\n"
                       "Target 3 Name=None\n"
                       "Target 3 Directory=Undefined\n"
                       "Target 4 Name=None\n"
                       "Target 4 Directory=Undefined\n"));
    }

    // Two instances on one file, saving in turn: both runs' counts are kept,
    // every other value is the last one's.
    void twoInstancesKeepBothCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path, "[Statistics]\nTotal Files Deleted=10\nTotal Space Deleted=5\n"));
        SettingsStore first(path, QLatin1Char('.'));
        SettingsStore second(path, QLatin1Char('.'));
        // Both load before either saves, so each starts from 10 deletions and the second never
        // loads what the first has written.
        Settings a = first.load().settings;
        Settings b = second.load().settings;
        Counters countedByA(QLatin1Char('.'));
        Counters countedByB(QLatin1Char('.'));
        for (qint64 size : { 1048576, 2097152, 524288 })
            countedByA.countDeletion(size);
        countedByB.countDeletion(1048576);
        countedByB.countTransfer(524288);
        a.Top = 10;
        b.Top = 20;
        // Only the counts of each run are handed over, and the settings still hold the totals as
        // loaded. The save has to add the counts to what the file holds at that moment; writing
        // the loaded totals plus its own counts would lose the other run's.
        QCOMPARE(first.save(a, countedByA.counted()).result, SettingsStore::SaveResult::Saved);
        QCOMPARE(second.save(b, countedByB.counted()).result, SettingsStore::SaveResult::Saved);

        const Settings back = SettingsStore(path, QLatin1Char('.')).load().settings;
        // The files add up to 10 + 3 + 1 = 14, and the space to 5 + (1 + 2 + 0.5) + 1 = 9.5.
        QCOMPARE(back.Totals.TotalFilesDeleted, 14);
        QCOMPARE(double(back.Totals.TotalSpaceDeleted), 9.5);
        QCOMPARE(back.Totals.TotalFilesTransferred, 1);
        QCOMPARE(double(back.Totals.TotalSpaceTransferred), 0.5);
        QCOMPARE(back.Top, 20);
    }

    // The save waits while another process holds the folder's lock, and
    // writes only once it is let go.
    void saveWaitsForTheFolderLock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(path, "[Screen Position]\nTop=5\n"));
        // The lock is taken on the folder itself through a read-only descriptor, so it needs no
        // lock file that could be left behind.
        const int folder
            = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        QCOMPARE(::flock(folder, LOCK_EX), 0);
        // No new file appears in the folder for the lock.
        QCOMPARE(allEntries(dir.path()), QStringList { QStringLiteral("VORN32.INI") });

        // The child does the load and save while the parent keeps the lock. It ends with _exit so
        // that it does not run the exit handlers or flush the buffers it copied from the test
        // program.
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // The child's copy of the locked descriptor would hold the lock for it.
            ::close(folder);
            ::_exit(loadAndSave(path) == codeOf(SettingsFileProblem::None, SettingsStore::SaveResult::Saved)
                    ? 0
                    : 1);
        }
        // The child is known to wait when the kernel says it sits in flock().
        const QString syscallFile = QStringLiteral("/proc/%1/syscall").arg(pid);
        // The first field of the proc file is the number of the system call the process is blocked
        // in. The loop looks up to 4000 times with 5 ms between, about 20 seconds, so a slow
        // machine does not fail the test.
        bool waiting = false;
        for (int i = 0; i < 4000 && !waiting; ++i) {
            QFile f(syscallFile);
            if (f.open(QIODevice::ReadOnly))
                waiting = f.readAll().split(' ').value(0).toInt() == SYS_flock;
            if (!waiting)
                QThread::msleep(5);
        }
        // The file must be read before the lock is let go in the next step; read afterwards, it
        // might already hold the child's save.
        const QByteArray whileLocked = readFile(path);
        ::close(folder);
        int status = 0;
        // Polls without blocking, again for about 20 seconds, so a child that never finishes
        // cannot hang the test run.
        for (int i = 0; i < 4000 && ::waitpid(pid, &status, WNOHANG) != pid; ++i)
            QThread::msleep(5);
        // Signal 0 only asks whether the process exists. Once waitpid has collected the child its
        // number is gone and this fails, so success here means that the time ran out; the child is
        // then killed and collected.
        if (::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            QFAIL("the save did not end once the lock was let go");
        }
        QVERIFY(waiting);
        QCOMPARE(whileLocked, QByteArray("[Screen Position]\nTop=5\n"));
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The added Left line proves that the child did write after the wait. The file held only
        // Top before.
        QVERIFY(readFile(path).startsWith("[Screen Position]\nTop=5\nLeft=100\n"));
    }

    // What stands in the settings file's place but is no settings file is
    // neither waited on nor read into memory, and not saved over.
    void notASettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        const int notRegular = codeOf(SettingsFileProblem::NotRegular, SettingsStore::SaveResult::NotSaved);
        QTest::newRow("FIFO") << "fifo" << notRegular;
        QTest::newRow("symlink to /dev/zero") << "zero" << notRegular;
        QTest::newRow("folder") << "folder" << notRegular;
        QTest::newRow("larger than 64 MiB")
            << "large" << codeOf(SettingsFileProblem::TooLarge, SettingsStore::SaveResult::NotSaved);
        // Here the file is a proper one when loaded and is replaced before the save, so the load
        // reports no problem and the save has to check the file again for itself.
        QTest::newRow("a FIFO by the time of the save")
            << "fifo at save" << codeOf(SettingsFileProblem::None, SettingsStore::SaveResult::Failed);
    }
    void notASettingsFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        const QByteArray native = QFile::encodeName(path);
        // One byte above the limit. aFileOfExactly64MiBIsRead covers the other side, so the two
        // together fix where the limit lies.
        qint64 largeSize = 64 * 1024 * 1024 + 1;
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QCOMPARE(::symlink("/dev/zero", native.constData()), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("large")) {
            QFile large(path);
            // Setting the length is enough to make the file too large, without writing 64 MiB of
            // data.
            QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(largeSize));
        }

        int code;
        if (kind == QLatin1String("fifo at save")) {
            QVERIFY(writeFile(path, "[Screen Position]\nTop=5\n"));
            // Opening a FIFO to read normally blocks until someone opens it to write, and nobody
            // does here. The work therefore runs in a child process, and the codes 99 and 98 tell
            // a failed setup and a wrong problem apart from the packed result.
            code = inGuardedChild([&] {
                SettingsStore store(path, QLatin1Char('.'));
                const SettingsStore::LoadResult loaded = store.load();
                if (::unlink(native.constData()) != 0 || ::mkfifo(native.constData(), 0600) != 0)
                    return 99;
                const SettingsStore::SaveOutcome saved = store.save(loaded.settings);
                if (saved.problem != SettingsFileProblem::NotRegular)
                    return 98;
                return codeOf(loaded.problem, saved.result);
            });
        } else {
            code = inGuardedChild([&] { return loadAndSave(path); });
        }
        QCOMPARE(code, expected);

        struct stat st
        {
        };
        // lstat looks at the entry itself and does not follow a link, so the /dev/zero case can
        // prove that the symlink is still there and was not replaced by a file.
        QCOMPARE(::lstat(native.constData(), &st), 0);
        if (kind.startsWith(QLatin1String("fifo")))
            QVERIFY(S_ISFIFO(st.st_mode));
        else if (kind == QLatin1String("zero"))
            QVERIFY(S_ISLNK(st.st_mode));
        else if (kind == QLatin1String("folder"))
            QVERIFY(S_ISDIR(st.st_mode));
        else
            QCOMPARE(qint64(st.st_size), largeSize);
        // The folder must hold nothing but the original entry, so a save that was turned down may
        // not leave a temporary file behind.
        QCOMPARE(allEntries(dir.path()), QStringList { QStringLiteral("VORN32.INI") });
    }

    void aFileOfExactly64MiBIsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        QByteArray text = "[Screen Position]\nTop=7\n";
        // Fills the file up to the limit with one long comment line. The start takes 24 bytes and
        // the last newline one, so 67108864 - 24 - 1 = 67108839 semicolons bring it to exactly 64
        // MiB.
        text += QByteArray(64 * 1024 * 1024 - text.size() - 1, ';') + '\n';
        QVERIFY(writeFile(path, text));
        SettingsStore store(path, QLatin1Char('.'));
        const SettingsStore::LoadResult loaded = store.load();
        QCOMPARE(loaded.problem, SettingsFileProblem::None);
        QCOMPARE(loaded.settings.Top, 7);
    }

    // With HOME and XDG_CONFIG_HOME unset the file is in the home the
    // password database gives; a user with no entry there has no file.
    void homeFromThePasswordDatabase()
    {
        const passwd *entry = ::getpwuid(::getuid());
        if (!entry || !entry->pw_dir || !*entry->pw_dir)
            QSKIP("this user has no home folder in the password database");
        // Worked out before the child starts, because getpwuid returns a pointer to storage that a
        // later call may overwrite.
        const QString expected = QFile::decodeName(entry->pw_dir) + QStringLiteral("/.config/VORN32.INI");
        // The variables are removed in a child so that the test program keeps its own environment
        // and nothing has to be restored.
        const int code = inGuardedChild([&] {
            ::unsetenv("HOME");
            ::unsetenv("XDG_CONFIG_HOME");
            return SettingsStore::defaultFilePath() == expected ? 0 : 1;
        });
        QCOMPARE(code, 0);
    }
    void noHomeFolderAtAll()
    {
        if (::geteuid() != 0)
            QSKIP("only root can become a user with no entry in the password database");
        // Searches upwards from 61000 for a user number without an entry, since an entry would
        // supply a home folder and defeat the test.
        uid_t stranger = 61000;
        while (::getpwuid(stranger))
            ++stranger;
        const int code = inGuardedChild([&] {
            ::unsetenv("HOME");
            ::unsetenv("XDG_CONFIG_HOME");
            // The group has to change first: once setuid has given up root, the process may no
            // longer change its group.
            if (::setgid(stranger) != 0 || ::setuid(stranger) != 0)
                return 99;
            if (!SettingsStore::defaultFilePath().isEmpty())
                return 98;
            // An empty path is what defaultFilePath returns in this case. The store must accept
            // it, start with the root folder as current directory, report NoHomeFolder and decline
            // to save.
            SettingsStore store(QString(), QLatin1Char('.'));
            const SettingsStore::LoadResult loaded = store.load();
            if (loaded.settings.CurrentDirectory != QDir::rootPath())
                return 97;
            return codeOf(loaded.problem, store.save(loaded.settings).result);
        });
        QCOMPARE(code, codeOf(SettingsFileProblem::NoHomeFolder, SettingsStore::SaveResult::NotSaved));
    }

    // The store answers from what it read at its last load and does not look at the file again, so
    // a change another program makes in between does not show.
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

// The class is declared in a source file and not in a header, so the generated moc code is
// included below; without it the parts that Q_OBJECT declares would have no definition and linking
// would fail.
VORNET_TEST(SettingsStoreTest)
#include "tst_settingsstore.moc"
