// SPDX-License-Identifier: MIT
// Finding the sidecars of a picture in its folder (.xmp in both forms,
// RawTherapee's .pp3 and DxO's .dop in the whole name's), and the names they
// take when the picture is filed under another name.
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "files/FileMask.h"
#include "files/FileNames.h"
#include "files/FolderReader.h"
#include "files/Sidecars.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet::files;
using vornet::test::LoopMount;
using vornet::test::removeTree;

namespace {

// Runs Sidecars::of and Sidecars::renamed over tables of names. The lookup tests fill a real
// temporary folder, ask for the sidecars of one picture and compare both the names and their
// order; the renaming test works on strings and needs no folder. The lookup table holds names as
// raw bytes, because some are not UTF-8, and they go through fromFileName before they are looked
// up or compared. The mask Pictures is handed to each lookup, and the pair rows rest on it
// matching IMG_1.CR2 although its patterns are in lower case.
const FileMask Pictures(QStringLiteral("*.jpg;*.gif;*.png;*.cr2;*.nef;*.dng"));

// Files of these names (bytes, as the system names them) in folder.
bool makeFiles(const QString &folder, const QList<QByteArray> &names)
{
    for (const QByteArray &name : names) {
        // The folder is encoded but the name is appended as it stands, so bytes that are not UTF-8
        // reach the disk unchanged.
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        // O_EXCL makes a name that already exists an error. On a file system that ignores letter
        // case, a.jpg.xmp and a.jpg.XMP would fail here instead of silently becoming one file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1 || ::close(fd) != 0)
            return false;
    }
    return true;
}

// Keeps the order of the list, which matters because QCOMPARE compares lists element by element.
QStringList namesOf(const QList<QByteArray> &bytes)
{
    QStringList names;
    for (const QByteArray &name : bytes)
        names << fromFileName(name);
    return names;
}

} // namespace

class SidecarsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finds_data()
    {
        QTest::addColumn<QList<QByteArray>>("folder");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QList<QByteArray>>("sidecars");
        using L = QList<QByteArray>;
        QTest::newRow("none") << L { "a.jpg", "b.jpg.xmp" } << QByteArray("a.jpg") << L {};
        QTest::newRow("name.ext.xmp")
            << L { "a.jpg", "a.jpg.xmp", "b.jpg" } << QByteArray("a.jpg") << L { "a.jpg.xmp" };
        QTest::newRow("base.xmp") << L { "a.jpg", "a.xmp", "ab.xmp" } << QByteArray("a.jpg") << L { "a.xmp" };
        QTest::newRow("both forms, own first")
            << L { "a.jpg", "a.xmp", "a.jpg.xmp" } << QByteArray("a.jpg") << L { "a.jpg.xmp", "a.xmp" };
        QTest::newRow("letter case of the extension")
            << L { "a.jpg", "a.jpg.XMP", "a.Xmp" } << QByteArray("a.jpg") << L { "a.jpg.XMP", "a.Xmp" };
        // Two files where letter case counts, in the file list's order.
        QTest::newRow("two spellings side by side") << L { "a.jpg", "a.jpg.xmp", "a.jpg.XMP" }
                                                    << QByteArray("a.jpg") << L { "a.jpg.XMP", "a.jpg.xmp" };
        // Linux tells these apart: the sidecar of another picture is not this one's.
        QTest::newRow("letter case of the name counts")
            << L { "a.jpg", "A.jpg.xmp", "A.xmp" } << QByteArray("a.jpg") << L {};
        QTest::newRow("RAW+JPEG pair shares base.xmp: JPEG")
            << L { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp" } << QByteArray("IMG_1.JPG") << L {};
        QTest::newRow("RAW+JPEG pair shares base.xmp: RAW")
            << L { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp" } << QByteArray("IMG_1.CR2") << L {};
        QTest::newRow("RAW+JPEG pair: own sidecars still follow")
            << L { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "IMG_1.JPG.xmp" } << QByteArray("IMG_1.JPG")
            << L { "IMG_1.JPG.xmp" };
        QTest::newRow("the last of the pair takes base.xmp")
            << L { "IMG_1.CR2", "IMG_1.xmp" } << QByteArray("IMG_1.CR2") << L { "IMG_1.xmp" };
        QTest::newRow("other pictures of the base")
            << L { "p.jpg", "p.png", "p.gif", "p.xmp" } << QByteArray("p.png") << L {};
        QTest::newRow("a file that is no picture keeps nothing")
            << L { "p.jpg", "p.txt", "p.xmp" } << QByteArray("p.jpg") << L { "p.xmp" };
        QTest::newRow("a sidecar is no other picture")
            << L { "p.jpg", "p.gif.xmp", "p.xmp" } << QByteArray("p.jpg") << L { "p.xmp" };
        QTest::newRow("a picture with a longer base keeps nothing")
            << L { "p.jpg", "p.1.jpg", "p.xmp" } << QByteArray("p.jpg") << L { "p.xmp" };
        QTest::newRow("name without extension")
            << L { "scan", "scan.xmp", "scan.jpg" } << QByteArray("scan") << L {};
        QTest::newRow("non-UTF-8 name")
            << L { "caf\xe9.jpg", "caf\xe9.jpg.xmp", "caf\xe9.xmp", "cafe.xmp" } << QByteArray("caf\xe9.jpg")
            << L { "caf\xe9.jpg.xmp", "caf\xe9.xmp" };
        QTest::newRow("a longer name is another picture's")
            << L { "a.jpg", "a.b.xmp", "a.jpg.jpg.xmp", "a.jpgx.xmp", "ab.jpg.xmp" } << QByteArray("a.jpg")
            << L {};
        QTest::newRow("the ending is whole")
            << L { "a.jpg", "a.jpg.xmpx", "a.jpgxmp", "a.jpg.xm" } << QByteArray("a.jpg") << L {};
        QTest::newRow("a name of letters that fold like an ending")
            << L { "a.jpg", "a.jpg.\xe2\x84\xaamp" } << QByteArray("a.jpg") << L {};
        QTest::newRow("non-UTF-8 pair")
            << L { "\xff.jpg", "\xff.nef", "\xff.xmp" } << QByteArray("\xff.jpg") << L {};
        // RawTherapee and DxO PhotoLab write the whole name only.
        QTest::newRow("name.ext.pp3") << L { "IMG_1.CR2", "IMG_1.CR2.pp3", "IMG_2.CR2.pp3" }
                                      << QByteArray("IMG_1.CR2") << L { "IMG_1.CR2.pp3" };
        QTest::newRow("name.ext.dop") << L { "IMG_1.CR2", "IMG_1.CR2.dop", "IMG_1.dop" }
                                      << QByteArray("IMG_1.CR2") << L { "IMG_1.CR2.dop" };
        QTest::newRow("base.pp3 and base.dop are no sidecars")
            << L { "a.jpg", "a.pp3", "a.dop", "a.PP3" } << QByteArray("a.jpg") << L {};
        QTest::newRow("every editor's, own first")
            << L { "a.jpg", "a.xmp", "a.jpg.xmp", "a.jpg.pp3", "a.jpg.dop", "a.pp3" } << QByteArray("a.jpg")
            << L { "a.jpg.dop", "a.jpg.pp3", "a.jpg.xmp", "a.xmp" };
        QTest::newRow("letter case of .pp3, .dop") << L { "a.jpg", "a.jpg.PP3", "a.jpg.Dop" }
                                                   << QByteArray("a.jpg") << L { "a.jpg.Dop", "a.jpg.PP3" };
        QTest::newRow("letter case of the name counts for .pp3")
            << L { "a.jpg", "A.jpg.pp3", "a.JPG.dop" } << QByteArray("a.jpg") << L {};
        // Each of a RAW+JPEG pair has its own; nothing of theirs is shared.
        QTest::newRow("RAW+JPEG pair: each its own .pp3 and .dop")
            << L { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.CR2.pp3", "IMG_1.JPG.pp3", "IMG_1.CR2.dop", "IMG_1.pp3" }
            << QByteArray("IMG_1.JPG") << L { "IMG_1.JPG.pp3" };
        // "scan.pp3" is the whole name and ".pp3", of "scan" alone.
        QTest::newRow("name without extension: its .pp3")
            << L { "scan", "scan.pp3", "scan.jpg", "scan.xmp" } << QByteArray("scan") << L { "scan.pp3" };
        QTest::newRow("name without extension: no picture's .pp3")
            << L { "scan", "scan.pp3", "scan.jpg" } << QByteArray("scan.jpg") << L {};
        QTest::newRow("the .pp3 and .dop endings are whole")
            << L { "a.jpg", "a.jpg.pp", "a.jpg.pp3x", "a.jpgpp3", "a.jpg.do", "a.jpg.dopp" }
            << QByteArray("a.jpg") << L {};
        QTest::newRow("another picture's sidecar of a sidecar")
            << L { "a.jpg", "a.jpg.pp3.xmp", "a.jpg.xmp.pp3" } << QByteArray("a.jpg") << L {};
        QTest::newRow("non-UTF-8 name: .pp3 and .dop")
            << L { "caf\xe9.jpg", "caf\xe9.jpg.pp3", "caf\xe9.jpg.dop", "caf\xe9.pp3" }
            << QByteArray("caf\xe9.jpg") << L { "caf\xe9.jpg.dop", "caf\xe9.jpg.pp3" };
    }
    void finds()
    {
        QFETCH(QList<QByteArray>, folder);
        QFETCH(QByteArray, picture);
        QFETCH(QList<QByteArray>, sidecars);
        QTemporaryDir tmp;
        // QTemporaryDir cannot remove names that are not UTF-8 itself.
        const auto cleanup = qScopeGuard([&tmp] { removeTree(tmp.path()); });
        QVERIFY(makeFiles(tmp.path(), folder));
        QCOMPARE(Sidecars::of(tmp.path(), fromFileName(picture), Pictures), namesOf(sidecars));
    }

    // The other file of a RAW+JPEG pair, acted on along with the picture,
    // keeps no shared "<base>.xmp" from it; any other picture of the base does.
    void alongWith_data()
    {
        QTest::addColumn<QList<QByteArray>>("folder");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("alongWith");
        QTest::addColumn<QList<QByteArray>>("sidecars");
        using L = QList<QByteArray>;
        QTest::newRow("the RAW along with its JPEG takes base.xmp")
            << L { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "IMG_1.CR2.xmp" } << QByteArray("IMG_1.CR2")
            << "IMG_1.JPG" << L { "IMG_1.CR2.xmp", "IMG_1.xmp" };
        QTest::newRow("a third picture of the base keeps it")
            << L { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.png", "IMG_1.xmp" } << QByteArray("IMG_1.CR2")
            << "IMG_1.JPG" << L {};
        QTest::newRow("a picture of another base changes nothing")
            << L { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp" } << QByteArray("IMG_1.CR2") << "IMG_2.JPG" << L {};
    }
    void alongWith()
    {
        QFETCH(QList<QByteArray>, folder);
        QFETCH(QByteArray, picture);
        QFETCH(QString, alongWith);
        QFETCH(QList<QByteArray>, sidecars);
        QTemporaryDir tmp;
        QVERIFY(makeFiles(tmp.path(), folder));
        QCOMPARE(Sidecars::of(tmp.path(), fromFileName(picture), Pictures, alongWith), namesOf(sidecars));
    }

    // Only files count: a folder bearing a sidecar's name is passed over.
    void foldersAreNoSidecars()
    {
        QTemporaryDir tmp;
        QVERIFY(makeFiles(tmp.path(), { "a.jpg", "a.xmp" }));
        // If folders counted, this one would come first in the result, ahead of a.xmp.
        QVERIFY(::mkdir(QFile::encodeName(tmp.filePath("a.jpg.xmp")).constData(), 0755) == 0);
        QCOMPARE(Sidecars::of(tmp.path(), QStringLiteral("a.jpg"), Pictures), QStringList { "a.xmp" });
    }

    // exFAT ignores letter case: it answers "a.xmP" and "A.XMP" as files of
    // their own. Each sidecar is found once, under the name the folder holds.
    void aFileSystemThatIgnoresLetterCase()
    {
        QTemporaryDir tmp;
        LoopMount exfat(tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
        if (!exfat.isValid())
            QSKIP(qPrintable(exfat.error()));
        const QString folder = exfat.path();
        QVERIFY(makeFiles(folder, { "a.jpg", "a.xmp", "a.jpg.XMP", "b.JPG", "b.jpg.xmp" }));
        QVERIFY(QFileInfo(folder + QStringLiteral("/a.xmP")).isFile());
        QCOMPARE(
            Sidecars::of(folder, QStringLiteral("a.jpg"), Pictures), QStringList({ "a.jpg.XMP", "a.xmp" }));
        // The picture's name is the folder's, letter for letter.
        QCOMPARE(Sidecars::of(folder, QStringLiteral("b.JPG"), Pictures), QStringList());
        QCOMPARE(Sidecars::of(folder, QStringLiteral("b.jpg"), Pictures), QStringList { "b.jpg.xmp" });
    }

    // The names the file list read are used until the folder changes, and a
    // change right after the read is seen: also on exFAT, whose times are
    // kept to the second, so that they could not tell.
    void aChangeRightAfterTheListsRead_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::newRow("here") << false;
        QTest::newRow("exFAT") << true;
    }
    void aChangeRightAfterTheListsRead()
    {
        QFETCH(bool, exfat);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        std::unique_ptr<LoopMount> mount;
        QString folder = tmp.path();
        if (exfat) {
            mount = std::make_unique<LoopMount>(
                tmp.path(), LoopMount::exfat(), 16 << 20, QStringLiteral("exfat"));
            if (!mount->isValid())
                QSKIP(qPrintable(mount->error()));
            folder = mount->path();
        }
        QVERIFY(makeFiles(folder, { "a.jpg", "a.xmp" }));
        const QByteArray own = QFile::encodeName(folder + QStringLiteral("/a.jpg.xmp"));
        const QByteArray other = QFile::encodeName(folder + QStringLiteral("/a.png"));
        const auto listRead = [&folder] { return FolderReader::files(folder, Pictures).names.size(); };
        const auto sidecars = [&folder] { return Sidecars::of(folder, QStringLiteral("a.jpg"), Pictures); };
        for (int round = 0; round < 20; ++round) {
            QCOMPARE(listRead(), 1);
            QVERIFY(makeFiles(folder, { "a.jpg.xmp" }));
            QCOMPARE(sidecars(), QStringList({ "a.jpg.xmp", "a.xmp" }));
            QCOMPARE(listRead(), 1);
            QCOMPARE(::unlink(own.constData()), 0);
            QCOMPARE(sidecars(), QStringList { "a.xmp" });
            QCOMPARE(listRead(), 1);
            QVERIFY(makeFiles(folder, { "a.png" }));
            QCOMPARE(sidecars(), QStringList());
            QCOMPARE(listRead(), 2);
            QCOMPARE(::unlink(other.constData()), 0);
            QCOMPARE(sidecars(), QStringList { "a.xmp" });
            // Unchanged, the kept names are what a new read would find.
            QCOMPARE(sidecars(), QStringList { "a.xmp" });
        }
    }

    // The path leads to another folder since the list read it.
    void anotherFolderUnderTheSamePath()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString folder = tmp.filePath(QStringLiteral("pics"));
        const QString other = tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(other));
        QVERIFY(makeFiles(folder, { "a.jpg", "a.jpg.xmp" }));
        QVERIFY(makeFiles(other, { "a.jpg", "a.xmp" }));
        QCOMPARE(FolderReader::files(folder, Pictures).names, QStringList { "a.jpg" });
        QCOMPARE(Sidecars::of(folder, QStringLiteral("a.jpg"), Pictures), QStringList { "a.jpg.xmp" });
        QVERIFY(QDir(tmp.path()).rename(QStringLiteral("pics"), QStringLiteral("old")));
        QVERIFY(QDir(tmp.path()).rename(QStringLiteral("other"), QStringLiteral("pics")));
        QCOMPARE(Sidecars::of(folder, QStringLiteral("a.jpg"), Pictures), QStringList { "a.xmp" });
    }

    void renamed_data()
    {
        QTest::addColumn<QString>("sidecar");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own form") << "a.jpg.xmp"
                                  << "a.jpg"
                                  << "b.jpg"
                                  << "b.jpg.xmp";
        QTest::newRow("base form") << "a.xmp"
                                   << "a.jpg"
                                   << "b.jpg"
                                   << "b.xmp";
        QTest::newRow("spelling kept") << "a.jpg.XMP"
                                       << "a.jpg"
                                       << "b.jpg"
                                       << "b.jpg.XMP";
        QTest::newRow("new name without extension") << "a.xmp"
                                                    << "a.jpg"
                                                    << "b"
                                                    << "b.xmp";
        QTest::newRow("new name with two dots") << "a.jpg.xmp"
                                                << "a.jpg"
                                                << "b.c.jpg"
                                                << "b.c.jpg.xmp";
        QTest::newRow("same name") << "a.xmp"
                                   << "a.jpg"
                                   << "a.jpg"
                                   << "a.xmp";
        QTest::newRow("escaped bytes") << fromFileName("\xe9.xmp") << fromFileName("\xe9.jpg")
                                       << fromFileName("\xe8.jpg") << fromFileName("\xe8.xmp");
        QTest::newRow("RawTherapee's") << "IMG_1.CR3.pp3"
                                       << "IMG_1.CR3"
                                       << "IMG_2.CR3"
                                       << "IMG_2.CR3.pp3";
        QTest::newRow("DxO's, spelling kept") << "a.jpg.DOP"
                                              << "a.jpg"
                                              << "b.c.jpg"
                                              << "b.c.jpg.DOP";
        QTest::newRow("whole name of a name without extension") << "scan.pp3"
                                                                << "scan"
                                                                << "b.jpg"
                                                                << "b.jpg.pp3";
    }
    void renamed()
    {
        QFETCH(QString, sidecar);
        QFETCH(QString, picture);
        QFETCH(QString, newName);
        QFETCH(QString, expected);
        QCOMPARE(Sidecars::renamed(sidecar, picture, newName), expected);
    }
};

VORNET_TEST(SidecarsTest)
#include "tst_sidecars.moc"
