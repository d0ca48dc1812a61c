// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"
#include "files/IniFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using vornet::files::IniFile;
using namespace vornet::test;

class IniFileTest : public QObject
{
    Q_OBJECT

private:
    // An empty return value means that the file could not be written. The path lies inside dir,
    // whose destructor removes the folder, so the caller keeps dir alive for as long as it uses
    // the path.
    QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("VORN32.INI"));
        if (!writeFile(path, text))
            return {};
        return path;
    }

private Q_SLOTS:
    void readInteger_data()
    {
        // Rows stream their values in the order of these columns and with exactly these types, or
        // Qt stops the test.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // The default is 7 for every row.
        QTest::newRow("decimal") << "100" << 100;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("plus sign") << "+12" << 12;
        QTest::newRow("0x hex") << "0x64" << 100;
        QTest::newRow("0x hex, upper-case digits") << "0x1F4" << 500;
        QTest::newRow("0X hex") << "0X1f" << 31;
        QTest::newRow("dollar hex") << "$64" << 100;
        QTest::newRow("dollar hex, upper-case digits") << "$1F4" << 500;
        // The sign stands before the dollar, not after it: minus hex 10 is -16.
        QTest::newRow("signed dollar hex") << "-$10" << -16;
        // Eight hex digits may use all 32 bits, and the pattern is taken as two's complement, so
        // this gives -1. Decimal text gets no such wrap: 2147483648 falls back to the default
        // below.
        QTest::newRow("hex pattern wraps") << "$FFFFFFFF" << -1;
        // A prefix without digits is no number, so the default 7 comes back and not 0.
        QTest::newRow("bare 0x is not hex") << "0x" << 7;
        // Stripping the prefix and handing the rest to a signed parser would give -5 here. A sign
        // is accepted only ahead of the prefix.
        QTest::newRow("0x with sign inside") << "0x-5" << 7;
        QTest::newRow("word") << "yes" << 7;
        // The whole value has to be a number. A parser that stops at the first odd character would
        // return 12.
        QTest::newRow("trailing junk") << "12px" << 7;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so the plain literal
        // with a minus sign would have a wider type than the column.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("too large") << "2147483648" << 7;
        // This is 2 to the power 32, one bit more than fits. Cutting it to 32 bits would give 0,
        // but the default is expected.
        QTest::newRow("hex too large") << "$100000000" << 7;
        // An empty value counts as no integer. readString treats the same case differently and
        // returns the empty text, see readText.
        QTest::newRow("empty") << "" << 7;
        QTest::newRow("real") << "1.5" << 7;
    }
    // Puts the text into a one-key file, for example "[S]\nK=0x64\n", and reads it back with a
    // default of 7, a value that no row gives as a valid number.
    void readInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = writeIni(dir, "[S]\nK=" + text.toUtf8() + "\n");
        QVERIFY(!path.isEmpty());
        QCOMPARE(IniFile(path).readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), expected);
    }

    // The default is the opposite of the expected value wherever the text is a number, so those
    // rows cannot pass by returning the default.
    void readBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("any non-zero") << "-3" << false << true;
        // Only integers decide a bool. The word "yes" is not understood as true: this row and the
        // next differ in the default alone, and the result follows it.
        QTest::newRow("yes is no integer") << "yes" << false << false;
        QTest::newRow("yes keeps a true default") << "yes" << true << true;
    }
    void readBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        const QString path = writeIni(dir, "[Options]\nShow Statistics=" + text.toUtf8() + "\n");
        QCOMPARE(IniFile(path).readBool(
                     QStringLiteral("Options"), QStringLiteral("Show Statistics"), defaultValue),
            expected);
    }

    // One file holds all the cases of text lookup: names match without regard to case, blanks
    // around names and values are dropped, and the first of two equal keys counts.
    void readText()
    {
        QTemporaryDir dir;
        // A long value, to show that the reader does not cut lines at some fixed buffer size.
        const QByteArray longValue(2000, 'x');
        const QString path = writeIni(dir,
            "; a comment\r\n"
            "[other]\r\n"
            "Name=wrong section\r\n"
            "  [ targets ]  \r\n"
            "  target 1 NAME  =  Summer Holiday  \r\n"
            "Target 1 Name=second copy loses\r\n"
            "Target 3 Name=\r\n"
            "Long="
                + longValue + "\r\n");
        const IniFile ini(path);
        // The section is written "[ targets ]" and the key "target 1 NAME", with blanks on both
        // sides of the equals sign. The value loses its outer blanks but keeps the one inside, and
        // the second copy of the key further down is ignored.
        QCOMPARE(ini.readString(
                     QStringLiteral("Targets"), QStringLiteral("Target 1 Name"), QStringLiteral("None")),
            QStringLiteral("Summer Holiday"));
        // The key exists with nothing after the equals sign, so the result is the empty text and
        // not "None".
        QCOMPARE(ini.readString(
                     QStringLiteral("Targets"), QStringLiteral("Target 3 Name"), QStringLiteral("None")),
            QString());
        // Here the key itself is absent, and only then does the default come back.
        QCOMPARE(ini.readString(
                     QStringLiteral("Targets"), QStringLiteral("Target 2 Name"), QStringLiteral("None")),
            QStringLiteral("None"));
        QCOMPARE(ini.readString(QStringLiteral("Targets"), QStringLiteral("Long"), {}), QString(longValue));
        // Another section does have a Name key. A lookup that ignored the section would return its
        // text instead of "d".
        QCOMPARE(ini.readString(QStringLiteral("Missing"), QStringLiteral("Name"), QStringLiteral("d")),
            QStringLiteral("d"));
    }

    // Not even the folder "nope" exists. Constructing the object on such a path is no error: it
    // behaves like an empty file and each read returns its default.
    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        const IniFile ini(dir.filePath(QStringLiteral("nope/VORN32.INI")));
        QCOMPARE(ini.readInteger(QStringLiteral("Screen Position"), QStringLiteral("Top"), 100), 100);
        QVERIFY(ini.contents().isEmpty());
    }

    void rewriteKeepsForeignLines()
    {
        QTemporaryDir dir;
        const QString path = writeIni(dir,
            "; my notes\r\n"
            "[screen position]\r\n"
            "TOP=5\r\n"
            "\r\n"
            "[Mine]\r\n"
            "keep=this\r\n"
            "\r\n"
            "[Options]\r\n"
            "; option comment\r\n"
            "Use Targets=1\r\n"
            "\r\n");
        IniFile ini(path);
        // The key is found in spite of the different case, and only its value changes: the file
        // keeps its own spelling and gets "TOP=42".
        ini.writeInteger(QStringLiteral("Screen Position"), QStringLiteral("Top"), 42);
        // Left is new to a section that exists. It goes after the section's last line with text,
        // before the blank line that sets off "[Mine]".
        ini.writeInteger(QStringLiteral("Screen Position"), QStringLiteral("Left"), -5);
        ini.writeBool(QStringLiteral("Options"), QStringLiteral("Show Statistics"), true);
        // No such section yet, so it is appended at the end. The blank line that already closes
        // the file serves as the separator, and no second one is added.
        ini.writeString(QStringLiteral("Other"), QStringLiteral("Current Directory"), QStringLiteral("/a b"));
        QCOMPARE(ini.save().result, IniFile::SaveResult::Saved);
        // The input has CRLF line ends and the saved file has LF throughout, also on the lines
        // that were not changed.
        QCOMPARE(readFile(path),
            QByteArray("; my notes\n"
                       "[screen position]\n"
                       "TOP=42\n"
                       "Left=-5\n"
                       "\n"
                       "[Mine]\n"
                       "keep=this\n"
                       "\n"
                       "[Options]\n"
                       "; option comment\n"
                       "Use Targets=1\n"
                       "Show Statistics=1\n"
                       "\n"
                       "[Other]\n"
                       "Current Directory=/a b\n"));
    }

    void bytesThatAreNotUtf8AreKept()
    {
        // A Latin-1 line of the user's, a section and key of other bytes, and
        // a folder name that is not UTF-8 written by the program.
        QTemporaryDir dir;
        const QString path = writeIni(dir,
            "[Mine]\n"
            "name=M\xe4rz\n"
            "[Caf\xe9]\n"
            "k\xfc=\xff\xfe\n"
            "[Other]\n"
            "Current Directory=/old\n");
        IniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("Mine"), QStringLiteral("name"), {}),
            vornet::files::fromFileName("M\xe4rz"));
        // Mixes a lone byte that is not UTF-8 with two valid two-byte characters, so the way back
        // to bytes has to handle both within one text.
        const QString folder = vornet::files::fromFileName("/pics/M\xe4rz \xc3\xa9t\xc3\xa9");
        QCOMPARE(ini.writeString(QStringLiteral("Other"), QStringLiteral("Current Directory"), folder),
            IniFile::WriteResult::Written);
        QCOMPARE(ini.save().result, IniFile::SaveResult::Saved);
        // Only the Current Directory line differs from the input. Decoding the file as plain UTF-8
        // and encoding it again would have replaced the odd bytes in the other lines.
        QCOMPARE(readFile(path),
            QByteArray("[Mine]\n"
                       "name=M\xe4rz\n"
                       "[Caf\xe9]\n"
                       "k\xfc=\xff\xfe\n"
                       "[Other]\n"
                       "Current Directory=/pics/M\xe4rz \xc3\xa9t\xc3\xa9\n"));
        QCOMPARE(IniFile(path).readString(QStringLiteral("Other"), QStringLiteral("Current Directory"), {}),
            folder);
    }

    void saveKeepsTheFileAsItWas()
    {
        // A settings file that is a symlink stays one, and a file keeps its
        // permission bits.
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.ini"));
        QVERIFY(writeFile(real, "[S]\nK=0\n"));
        // A file created anew under the common umask 022 would get 0644, so finding 0640
        // afterwards shows that the bits were carried over.
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
        const QString link = dir.filePath(QStringLiteral("VORN32.INI"));
        // The link text is relative and is resolved from the folder that holds the link.
        QCOMPARE(::symlink("real.ini", QFile::encodeName(link).constData()), 0);
        IniFile ini(link);
        ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 7);
        QCOMPARE(ini.save().result, IniFile::SaveResult::Saved);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), QByteArray("[S]\nK=7\n"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        // Two names and no third: a temporary file used for saving must not stay behind.
        QCOMPARE(allEntries(dir.path()), QStringList({ "VORN32.INI", "real.ini" }));
    }

    void lineBreakIsRefused()
    {
        QTemporaryDir dir;
        const QString path = writeIni(dir, "[Other]\nCurrent Directory=/old\n");
        IniFile ini(path);
        // Written as it is, this value would end its line early and add a section with a key of
        // its own to the file.
        QCOMPARE(ini.writeString(QStringLiteral("Other"), QStringLiteral("Current Directory"),
                     QStringLiteral("/x\n[Targets]\nMove Files=1")),
            IniFile::WriteResult::RefusedLineBreak);
        // A lone carriage return is refused too, and a key that did not exist before is not
        // created.
        QCOMPARE(
            ini.writeString(QStringLiteral("Other"), QStringLiteral("Other Key"), QStringLiteral("a\rb")),
            IniFile::WriteResult::RefusedLineBreak);
        // A refused write does not spoil the object: save() still succeeds and the old value is
        // intact.
        QCOMPARE(ini.save().result, IniFile::SaveResult::Saved);
        QCOMPARE(readFile(path), QByteArray("[Other]\nCurrent Directory=/old\n"));
    }

    // Neither "config" nor "sub" exists, so save() has to make both levels before it writes the
    // file.
    void saveCreatesTheFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config/sub/VORN32.INI"));
        IniFile ini(path);
        ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
        QCOMPARE(ini.save().result, IniFile::SaveResult::Saved);
        QCOMPARE(readFile(path), QByteArray("[S]\nK=1\n"));
    }

    // A regular file stands where the folder would have to be. This stops root as well, whom
    // permission bits on a folder would not stop.
    void saveIntoARegularFileFails()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("config"));
        QVERIFY(writeFile(blocker, "not a folder"));
        IniFile ini(blocker + QStringLiteral("/VORN32.INI"));
        ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
        const IniFile::SaveOutcome outcome = ini.save();
        QCOMPARE(outcome.result, IniFile::SaveResult::Failed);
        QVERIFY(!outcome.errorText.isEmpty());
        QCOMPARE(readFile(blocker), QByteArray("not a folder"));
    }

    void fullDiskKeepsTheOldFile()
    {
        QTemporaryDir dir;
        TmpfsMount disk(dir.path(), 64 * 1024);
        if (!disk.isValid())
            VORNET_MISSING_FIXTURE(disk.error());
        const QString path = disk.path() + QStringLiteral("/VORN32.INI");
        const QByteArray old = "[Statistics]\nTotal Files Deleted=3\n";
        QVERIFY(writeFile(path, old));
        // Fill the rest of the volume so that the new file cannot be written.
        QFile filler(disk.path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();

        IniFile ini(path);
        ini.writeString(QStringLiteral("Targets"), QStringLiteral("Target 1 Directory"), QString(8000, 'd'));
        QCOMPARE(ini.save().result, IniFile::SaveResult::Failed);
        QCOMPARE(readFile(path), old);
        QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, QStringList({ QStringLiteral("VORN32.INI"), QStringLiteral("filler") }));
    }
};

// Q_OBJECT in a .cpp file needs the moc output included below the class, or the meta-object code
// would be missing when linking.
VORNET_TEST(IniFileTest)
#include "tst_inifile.moc"
