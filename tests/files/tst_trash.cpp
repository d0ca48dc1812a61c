// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include "common/CountingFaultInjector.h"
#include "files/FileNames.h"
#include "files/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::files {
// Lets QCOMPARE print the results it compares.
char *toString(const TrashResult &result)
{
    // QTest releases the string of a toString() with delete[], so it has to be a fresh heap copy
    // from qstrdup rather than the literal itself.
    return qstrdup(result == TrashResult::Trashed ? "Trashed" : "Failed");
}
// The table is indexed by the numeric value of the result, so its order has to match that of the
// enumerators. A value outside 0 to 3 prints as "?" instead of reading past the table.
char *toString(const RestoreResult &result)
{
    static const char *const names[] = { "Restored", "NameTaken", "Changed", "Failed" };
    const int index = int(result);
    return qstrdup(index >= 0 && index < 4 ? names[index] : "?");
}
} // namespace vornet::files

using namespace vornet::files;
using namespace vornet::test;

namespace {

// Error texts in an outcome are compared with the text this gives for an errno value, so a test
// can name the exact system error it expects without depending on the language of the messages.
QString sysText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name with no byte form, such as one with a lone surrogate, becomes an empty path. System calls
// refuse an empty path, so the helpers below then report failure and touch no other file.
QByteArray bytesOf(const QString &path)
{
    return toFileName(path).value_or(QByteArray());
}

// lstat looks at a symlink itself and not at what it leads to. exists(), modeOf() and the inode
// comparisons build on this, so they too speak of the link.
bool lstatOf(const QString &path, struct stat *st)
{
    return ::lstat(bytesOf(path).constData(), st) == 0;
}

// True for a dangling symlink as well, where QFile::exists would follow the link and say false.
// The symlink tests depend on that difference.
bool exists(const QString &path)
{
    struct stat st;
    return lstatOf(path, &st);
}

// Fixtures' writeBytes and readBytes for the names of this test.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // The namespace is spelled out because the plain name would find this very function first. The
    // QByteArray would then convert back to a QString and the call would recurse.
    return vornet::test::writeBytes(bytesOf(path), bytes);
}

// Qualified for the same reason as in writeBytes above.
QByteArray readBytes(const QString &path)
{
    return vornet::test::readBytes(bytesOf(path));
}

bool makeFolder(const QString &path, mode_t mode = 0755)
{
    // mkdir takes the umask off the mode it is given, so chmod sets the exact bits afterwards:
    // under a umask of 022 a wanted 0777 would otherwise end up as 0755. Only the last folder of
    // the path is made, and one that exists already counts as a failure.
    return ::mkdir(bytesOf(path).constData(), mode) == 0 && ::chmod(bytesOf(path).constData(), mode) == 0;
}

// The target is stored as given and need not exist, so this makes dangling links and links with a
// relative target too.
bool makeSymlink(const QString &target, const QString &link)
{
    return ::symlink(bytesOf(target).constData(), bytesOf(link).constData()) == 0;
}

QString linkTarget(const QString &link)
{
    char buffer[4096];
    // readlink adds no terminating zero, so the returned size bounds the text. On failure, for
    // instance when the path is no symlink, the result is a null string.
    const ssize_t size = ::readlink(bytesOf(link).constData(), buffer, sizeof buffer);
    return size < 0 ? QString() : fromFileName(QByteArray(buffer, size));
}

// The mask keeps the permissions and the set-id and sticky bits and drops the file type: a folder
// with st_mode 040700 gives 0700. A path that cannot be looked at gives -1, which equals no real
// mode.
int modeOf(const QString &path)
{
    struct stat st;
    return lstatOf(path, &st) ? int(st.st_mode & 07777) : -1;
}

// expectedInfo() holds the same moment written out as 2026-05-04T03:02:01, so the two have to
// change together.
const QDateTime FixedTime(QDate(2026, 5, 4), QTime(3, 2, 1));

Trash::Clock fixedClock()
{
    return [] { return FixedTime; };
}

// The argument is the path already percent-encoded, hence plain ASCII. A single arg() does not
// look again at what it inserts, so a "%20" in the path stays as it is. A second chained arg()
// would take such text for a placeholder.
QString expectedInfo(const QByteArray &encodedPath)
{
    return QStringLiteral("[Trash Info]\nPath=%1\nDeletionDate=2026-05-04T03:02:01\n")
        .arg(QString::fromLatin1(encodedPath));
}

// A folder text that percent-encoding leaves as it is, so that an expected
// Path= can be written as the folder and a literal encoded name.
bool encodesAsItself(const QString &folder)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._~-]*$"));
    return plain.match(folder).hasMatch();
}

// The names of a trash's files/ and, without ".trashinfo", of its info/:
// in a sound trash every file has its entry and no entry is without its file.
struct TrashContents
{
    QStringList files;
    QStringList infos;
};

// Folders that do not exist count as empty, so a trash that was never made compares as sound.
// ".trashinfo" is 10 characters, so "beach.jpg.trashinfo" is listed as "beach.jpg". An entry in
// info/ without that ending gets a "?" added, so that it cannot pass for the entry of a file of
// that name.
TrashContents contentsOf(const QString &trash)
{
    TrashContents contents;
    if (exists(trash + "/files"))
        contents.files = allEntries(trash + "/files");
    if (exists(trash + "/info")) {
        for (const QString &name : allEntries(trash + "/info"))
            contents.infos << (name.endsWith(QLatin1String(".trashinfo")) ? name.chopped(10) : name + "?");
    }
    return contents;
}

// The effective user ID goes in here and into uidText(), so the .Trash-$uid and .Trash/$uid
// folders that a test expects are named for the same user that the Trash works for.
TrashEnvironment environmentWith(const QString &home, const QString &dataHome)
{
    return { home, dataHome, uint(::geteuid()) };
}

QString uidText()
{
    return QString::number(::geteuid());
}

} // namespace

class TrashTest : public QObject
{
    Q_OBJECT

private:
    // Holds the folders of all the tests until cleanupTestCase() removes them.
    QTemporaryDir mRoot;
    // Counts up over the whole run and is never reset, so two rows of one test, or two passes of
    // one loop, do not share a folder.
    int mFolders = 0;

    // A fresh folder on the file system of the temporary folder (the home's).
    QString freshFolder()
    {
        // The first call gives "case1", the next "case2". Starting from an empty folder matters
        // because a file left in a trash would shift the numbers given to later names. An empty
        // string means that the folder could not be made.
        const QString path = mRoot.filePath(QStringLiteral("case%1").arg(++mFolders));
        return QDir().mkpath(path) ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(mRoot.isValid()); }
    // Removing the tree here turns a failed removal into a test failure.
    void cleanupTestCase() { QVERIFY(removeTree(mRoot.path())); }

    // Each row pairs the raw bytes of a file name with the text expected for it in Path=. The
    // encoding works byte by byte with upper-case hex digits: a space becomes %20, a percent sign
    // %25, and the two UTF-8 bytes of an accented e become %C3%A9.
    void homeTrashTakesFileWithItsInfo_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << QByteArray("beach.jpg") << QByteArray("beach.jpg");
        QTest::newRow("space, percent, non-ASCII letters")
            << QByteArray("a b%c \xc3\xa9t\xc3\xa9.jpg") << QByteArray("a%20b%25c%20%C3%A9t%C3%A9.jpg");
        // The bytes 0xFF and 0xFE cannot be decoded as UTF-8. They still have to arrive unchanged
        // in the trashed name, and in Path= as %FF%FE.
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("bad\xff\xfe.jpg") << QByteArray("bad%FF%FE.jpg");
        // Only the marks "-", "_", "." and "~" stay as they are here. The others are written as
        // hex, for example "+" as %2B and the apostrophe as %27.
        QTest::newRow("unreserved marks kept, others encoded") << QByteArray(
            "a-b_c~d.e+f=g#h?i&j'k(l).jpg") << QByteArray("a-b_c~d.e%2Bf%3Dg%23h%3Fi%26j%27k%28l%29.jpg");
        QTest::newRow("no extension") << QByteArray("README") << QByteArray("README");
    }
    void homeTrashTakesFileWithItsInfo()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, encoded);
        const QString folder = freshFolder();
        // The expected Path= below takes the folder's text over without encoding it. If the
        // temporary folder had, say, a space in its path, the comparison would fail for a reason
        // that has nothing to do with the Trash, so this stops first.
        QVERIFY(encodesAsItself(folder));
        const QString dataHome = folder + "/data";
        const QString picture = folder + '/' + fromFileName(name);
        const QByteArray bytes = randomBytes(3000, 5);
        QVERIFY(writeBytes(picture, bytes));

        // Neither the home nor the data home exists at this point, so the call has to make the
        // data home, the trash and its two folders by itself.
        Trash trash(environmentWith(folder + "/home", dataHome), fixedClock());
        const TrashOutcome outcome = trash.moveToTrash(picture);
        QCOMPARE(outcome.result, TrashResult::Trashed);
        QVERIFY(outcome.errorText.isEmpty());
        QCOMPARE(outcome.file.originalPath, picture);
        QCOMPARE(outcome.file.trashedPath, dataHome + "/Trash/files/" + fromFileName(name));
        QCOMPARE(outcome.file.infoPath, dataHome + "/Trash/info/" + fromFileName(name) + ".trashinfo");
        QVERIFY(!exists(picture));
        QCOMPARE(readBytes(outcome.file.trashedPath), bytes);
        QCOMPARE(QString::fromLatin1(readBytes(outcome.file.infoPath)),
            expectedInfo(folder.toLatin1() + '/' + encoded));
        // The entry tells where the file came from, so only its owner may read it.
        QCOMPARE(modeOf(outcome.file.infoPath), 0600);
        // The trash and both its folders have to be closed to other users, whatever the umask of
        // the test run is.
        for (const char *made : { "/Trash", "/Trash/files", "/Trash/info" })
            QCOMPARE(modeOf(dataHome + made), 0700);
    }

    // One Trash takes all the steps in order, so each name meets what the earlier steps left
    // behind. The number starts at 2 and goes in front of the first dot, which gives
    // "beach.2.tar.gz" and not "beach.tar.2.gz". A leading dot counts as the first one, hence
    // ".2.hidden", and a name without a dot gets the number at its end.
    void clashingNamesAreNumberedAsGLibDoes()
    {
        const QString folder = freshFolder();
        const QString dataHome = folder + "/data";
        Trash trash(environmentWith(folder, dataHome), fixedClock());
        const struct
        {
            const char *name;
            const char *trashedAs;
        } steps[] = {
            { "beach.jpg", "beach.jpg" },
            { "beach.jpg", "beach.2.jpg" },
            { "beach.jpg", "beach.3.jpg" },
            { "beach.tar.gz", "beach.tar.gz" },
            { "beach.tar.gz", "beach.2.tar.gz" },
            { ".hidden", ".hidden" },
            { ".hidden", ".2.hidden" },
            { "noext", "noext" },
            { "noext", "noext.2" },
        };
        // Every step writes different bytes, so the check of the content would notice if a later
        // picture had replaced an earlier one of the same name.
        int seed = 0;
        for (const auto &step : steps) {
            const QString picture = folder + '/' + QLatin1String(step.name);
            const QByteArray bytes = randomBytes(100, quint32(++seed));
            QVERIFY(writeBytes(picture, bytes));
            const TrashOutcome outcome = trash.moveToTrash(picture);
            QCOMPARE(outcome.result, TrashResult::Trashed);
            QCOMPARE(outcome.file.trashedPath, dataHome + "/Trash/files/" + QLatin1String(step.trashedAs));
            QCOMPARE(readBytes(outcome.file.trashedPath), bytes);
            // Path= keeps the name the picture had before. The number belongs only to the trash:
            // beach.2.jpg still records beach.jpg.
            QCOMPARE(QString::fromLatin1(readBytes(outcome.file.infoPath)),
                expectedInfo(bytesOf(folder) + '/' + step.name));
        }
    }

    // Another program may leave a file in files/ without its .trashinfo (or
    // be between writing the one and moving the other): its name is never
    // taken over.
    void fileWithoutInfoIsNeverReplaced()
    {
        const QString folder = freshFolder();
        const QString dataHome = folder + "/data";
        // Only files/ is made. The missing info/ is part of the case, and the trashing has to add
        // it.
        QVERIFY(QDir().mkpath(dataHome + "/Trash/files"));
        QVERIFY(writeBytes(dataHome + "/Trash/files/beach.jpg", "stray"));
        QVERIFY(writeBytes(folder + "/beach.jpg", "picture"));
        Trash trash(environmentWith(folder, dataHome), fixedClock());
        const TrashOutcome outcome = trash.moveToTrash(folder + "/beach.jpg");
        QCOMPARE(outcome.result, TrashResult::Trashed);
        QCOMPARE(outcome.file.trashedPath, dataHome + "/Trash/files/beach.2.jpg");
        QCOMPARE(readBytes(dataHome + "/Trash/files/beach.jpg"), QByteArray("stray"));
        QCOMPARE(readBytes(outcome.file.trashedPath), QByteArray("picture"));
        // The stray file must not gain an entry on the way. A beach.jpg.trashinfo left over from
        // trying that name first would make the stray look like the trashed picture.
        QCOMPARE(
            allEntries(dataHome + "/Trash/info"), QStringList { QStringLiteral("beach.2.jpg.trashinfo") });
    }

    // Both columns are relative to the folder of the row, except for the relative data home, which
    // is passed on as it stands.
    void dataHomeFollowsTheBaseDirectories_data()
    {
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("expectedTrash");
        QTest::newRow("XDG_DATA_HOME set, not yet made") << "/new/deeper/data"
                                                         << "/new/deeper/data/Trash";
        QTest::newRow("XDG_DATA_HOME with a trailing slash") << "/data/"
                                                             << "/data/Trash";
        QTest::newRow("XDG_DATA_HOME unset") << ""
                                             << "/home/.local/share/Trash";
        QTest::newRow("XDG_DATA_HOME relative: ignored") << "relative/data"
                                                         << "/home/.local/share/Trash";
    }
    void dataHomeFollowsTheBaseDirectories()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, expectedTrash);
        const QString folder = freshFolder();
        QVERIFY(makeFolder(folder + "/home"));
        QVERIFY(writeBytes(folder + "/beach.jpg", "picture"));
        // Only an absolute value is moved below the test's folder: "/data/" becomes that folder
        // followed by "/data/". Putting the folder in front of a relative one would make it
        // absolute, and the row would no longer test that such a value is ignored.
        const QString xdg = dataHome.startsWith('/') ? folder + dataHome : dataHome;
        Trash trash(environmentWith(folder + "/home", xdg), fixedClock());
        const TrashOutcome outcome = trash.moveToTrash(folder + "/beach.jpg");
        QCOMPARE(outcome.result, TrashResult::Trashed);
        // The whole path is compared, so a double slash left by the trailing slash of "/data/"
        // would fail as well.
        QCOMPARE(outcome.file.trashedPath, folder + expectedTrash + "/files/beach.jpg");
        QCOMPARE(readBytes(outcome.file.trashedPath), QByteArray("picture"));
    }

    void symlinkIsTrashedItself_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("to a picture") << false;
        QTest::newRow("dangling") << true;
    }
    // The rename has to move the link and leave its target alone. Following the link would trash
    // the real picture, or fail with a missing file in the dangling case.
    void symlinkIsTrashedItself()
    {
        QFETCH(bool, dangling);
        const QString folder = freshFolder();
        const QString target = folder + (dangling ? "/missing.jpg" : "/real.jpg");
        if (!dangling)
            QVERIFY(writeBytes(target, "picture"));
        QVERIFY(makeSymlink(target, folder + "/link.jpg"));
        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
        const TrashOutcome outcome = trash.moveToTrash(folder + "/link.jpg");
        QCOMPARE(outcome.result, TrashResult::Trashed);
        QVERIFY(!exists(folder + "/link.jpg"));
        // The target is read back from the trashed entry, which shows that it is still a symlink
        // with its text unchanged and not a copy of the picture.
        QCOMPARE(linkTarget(outcome.file.trashedPath), target);
        if (!dangling)
            QCOMPARE(readBytes(target), QByteArray("picture"));
    }

    void whatCannotBeTrashedIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "missing" << ENOENT;
        QTest::newRow("folder") << "folder" << EISDIR;
        QTest::newRow("relative path") << "relative" << EINVAL;
        QTest::newRow("not a file name (lone surrogate)") << "surrogate" << EINVAL;
        // The name is 250 letters plus ".jpg", 254 bytes, which still fits the usual limit of 255,
        // so the picture itself can be written. With the 10 characters of ".trashinfo" it needs
        // 264 and no longer fits.
        QTest::newRow("name too long for its .trashinfo") << "long" << ENAMETOOLONG;
        QTest::newRow("the home trash is a file") << "trash is a file" << ENOTDIR;
    }
    void whatCannotBeTrashedIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        const QString folder = freshFolder();
        const QString dataHome = folder + "/data";
        // The rows "missing" and "trash is a file" keep this path. In the first nothing is written
        // there, in the second the picture is fine and the trash is what stands in the way.
        QString path = folder + "/beach.jpg";
        if (kind == "folder")
            QVERIFY(makeFolder(path));
        else if (kind == "relative")
            path = QStringLiteral("beach.jpg");
        else if (kind == "surrogate")
            path = folder + "/a" + QChar(0xd800) + ".jpg";
        else if (kind == "long")
            path = folder + '/' + QString(250, QLatin1Char('x')) + ".jpg";
        // A plain file in the place of the trash folder makes every path below it fail with
        // ENOTDIR.
        if (kind == "trash is a file") {
            QVERIFY(QDir().mkpath(dataHome));
            QVERIFY(writeBytes(dataHome + "/Trash", "not a folder"));
        }
        // Only these two rows have a real picture at the path, so only they can check afterwards
        // that the refusal left its bytes alone.
        if (kind == "long" || kind == "trash is a file")
            QVERIFY(writeBytes(path, "picture"));

        Trash trash(environmentWith(folder, dataHome), fixedClock());
        const TrashOutcome outcome = trash.moveToTrash(path);
        QCOMPARE(outcome.result, TrashResult::Failed);
        QCOMPARE(outcome.errorText, sysText(error));
        if (kind == "long" || kind == "trash is a file")
            QCOMPARE(readBytes(path), QByteArray("picture"));
        struct stat st;
        if (kind == "folder")
            QVERIFY(lstatOf(path, &st) && S_ISDIR(st.st_mode));
        // Whether info/ has been made by then depends on how far the attempt came. If it is there
        // it has to be empty, since an entry would speak of a file that never arrived.
        if (exists(dataHome + "/Trash/info"))
            QCOMPARE(allEntries(dataHome + "/Trash/info"), QStringList());
    }

    // Where the home trash itself leads onto another volume, the rename
    // fails and the file stays: it is never copied there.
    void neverCopiedIntoATrashOnAnotherVolume()
    {
        const QString folder = freshFolder();
        TmpfsMount other(folder, 1 << 20, QStringLiteral("other"));
        if (!other.isValid())
            VORNET_MISSING_FIXTURE(other.error());
        QVERIFY(QDir().mkpath(folder + "/data"));
        QVERIFY(makeSymlink(other.path(), folder + "/data/Trash"));
        QVERIFY(writeBytes(folder + "/beach.jpg", "picture"));
        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
        const TrashOutcome outcome = trash.moveToTrash(folder + "/beach.jpg");
        QCOMPARE(outcome.result, TrashResult::Failed);
        QCOMPARE(outcome.errorText, sysText(EXDEV));
        QCOMPARE(readBytes(folder + "/beach.jpg"), QByteArray("picture"));
        QCOMPARE(allEntries(other.path() + "/files"), QStringList());
        QCOMPARE(allEntries(other.path() + "/info"), QStringList());
    }

    void otherVolumeUsesItsTopFolderTrash_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expectedTrash"); // below the volume; empty: refused
        QTest::addColumn<int>("error");
        const QString own = ".Trash-" + uidText();
        const QString shared = ".Trash/" + uidText();
        QTest::newRow("no .Trash: .Trash-$uid made") << "none" << own << 0;
        QTest::newRow(".Trash-$uid there already") << "own exists" << own << 0;
        QTest::newRow("sticky .Trash: .Trash/$uid made") << "sticky" << shared << 0;
        QTest::newRow("sticky .Trash with $uid there") << "sticky with uid" << shared << 0;
        QTest::newRow(".Trash a symlink to a sticky folder: unsafe") << "symlink" << own << 0;
        QTest::newRow(".Trash not sticky: unsafe") << "not sticky" << own << 0;
        QTest::newRow(".Trash a file: unsafe") << "file" << own << 0;
        QTest::newRow(".Trash/$uid a symlink: unsafe") << "uid symlink" << own << 0;
        QTest::newRow(".Trash-$uid a symlink: refused") << "own symlink" << QString() << ELOOP;
        QTest::newRow(".Trash-$uid a file: refused") << "own file" << QString() << ENOTDIR;
    }
    void otherVolumeUsesItsTopFolderTrash()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expectedTrash);
        QFETCH(int, error);
        const QString folder = freshFolder();
        TmpfsMount volume(folder, 4 << 20, QStringLiteral("volume"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        const QString top = volume.path();
        const QString own = top + "/.Trash-" + uidText();
        if (setup == "own exists")
            QVERIFY(makeFolder(own, 0700));
        if (setup == "sticky" || setup == "sticky with uid" || setup == "uid symlink")
            QVERIFY(makeFolder(top + "/.Trash", 01777));
        if (setup == "sticky with uid")
            QVERIFY(makeFolder(top + "/.Trash/" + uidText(), 0700));
        if (setup == "uid symlink") {
            QVERIFY(makeFolder(top + "/elsewhere", 0700));
            QVERIFY(makeSymlink(top + "/elsewhere", top + "/.Trash/" + uidText()));
        }
        if (setup == "symlink") {
            QVERIFY(makeFolder(top + "/sticky", 01777));
            QVERIFY(makeSymlink(top + "/sticky", top + "/.Trash"));
        }
        if (setup == "not sticky")
            QVERIFY(makeFolder(top + "/.Trash", 0777));
        if (setup == "file")
            QVERIFY(writeBytes(top + "/.Trash", "not a folder"));
        if (setup == "own symlink") {
            QVERIFY(makeFolder(top + "/elsewhere", 0700));
            QVERIFY(makeSymlink(top + "/elsewhere", own));
        }
        if (setup == "own file")
            QVERIFY(writeBytes(own, "not a folder"));
        QVERIFY(makeFolder(top + "/sub"));
        QVERIFY(makeFolder(top + "/sub/deeper"));
        const QString picture = top + "/sub/deeper/beach.jpg";
        QVERIFY(writeBytes(picture, "picture"));

        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
        const TrashOutcome outcome = trash.moveToTrash(picture);
        if (expectedTrash.isEmpty()) {
            QCOMPARE(outcome.result, TrashResult::Failed);
            QCOMPARE(outcome.errorText, sysText(error));
            QCOMPARE(readBytes(picture), QByteArray("picture"));
            QVERIFY(!exists(top + "/elsewhere/info"));
            return;
        }
        QCOMPARE(outcome.result, TrashResult::Trashed);
        const QString trashFolder = top + '/' + expectedTrash;
        QCOMPARE(outcome.file.trashedPath, trashFolder + "/files/beach.jpg");
        QCOMPARE(outcome.file.infoPath, trashFolder + "/info/beach.jpg.trashinfo");
        QCOMPARE(readBytes(outcome.file.trashedPath), QByteArray("picture"));
        QCOMPARE(QString::fromLatin1(readBytes(outcome.file.infoPath)), expectedInfo("sub/deeper/beach.jpg"));
        QCOMPARE(modeOf(trashFolder), 0700);
        // Nothing of the user's went into a trash that was judged unsafe.
        if (setup == "symlink")
            QCOMPARE(allEntries(top + "/sticky"), QStringList());
        if (setup == "uid symlink")
            QCOMPARE(allEntries(top + "/elsewhere"), QStringList());
        QVERIFY(!exists(folder + "/data/Trash"));
    }

    // A folder reached through a symlink from the home's file system is on
    // the volume it leads to: that volume's trash takes the file, and Path=
    // names its real place there.
    void folderThroughSymlinkGetsTheTrashOfItsVolume()
    {
        const QString folder = freshFolder();
        TmpfsMount volume(folder, 4 << 20, QStringLiteral("volume"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        QVERIFY(makeFolder(volume.path() + "/pics"));
        QVERIFY(makeSymlink(volume.path() + "/pics", folder + "/link"));
        QVERIFY(writeBytes(folder + "/link/beach.jpg", "picture"));
        QVERIFY(writeBytes(volume.path() + "/top.jpg", "top"));
        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());

        const TrashOutcome linked = trash.moveToTrash(folder + "/link/beach.jpg");
        QCOMPARE(linked.result, TrashResult::Trashed);
        const QString trashFolder = volume.path() + "/.Trash-" + uidText();
        QCOMPARE(linked.file.trashedPath, trashFolder + "/files/beach.jpg");
        QCOMPARE(QString::fromLatin1(readBytes(linked.file.infoPath)), expectedInfo("pics/beach.jpg"));

        const TrashOutcome top = trash.moveToTrash(volume.path() + "/top.jpg");
        QCOMPARE(top.result, TrashResult::Trashed);
        QCOMPARE(QString::fromLatin1(readBytes(top.file.infoPath)), expectedInfo("top.jpg"));
    }

    // exFAT through FUSE has no RENAME_NOREPLACE: the name in files/ is
    // claimed before a plain rename over the claim, so a file there is still
    // never replaced, and the restore goes the same way.
    void trashWithoutNoReplaceRename()
    {
        const QString folder = freshFolder();
        LoopMount volume(folder, LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        const QString trashFolder = volume.path() + "/.Trash-" + uidText();
        QVERIFY(QDir().mkpath(trashFolder + "/files"));
        QVERIFY(writeBytes(trashFolder + "/files/beach.jpg", "stray"));
        const QString picture = volume.path() + "/beach.jpg";
        QVERIFY(writeBytes(picture, "picture"));

        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
        CountingFaultInjector injector;
        trash.setFaultInjector(&injector);
        const TrashOutcome outcome = trash.moveToTrash(picture);
        QCOMPARE(outcome.result, TrashResult::Trashed);
        QVERIFY2(injector.callCount(FaultInjector::Call::Rename) > 1, "RENAME_NOREPLACE was not refused");
        QCOMPARE(outcome.file.trashedPath, trashFolder + "/files/beach.2.jpg");
        QCOMPARE(readBytes(trashFolder + "/files/beach.jpg"), QByteArray("stray"));
        QCOMPARE(readBytes(outcome.file.trashedPath), QByteArray("picture"));
        QCOMPARE(QString::fromLatin1(readBytes(outcome.file.infoPath)), expectedInfo("beach.jpg"));

        const RestoreOutcome restored = trash.restore(outcome.file);
        QCOMPARE(restored.result, RestoreResult::Restored);
        QCOMPARE(readBytes(picture), QByteArray("picture"));
        QVERIFY(!exists(outcome.file.infoPath));
        QCOMPARE(readBytes(trashFolder + "/files/beach.jpg"), QByteArray("stray"));
    }

    // Where RENAME_NOREPLACE is refused, another program that takes the name
    // after the refusal (before the claim, or before the rename) has its file
    // kept: a put takes the next number, a restore is refused. Nothing the
    // trash claimed is left behind.
    void aNameTakenMeanwhileIsNeverReplaced_data()
    {
        QTest::addColumn<bool>("exfat"); // else the local file system, the flag refused through the seam
        QTest::addColumn<bool>("restore");
        QTest::newRow("exFAT, into the trash") << true << false;
        QTest::newRow("exFAT, back out") << true << true;
        QTest::newRow("no RENAME_NOREPLACE, into the trash") << false << false;
        QTest::newRow("no RENAME_NOREPLACE, back out") << false << true;
    }
    void aNameTakenMeanwhileIsNeverReplaced()
    {
        QFETCH(bool, exfat);
        QFETCH(bool, restore);
        const QString folder = freshFolder();
        std::unique_ptr<LoopMount> volume;
        QString pictures = folder + "/pics";
        QString trashFolder = folder + "/data/Trash";
        if (exfat) {
            volume
                = std::make_unique<LoopMount>(folder, LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
            if (!volume->isValid())
                QSKIP(qPrintable(volume->error()));
            pictures = volume->path() + "/pics";
            trashFolder = volume->path() + "/.Trash-" + uidText();
        }
        QVERIFY(QDir().mkpath(pictures));
        const QString picture = pictures + "/beach.jpg";
        QVERIFY(writeBytes(picture, "picture"));
        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
        TrashedFile trashed;
        if (restore) {
            const TrashOutcome put = trash.moveToTrash(picture);
            QCOMPARE(put.result, TrashResult::Trashed);
            trashed = put.file;
        }
        const QString name = restore ? picture : trashFolder + "/files/beach.jpg";

        // After the first rename, refused, another program takes the name
        // wherever it is free before the trash's next step.
        CountingFaultInjector injector;
        struct Intruder : FaultInjector
        {
            CountingFaultInjector *counts;
            QString path;
            bool refuse;
            int renames = 0;
            bool intruded = false;
            int errorFor(Call call) override
            {
                const int error = counts->errorFor(call);
                if (call == Call::Rename && ++renames == 1)
                    return refuse ? EINVAL : error;
                if (renames >= 1 && (call == Call::Create || call == Call::Rename) && !exists(path))
                    intruded = writeBytes(path, "stray");
                return error;
            }
        } intruder;
        intruder.counts = &injector;
        intruder.path = name;
        intruder.refuse = !exfat;
        trash.setFaultInjector(&intruder);
        if (restore) {
            const RestoreOutcome back = trash.restore(trashed);
            trash.setFaultInjector(nullptr);
            QVERIFY(intruder.intruded);
            QCOMPARE(back.result, RestoreResult::NameTaken);
            QCOMPARE(back.errorText, sysText(EEXIST));
            QCOMPARE(readBytes(picture), QByteArray("stray"));
            QCOMPARE(allEntries(pictures), QStringList { "beach.jpg" });
            QCOMPARE(readBytes(trashed.trashedPath), QByteArray("picture"));
            QVERIFY(exists(trashed.infoPath));
            QVERIFY(trash.isStillTrashed(trashed));
        } else {
            const TrashOutcome put = trash.moveToTrash(picture);
            trash.setFaultInjector(nullptr);
            QVERIFY(intruder.intruded);
            QCOMPARE(put.result, TrashResult::Trashed);
            QCOMPARE(put.file.trashedPath, trashFolder + "/files/beach.2.jpg");
            QCOMPARE(readBytes(put.file.trashedPath), QByteArray("picture"));
            QCOMPARE(readBytes(name), QByteArray("stray"));
            QCOMPARE(allEntries(trashFolder + "/files"), (QStringList { "beach.2.jpg", "beach.jpg" }));
            QCOMPARE(allEntries(trashFolder + "/info"), QStringList { "beach.2.jpg.trashinfo" });
            QVERIFY(!exists(picture));
        }
    }

    // What GLib's "gio trash" makes of the same pictures: the same names in
    // files/, the same .trashinfo, to the byte but for the time.
    void sameAsGioInTheHomeTrash()
    {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio is not installed (libglib2.0-bin)");
        const QString folder = freshFolder();
        const QString home = folder + "/home";
        QVERIFY(makeFolder(home));
        QVERIFY(makeFolder(folder + "/pics"));
        // Names that occur twice make both programs number them. The others cover spaces, percent
        // signs, accented letters, bytes that are not UTF-8 and a double extension.
        const QList<QByteArray> names { "beach.jpg", "beach.jpg", "a b%c \xc3\xa9t\xc3\xa9.jpg",
            "a b%c \xc3\xa9t\xc3\xa9.jpg", "bad\xff\xfe.jpg", "beach.tar.gz", "beach.tar.gz" };

        // The pictures are trashed from the same paths in both rounds, so the Path= lines have to
        // be identical. The separate data homes keep the two trashes apart.
        const QString gioData = folder + "/gio-data";
        for (const QByteArray &name : names) {
            const QString picture = folder + "/pics/" + fromFileName(name);
            QVERIFY(writeBytes(picture, name));
            QString why;
            QVERIFY2(runGioTrash(gio, picture, home, gioData, &why), qPrintable(why));
            QVERIFY(!exists(picture));
        }
        const QString ourData = folder + "/our-data";
        // No clock is passed, so the real time is recorded, as gio does. compareTrashes() allows
        // for the time between the two rounds.
        Trash trash(environmentWith(home, ourData));
        for (const QByteArray &name : names) {
            const QString picture = folder + "/pics/" + fromFileName(name);
            QVERIFY(writeBytes(picture, name));
            QCOMPARE(trash.moveToTrash(picture).result, TrashResult::Trashed);
        }
        compareTrashes(gioData + "/Trash", ourData + "/Trash");
        // Two empty trashes would also compare as equal. The count makes sure that every one of
        // the pictures arrived, the repeated names included.
        QCOMPARE(allEntries(ourData + "/Trash/files").size(), names.size());
    }

    // The same on a volume of its own, in both forms of its trash. gio takes
    // no tmpfs for a volume with a trash, so this is an ext4 image.
    void sameAsGioInATopFolderTrash_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::newRow(".Trash-$uid") << false;
        QTest::newRow(".Trash/$uid") << true;
    }
    void sameAsGioInATopFolderTrash()
    {
        QFETCH(bool, sticky);
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio is not installed (libglib2.0-bin)");
        const QString folder = freshFolder();
        LoopMount volume(folder,
            LoopMount::kernel(QStringLiteral("mkfs.ext4"), { QStringLiteral("-q"), QStringLiteral("-F") },
                QStringLiteral("e2fsprogs")),
            16 << 20, QStringLiteral("ext4"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        const QString top = volume.path();
        if (sticky)
            QVERIFY(makeFolder(top + "/.Trash", 01777));
        QVERIFY(makeFolder(top + "/sub"));
        const QString trashName = sticky ? ".Trash/" + uidText() : ".Trash-" + uidText();
        const QList<QByteArray> names { "beach.jpg", "beach.jpg", "a b%c \xc3\xa9.jpg", "bad\xff.jpg" };

        for (const QByteArray &name : names) {
            const QString picture = top + "/sub/" + fromFileName(name);
            QVERIFY(writeBytes(picture, name));
            QString why;
            QVERIFY2(runGioTrash(gio, picture, folder, folder + "/data", &why), qPrintable(why));
        }
        // gio's trash is put aside for ours to start from nothing.
        QVERIFY(::rename(bytesOf(top + '/' + trashName).constData(), bytesOf(top + "/gio-trash").constData())
            == 0);
        Trash trash(environmentWith(folder, folder + "/data"));
        for (const QByteArray &name : names) {
            const QString picture = top + "/sub/" + fromFileName(name);
            QVERIFY(writeBytes(picture, name));
            QCOMPARE(trash.moveToTrash(picture).result, TrashResult::Trashed);
        }
        compareTrashes(top + "/gio-trash", top + '/' + trashName);
        QCOMPARE(allEntries(top + '/' + trashName + "/files").size(), names.size());
        QCOMPARE(modeOf(top + '/' + trashName), modeOf(top + "/gio-trash"));
    }

    // Failing each call of a trashing in turn: the picture is always whole,
    // in exactly one place (where it was, or in a trash with its
    // .trashinfo), and no trash holds an entry without its file or a file
    // without its entry.
    void everyFailureLeavesThePictureInOneKnownPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("home trash") << "home";
        QTest::newRow(".Trash-$uid") << "own";
        QTest::newRow(".Trash/$uid") << "shared";
        QTest::newRow(".Trash-$uid on exFAT (no RENAME_NOREPLACE)") << "exfat";
    }
    void everyFailureLeavesThePictureInOneKnownPlace()
    {
        QFETCH(QString, place);
        const QByteArray picture = randomBytes(20000, 9);
        const QByteArray earlier = randomBytes(20000, 10);
        for (int number = 1;; ++number) {
            const QString folder = freshFolder();
            QVERIFY(!folder.isEmpty());
            std::unique_ptr<TmpfsMount> tmpfs;
            std::unique_ptr<LoopMount> exfat;
            if (place == "exfat")
                exfat = std::make_unique<LoopMount>(folder, LoopMount::exfat(), 16 << 20, "volume");
            else
                tmpfs = std::make_unique<TmpfsMount>(folder, 4 << 20, "volume");
            if (exfat && !exfat->isValid())
                VORNET_MISSING_FIXTURE(exfat->error());
            if (tmpfs && !tmpfs->isValid())
                VORNET_MISSING_FIXTURE(tmpfs->error());
            const QString volume = exfat ? exfat->path() : tmpfs->path();
            const QString pictures = place == "home" ? folder + "/pics" : volume + "/pics";
            QVERIFY(makeFolder(pictures));
            if (place == "shared")
                QVERIFY(makeFolder(volume + "/.Trash", 01777));
            const QStringList trashes { folder + "/data/Trash", volume + "/.Trash-" + uidText(),
                volume + "/.Trash/" + uidText() };

            // An earlier picture of the same name is in the trash already, so
            // that the numbering is part of what fails.
            Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
            QVERIFY(writeBytes(pictures + "/beach.jpg", earlier));
            QVERIFY(trash.moveToTrash(pictures + "/beach.jpg").ok());
            QVERIFY(writeBytes(pictures + "/beach.jpg", picture));

            CountingFaultInjector injector;
            injector.failCallNumber(number, EIO);
            trash.setFaultInjector(&injector);
            const TrashOutcome outcome = trash.moveToTrash(pictures + "/beach.jpg");
            const QString call = number <= injector.callCount()
                ? QString::fromLatin1(callName(injector.calls()[std::size_t(number - 1)]))
                : QStringLiteral("none");
            const QByteArray context = QStringLiteral("call %1 (%2) failed").arg(number).arg(call).toUtf8();

            QStringList holding;
            if (readBytes(pictures + "/beach.jpg") == picture)
                holding << pictures + "/beach.jpg";
            int earlierCopies = 0;
            for (const QString &trashFolder : trashes) {
                const TrashContents contents = contentsOf(trashFolder);
                QVERIFY2(contents.files == contents.infos, context.constData());
                for (const QString &name : contents.files) {
                    const QByteArray bytes = readBytes(trashFolder + "/files/" + name);
                    if (bytes == picture)
                        holding << trashFolder + "/files/" + name;
                    if (bytes == earlier)
                        ++earlierCopies;
                }
            }
            QVERIFY2(holding.size() == 1, qPrintable(context + ": in " + holding.join(", ").toUtf8()));
            QVERIFY2(earlierCopies == 1, context.constData());
            if (outcome.ok()) {
                QCOMPARE(holding.first(), outcome.file.trashedPath);
                QVERIFY2(QString::fromLatin1(readBytes(outcome.file.infoPath)).contains("beach.jpg\n"),
                    context.constData());
            } else {
                QCOMPARE(holding.first(), pictures + "/beach.jpg");
                QVERIFY2(!outcome.errorText.isEmpty(), context.constData());
            }
            if (injector.failuresInjected() == 0) {
                QVERIFY(outcome.ok());
                QVERIFY(outcome.file.trashedPath.endsWith("/files/beach.2.jpg"));
                break;
            }
        }
    }

    // A link into the trash leaves the file under its own name as well, as
    // the same file, numbered as a move would be; taking it back removes
    // the trash's name and .trashinfo, but only while the original name
    // still leads to the file.
    void linkIntoTrashAndTakeItBack_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("original replaced") << "replaced";
        QTest::newRow("original removed") << "removed";
    }
    void linkIntoTrashAndTakeItBack()
    {
        QFETCH(QString, meanwhile);
        const QString folder = freshFolder();
        QVERIFY(encodesAsItself(folder));
        const QString dataHome = folder + "/data";
        const QString picture = folder + "/beach.jpg";
        const QByteArray bytes = randomBytes(2000, 9);
        QVERIFY(writeBytes(picture, bytes));
        QVERIFY(makeFolder(dataHome));
        QVERIFY(makeFolder(dataHome + "/Trash", 0700));
        QVERIFY(makeFolder(dataHome + "/Trash/files", 0700));
        // This file has no entry in info/, so the link has to give way to the number 2 just as a
        // move would.
        QVERIFY(writeBytes(dataHome + "/Trash/files/beach.jpg", "another beach"));

        Trash trash(environmentWith(folder + "/home", dataHome), fixedClock());
        const TrashOutcome linked = trash.linkIntoTrash(picture);
        QCOMPARE(linked.result, TrashResult::Trashed);
        QCOMPARE(linked.file.trashedPath, dataHome + "/Trash/files/beach.2.jpg");
        QCOMPARE(QString::fromLatin1(readBytes(linked.file.infoPath)), expectedInfo(picture.toLatin1()));
        struct stat original;
        struct stat inTrash;
        QVERIFY(lstatOf(picture, &original) && lstatOf(linked.file.trashedPath, &inTrash));
        // The same inode means a second name for the same file. A copy would have the same bytes
        // but an inode of its own.
        QCOMPARE(inTrash.st_ino, original.st_ino);
        QCOMPARE(readBytes(picture), bytes);

        // Removing the original name leaves the data alive through the trash's link. That link
        // still holds the inode, so the new picture gets a different one and can be told from the
        // old.
        if (meanwhile == QLatin1String("replaced")) {
            QVERIFY(QFile::remove(picture));
            QVERIFY(writeBytes(picture, "a new picture"));
        } else if (meanwhile == QLatin1String("removed")) {
            QVERIFY(QFile::remove(picture));
        }
        const bool takenBack = trash.takeBackLink(linked.file);
        // In the other two rows the name in the trash is the last one the old picture has. Taking
        // it back there would lose the picture, so the call has to refuse.
        QCOMPARE(takenBack, meanwhile.isEmpty());
        // The link and its entry go together or stay together.
        QCOMPARE(exists(linked.file.trashedPath), !takenBack);
        QCOMPARE(exists(linked.file.infoPath), !takenBack);
        if (takenBack)
            QCOMPARE(readBytes(picture), bytes);
        else
            QCOMPARE(readBytes(linked.file.trashedPath), bytes);
        QCOMPARE(readBytes(dataHome + "/Trash/files/beach.jpg"), QByteArray("another beach"));
    }

    // Without hard links (exFAT) nothing is linked and nothing is left.
    void noLinksOnExfat()
    {
        const QString folder = freshFolder();
        LoopMount volume(folder, LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        const QString picture = volume.path() + "/beach.jpg";
        QVERIFY(writeBytes(picture, "a beach"));
        Trash trash(environmentWith(folder + "/home", folder + "/data"), fixedClock());
        const TrashOutcome linked = trash.linkIntoTrash(picture);
        QCOMPARE(linked.result, TrashResult::NoLinks);
        QCOMPARE(readBytes(picture), QByteArray("a beach"));
        const TrashContents contents = contentsOf(volume.path() + "/.Trash-" + uidText());
        QCOMPARE(contents.files, QStringList());
        QCOMPARE(contents.infos, QStringList());
    }

    void restorePutsTheFileBack_data()
    {
        QTest::addColumn<bool>("otherVolume");
        QTest::addColumn<bool>("symlink");
        QTest::newRow("home trash") << false << false;
        QTest::newRow("top folder trash") << true << false;
        QTest::newRow("symlink, home trash") << false << true;
    }
    void restorePutsTheFileBack()
    {
        QFETCH(bool, otherVolume);
        QFETCH(bool, symlink);
        const QString folder = freshFolder();
        TmpfsMount volume(folder, 4 << 20, QStringLiteral("volume"));
        if (otherVolume && !volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        const QString picture = (otherVolume ? volume.path() : folder) + "/a b\xc3\xa9.jpg";
        if (symlink)
            QVERIFY(makeSymlink(QStringLiteral("elsewhere.jpg"), picture));
        else
            QVERIFY(writeBytes(picture, "picture"));
        struct stat before;
        QVERIFY(lstatOf(picture, &before));
        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
        const TrashOutcome trashed = trash.moveToTrash(picture);
        QCOMPARE(trashed.result, TrashResult::Trashed);

        const RestoreOutcome outcome = trash.restore(trashed.file);
        QCOMPARE(outcome.result, RestoreResult::Restored);
        QVERIFY(!outcome.infoKept);
        struct stat after;
        QVERIFY(lstatOf(picture, &after));
        QCOMPARE(after.st_ino, before.st_ino);
        if (symlink)
            QCOMPARE(linkTarget(picture), QStringLiteral("elsewhere.jpg"));
        else
            QCOMPARE(readBytes(picture), QByteArray("picture"));
        QVERIFY(!exists(trashed.file.trashedPath));
        QVERIFY(!exists(trashed.file.infoPath));
    }

    // Each row changes one thing between the trashing and the restore. The error column is the
    // system error expected in the text.
    void restoreRefusesAndChangesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("error"); // 0: no system reason
        QTest::newRow("name taken by a file") << "taken" << int(RestoreResult::NameTaken) << EEXIST;
        // The link leads nowhere, but the name is in use all the same, and restoring over it would
        // destroy the link.
        QTest::newRow("name taken by a dangling symlink")
            << "taken by link" << int(RestoreResult::NameTaken) << EEXIST;
        QTest::newRow("trashed file replaced by another") << "replaced" << int(RestoreResult::Changed) << 0;
        QTest::newRow("trashed file grown") << "grown" << int(RestoreResult::Changed) << 0;
        QTest::newRow("trashed file's time changed") << "touched" << int(RestoreResult::Changed) << 0;
        // A missing trashed file and a missing original folder both carry ENOENT. The result tells
        // them apart: Changed for the file in the trash, Failed for the place it should go back
        // to.
        QTest::newRow("trashed file gone") << "gone" << int(RestoreResult::Changed) << ENOENT;
        QTest::newRow("original folder gone") << "folder gone" << int(RestoreResult::Failed) << ENOENT;
    }
    void restoreRefusesAndChangesNothing()
    {
        QFETCH(QString, change);
        QFETCH(int, result);
        QFETCH(int, error);
        const QString folder = freshFolder();
        QVERIFY(makeFolder(folder + "/pics"));
        const QString picture = folder + "/pics/beach.jpg";
        QVERIFY(writeBytes(picture, "picture"));
        Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
        const TrashOutcome trashed = trash.moveToTrash(picture);
        QCOMPARE(trashed.result, TrashResult::Trashed);
        const QString inTrash = trashed.file.trashedPath;
        QByteArray expectedInTrash = "picture";
        if (change == "taken")
            QVERIFY(writeBytes(picture, "newcomer"));
        if (change == "taken by link")
            QVERIFY(makeSymlink(folder + "/missing", picture));
        if (change == "replaced") {
            // Made before the old one goes, so that it cannot get its inode.
            QVERIFY(writeBytes(folder + "/other", "picture"));
            QVERIFY(::rename(bytesOf(folder + "/other").constData(), bytesOf(inTrash).constData()) == 0);
        }
        // The new content is 8 bytes where "picture" has 7.
        if (change == "grown") {
            QVERIFY(writeBytes(inTrash, "picture+"));
            expectedInTrash = "picture+";
        }
        if (change == "touched") {
            // The first time is that of the last access and is left as it is. The second sets the
            // modification time to a fixed old moment, while the bytes and the size stay the same.
            const timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
            QVERIFY(::utimensat(AT_FDCWD, bytesOf(inTrash).constData(), times, 0) == 0);
        }
        if (change == "gone")
            QVERIFY(::unlink(bytesOf(inTrash).constData()) == 0);
        // rmdir takes only an empty folder, and this one is empty because its one picture has been
        // moved to the trash.
        if (change == "folder gone")
            QVERIFY(::rmdir(bytesOf(folder + "/pics").constData()) == 0);

        const RestoreOutcome outcome = trash.restore(trashed.file);
        QCOMPARE(int(outcome.result), result);
        // Where the refusal has no system error behind it, the text has to be empty.
        QCOMPARE(outcome.errorText, error ? sysText(error) : QString());
        // A refusal keeps the entry, since without it the trash would no longer say where the file
        // came from.
        QVERIFY(exists(trashed.file.infoPath));
        if (change != "gone")
            QCOMPARE(readBytes(inTrash), expectedInTrash);
        if (change == "taken")
            QCOMPARE(readBytes(picture), QByteArray("newcomer"));
        if (change == "taken by link")
            QCOMPARE(linkTarget(picture), folder + "/missing");
        // In these rows nothing was put at the original name, so anything found there would come
        // from a restore that should not have happened.
        if (change == "replaced" || change == "grown" || change == "touched" || change == "gone")
            QVERIFY(!exists(picture));
    }

    // Failing each call of a restore in turn: the picture is in exactly one
    // place, and its .trashinfo goes only once it is back.
    void everyFailureOfARestoreLeavesThePictureInOnePlace()
    {
        const QByteArray picture = randomBytes(5000, 11);
        // The same scheme as for the trashing: one call fails per pass, until the number is beyond
        // the last call. The injector is set only after the trashing, so just the calls of the
        // restore are counted.
        for (int number = 1;; ++number) {
            const QString folder = freshFolder();
            const QString original = folder + "/beach.jpg";
            QVERIFY(writeBytes(original, picture));
            Trash trash(environmentWith(folder, folder + "/data"), fixedClock());
            const TrashOutcome trashed = trash.moveToTrash(original);
            QVERIFY(trashed.ok());

            CountingFaultInjector injector;
            injector.failCallNumber(number, EIO);
            trash.setFaultInjector(&injector);
            const RestoreOutcome outcome = trash.restore(trashed.file);
            const QByteArray context = QByteArray("call ") + QByteArray::number(number) + " failed";
            const bool back = readBytes(original) == picture;
            const bool inTrash = readBytes(trashed.file.trashedPath) == picture;
            // With two booleans, "not equal" means exactly one of them: the picture is neither
            // lost nor in both places.
            QVERIFY2(back != inTrash, context.constData());
            QVERIFY2(back == outcome.ok(), context.constData());
            // If only the removal of the entry fails, the picture is back, the outcome is a
            // success and infoKept is set. The entry may thus exist when the restore failed or
            // when infoKept says so, and must be gone otherwise.
            QVERIFY2(exists(trashed.file.infoPath) == (!back || outcome.infoKept), context.constData());
            if (!outcome.ok())
                QCOMPARE(outcome.errorText, sysText(EIO));
            if (injector.failuresInjected() == 0) {
                QVERIFY(outcome.ok());
                QVERIFY(!outcome.infoKept);
                break;
            }
        }
    }

private:
    // "gio trash" of one file, with HOME and XDG_DATA_HOME as given. The
    // file is named by its URI so that bytes that are not UTF-8 reach gio
    // unchanged.
    static bool runGioTrash(
        const QString &gio, const QString &path, const QString &home, const QString &dataHome, QString *why)
    {
        QProcess process;
        // Starting from the environment of the test keeps what gio needs to run, such as PATH.
        // Only the two variables that decide on the trash are replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        process.setProcessEnvironment(environment);
        const QString uri = "file://" + QString::fromLatin1(bytesOf(path).toPercentEncoding("/"));
        process.start(gio, { QStringLiteral("trash"), uri });
        // Waits for at most a minute. If gio has not finished by then, the run counts as failed.
        const bool finished = process.waitForFinished(60000);
        *why = QString::fromLocal8Bit(process.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Both trashes hold the same names in files/ and info/, with the same
    // .trashinfo but for the deletion time, which has the same form and is
    // near.
    static void compareTrashes(const QString &theirs, const QString &ours)
    {
        // The names are compared first because the loops below go through the names on one side
        // and open the same ones on the other.
        QCOMPARE(allEntries(ours + "/files"), allEntries(theirs + "/files"));
        QCOMPARE(allEntries(ours + "/info"), allEntries(theirs + "/info"));
        // The match starts at the line break before DeletionDate and has to reach the end of the
        // text. This pins the form of the date and also that nothing follows it.
        static const QRegularExpression date(
            QStringLiteral("\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n$"));
        for (const QString &name : allEntries(ours + "/info")) {
            const QString mine = QString::fromLatin1(readBytes(ours + "/info/" + name));
            const QString gios = QString::fromLatin1(readBytes(theirs + "/info/" + name));
            const QRegularExpressionMatch myDate = date.match(mine);
            const QRegularExpressionMatch gioDate = date.match(gios);
            QVERIFY2(myDate.hasMatch(), qPrintable(mine));
            QVERIFY2(gioDate.hasMatch(), qPrintable(gios));
            // Cutting both texts where the match starts leaves the header and the Path= line,
            // which have to be equal to the byte.
            QCOMPARE(mine.left(myDate.capturedStart()), gios.left(gioDate.capturedStart()));
            const QDateTime mineAt = QDateTime::fromString(myDate.captured(1), Qt::ISODate);
            const QDateTime gioAt = QDateTime::fromString(gioDate.captured(1), Qt::ISODate);
            // The same picture was trashed once in each round, some time apart. Two minutes leave
            // room for a slow machine, yet a time in another zone would still be noticed.
            QVERIFY(qAbs(gioAt.secsTo(mineAt)) <= 120);
            QCOMPARE(modeOf(ours + "/info/" + name), modeOf(theirs + "/info/" + name));
        }
        for (const QString &name : allEntries(ours + "/files"))
            QCOMPARE(readBytes(ours + "/files/" + name), readBytes(theirs + "/files/" + name));
    }
};

VORNET_TEST(TrashTest)

#include "tst_trash.moc"
