// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "controls/FileListBox.h"
#include "files/SystemError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using vornet::controls::FileListBox;
using namespace vornet::test;

// Runs a FileListBox on real files in temporary folders and checks which names it lists, in what
// order, and when it announces a change. The helpers make tiny files and build expected lists; a
// test then sets the mask, then the folder, and compares the names, the selection and the count of
// selectedFileChanged signals. The read results Read, Unchanged and Failed tell a real reading of
// the folder from one that was skipped or went wrong. Signal counts run on through a test, so an
// expected count includes the steps before it.
class FileListBoxTest : public QObject
{
    Q_OBJECT

private:
    // The content does not matter to these tests, only the name and the kind of file. Callers
    // check the result, since a file that was not made would otherwise look like a wrong list.
    static bool touch(const QDir &dir, const QString &name) { return writeFile(dir.filePath(name), "x"); }

    // A folder of a.jpg .. e.jpg.
    static bool fillFive(const QDir &dir)
    {
        // Made out of order on purpose, so that a list in order of creation would not pass. Once
        // sorted, index 0 is a.jpg and index 3 is d.jpg.
        for (const char *name : { "c.jpg", "a.jpg", "e.jpg", "b.jpg", "d.jpg" }) {
            if (!touch(dir, QString::fromLatin1(name)))
                return false;
        }
        return true;
    }

    static QStringList list(std::initializer_list<const char *> names)
    {
        QStringList result;
        for (const char *name : names)
            result.append(QString::fromLatin1(name));
        return result;
    }

private Q_SLOTS:
    // Each row pairs a mask with the names it should pick from the one folder that mask() fills.
    // The comparison is in order, so the names must stand here as the box sorts them.
    void mask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("listed");
        // A.JPG matches in spite of its case, and *.jpg also brings in the longer ending of
        // x.jpeg. In the next row *.tif does the same for y.tiff.
        QTest::newRow("plain formats") << "*.jpg;*.gif" << list({ "A.JPG", "c.gif", "link.jpg", "x.jpeg" });
        QTest::newRow("extended formats")
            << "*.jpg;*.gif;*.bmp;*.pcx;*.png;*.tif"
            << list({ "A.JPG", "b.png", "c.gif", "link.jpg", "x.jpeg", "y.tiff" });
        QTest::newRow("upper-case pattern") << "*.TIF" << list({ "y.tiff" });
        // Blanks around a pattern are dropped, and an empty part between semicolons matches
        // nothing rather than everything.
        QTest::newRow("spaces and empty parts") << " *.png ; ;*.gif" << list({ "b.png", "c.gif" });
        QTest::newRow("question mark") << "?.png" << list({ "b.png" });
        // The last star may stand for nothing, so A.JPG stays in beside z.jpg.txt. The longer
        // ending is not tried for this pattern: x.jpeg is left out.
        QTest::newRow("star in the middle") << "*.jpg*" << list({ "A.JPG", "link.jpg", "z.jpg.txt" });
        // This takes noext as well, though it has no dot. The hidden file, the folder, the pipe
        // and the dangling link stay out even here.
        QTest::newRow("every file") << "*.*"
                                    << list({ "A.JPG", "b.png", "c.gif", "link.jpg", "noext", "notes.txt",
                                           "x.jpeg", "y.tiff", "z.jpg.txt" });
        // An empty mask lists no files, yet mask() still expects the folder itself to be read with
        // success.
        QTest::newRow("empty mask") << "" << QStringList();
    }
    void mask()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, listed);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QDir dir(tmp.path());
        for (const char *name :
            { "A.JPG", "x.jpeg", "y.tiff", "b.png", "c.gif", ".a.jpg", "notes.txt", "z.jpg.txt", "noext" })
            QVERIFY(touch(dir, QString::fromLatin1(name)));
        // From here on come entries whose names fit *.jpg, so that only their kind can keep them
        // out or let them in.
        QVERIFY(dir.mkdir(QStringLiteral("d.jpg")));
        // A link is judged by what it leads to: this one reaches a regular file and is listed,
        // while the links to a missing file and to a folder are not.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("A.JPG")), dir.filePath(QStringLiteral("link.jpg"))));
        QVERIFY(QFile::link(
            dir.filePath(QStringLiteral("gone.jpg")), dir.filePath(QStringLiteral("dangling.jpg"))));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("d.jpg")), dir.filePath(QStringLiteral("dirlink.jpg"))));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);

        FileListBox box;
        // No folder is set yet, so the new mask has nothing to read and gives Unchanged. The one
        // reading comes with setDirectory().
        QCOMPARE(box.setMask(mask).result, FileListBox::ReadResult::Unchanged);
        QCOMPARE(box.setDirectory(tmp.path()).result, FileListBox::ReadResult::Read);
        QCOMPARE(box.names(), listed);
        QCOMPARE(box.count(), listed.size());
        QCOMPARE(box.model()->rowCount(), listed.size());
    }

    void orderIgnoresCase()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QDir dir(tmp.path());
        // b.jpg is made before B.jpg, the reverse of the expected order. 10.jpg sorts before 9.jpg
        // because digits compare as characters, not as numbers. The underscore (95) comes before a
        // (97) only if letters are compared in lower case, as a capital A is 65.
        for (const char *name : { "c.jpg", "b.jpg", "B.jpg", "a.jpg", "_.jpg", "10.jpg", "9.jpg" })
            QVERIFY(touch(dir, QString::fromLatin1(name)));
        FileListBox box;
        box.setMask(QStringLiteral("*.jpg"));
        QCOMPARE(box.setDirectory(tmp.path()).result, FileListBox::ReadResult::Read);
        // Names equal but for case keep a fixed order: by their exact text.
        QCOMPARE(box.names(), list({ "10.jpg", "9.jpg", "_.jpg", "a.jpg", "B.jpg", "b.jpg", "c.jpg" }));
    }

    // Follows one box through re-reads and changes of folder and mask. Each reading that takes
    // place clears the selection and adds one signal; a call answered with Unchanged does neither.
    void rereadClearsSelectionAndSignalsOnce()
    {
        QTemporaryDir tmp, other;
        QVERIFY(tmp.isValid() && other.isValid());
        QVERIFY(fillFive(QDir(tmp.path())));
        QVERIFY(touch(QDir(other.path()), QStringLiteral("only.jpg")));
        QVERIFY(touch(QDir(other.path()), QStringLiteral("also.png")));
        FileListBox box;
        box.setMask(QStringLiteral("*.jpg"));
        // Connected before the first folder is set, so the count starts with that first reading,
        // which signals although nothing was selected before.
        QSignalSpy changed(&box, &FileListBox::selectedFileChanged);
        QCOMPARE(box.setDirectory(tmp.path()).result, FileListBox::ReadResult::Read);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(box.selectedIndex(), -1);

        // A selection made by the program is silent: the count stays at 1 below.
        box.setSelectedIndex(3);
        QCOMPARE(box.selectedIndex(), 3);
        QCOMPARE(box.fullPathOfSelected(), tmp.filePath(QStringLiteral("d.jpg")));
        QCOMPARE(changed.count(), 1);

        // The box is told nothing of the removal; the list follows the disk when reread() is
        // called.
        QVERIFY(QFile::remove(tmp.filePath(QStringLiteral("d.jpg"))));
        QCOMPARE(box.reread().result, FileListBox::ReadResult::Read);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(box.selectedIndex(), -1);
        QCOMPARE(box.fullPathOfSelected(), QString());
        QCOMPARE(box.count(), 4);
        // Where the removed file was, the next one now is.
        box.setSelectedIndex(3);
        QCOMPARE(box.fullPathOfSelected(), tmp.filePath(QStringLiteral("e.jpg")));

        // The same folder again is not read again.
        QCOMPARE(
            box.setDirectory(tmp.path() + QStringLiteral("/")).result, FileListBox::ReadResult::Unchanged);
        // A trailing slash does not make it another folder, so the selection made above survives.
        QCOMPARE(box.selectedIndex(), 3);
        QCOMPARE(changed.count(), 2);

        QCOMPARE(box.setDirectory(other.path()).result, FileListBox::ReadResult::Read);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(box.names(), list({ "only.jpg" }));
        box.setSelectedIndex(0);

        QCOMPARE(box.setMask(QStringLiteral("*.jpg")).result, FileListBox::ReadResult::Unchanged);
        QCOMPARE(box.selectedIndex(), 0);
        // A mask that really differs reads the current folder again at once, with no call to
        // setDirectory().
        QCOMPARE(box.setMask(QStringLiteral("*.jpg;*.png")).result, FileListBox::ReadResult::Read);
        QCOMPARE(changed.count(), 4);
        QCOMPARE(box.selectedIndex(), -1);
        QCOMPARE(box.names(), list({ "also.png", "only.jpg" }));

        // Out of range clears the selection, silently.
        box.setSelectedIndex(1);
        // Two names are listed, so 1 is the last valid index and 2 the first one beyond the end.
        box.setSelectedIndex(2);
        QCOMPARE(box.selectedIndex(), -1);
        box.setSelectedIndex(-5);
        QCOMPARE(box.selectedIndex(), -1);
        QCOMPARE(changed.count(), 4);
    }

    // Choices made with the mouse and the arrow keys are announced, unlike those made through
    // setSelectedIndex(). The window has to be active first, or there would be no focus widget to
    // send the keys to.
    void userSelectionSignals()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(fillFive(QDir(tmp.path())));
        FileListBox box;
        box.setMask(QStringLiteral("*.jpg"));
        box.resize(145, 129);
        QCOMPARE(box.setDirectory(tmp.path()).result, FileListBox::ReadResult::Read);
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QSignalSpy changed(&box, &FileListBox::selectedFileChanged);

        QCOMPARE(box.visualRect(box.model()->index(1, 0)).height(), FileListBox::ItemHeight);
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the box itself.
        QTest::mouseClick(
            box.viewport(), Qt::LeftButton, {}, box.visualRect(box.model()->index(2, 0)).center());
        QCOMPARE(box.selectedIndex(), 2);
        QCOMPARE(changed.count(), 1);

        QCOMPARE(QApplication::focusWidget(), &box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(box.selectedIndex(), 3);
        QCOMPARE(changed.count(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(box.selectedIndex(), 2);
        QCOMPARE(changed.count(), 3);

        // With nothing selected the first arrow key selects the first file.
        box.reread();
        // The re-read cleared the selection and signalled once itself, which is the step from 3 to
        // 4.
        QCOMPARE(changed.count(), 4);
        // A Qt item view may make a row current when it gains focus without selecting it. Down
        // must then still give row 0 and not step on to row 1.
        box.clearFocus();
        box.setFocus();
        QCOMPARE(QApplication::focusWidget(), &box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(box.selectedIndex(), 0);
        QCOMPARE(changed.count(), 5);
    }

    void keyHookCanTakeAKey()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(fillFive(QDir(tmp.path())));
        FileListBox box;
        box.setMask(QStringLiteral("*.jpg"));
        QCOMPARE(box.setDirectory(tmp.path()).result, FileListBox::ReadResult::Read);
        box.setSelectedIndex(1);
        QList<int> seen;
        // The connection is direct, so the lambda runs while the box is still handling the key,
        // and accept() can keep the key from it. The event pointer is good only during the call.
        connect(&box, &FileListBox::keyPressed, this, [&seen](QKeyEvent *event) {
            seen.append(event->key());
            if (event->key() == Qt::Key_Down)
                event->accept();
        });
        // Down is accepted by the hook and the selection stays at 1. Up is only noted, so the box
        // acts on it and moves to 0.
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.selectedIndex(), 1);
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.selectedIndex(), 0);
        QTest::keyClick(&box, Qt::Key_Delete, Qt::ShiftModifier);
        // The list is checked at its two ends only, because keyClick() with a modifier also sends
        // a press of the Shift key itself before Delete.
        QCOMPARE(seen.mid(0, 2), QList<int>({ Qt::Key_Down, Qt::Key_Up }));
        QCOMPARE(seen.last(), int(Qt::Key_Delete));
    }

    void fullPathAtTheRoot()
    {
        QTemporaryFile file(QStringLiteral("/vornet-list-XXXXXX.jpg"));
        if (!file.open())
            QSKIP("cannot make a file in /");
        const QString name = QFileInfo(file.fileName()).fileName();
        FileListBox box;
        // The exact file name serves as the mask, so whatever else lies in the root folder stays
        // out of the list.
        box.setMask(name);
        QCOMPARE(box.setDirectory(QStringLiteral("/")).result, FileListBox::ReadResult::Read);
        QCOMPARE(box.names(), QStringList({ name }));
        box.setSelectedIndex(0);
        // The root already ends in a slash, so joining it with the name must not give two.
        QCOMPARE(box.fullPathOfSelected(), QStringLiteral("/") + name);
    }

    void unreadableFolderKeepsTheList_data()
    {
        QTest::addColumn<bool>("vanishes"); // the shown folder goes, or another that is asked for is missing
        QTest::newRow("shown folder vanished, re-read") << true;
        QTest::newRow("missing folder asked for") << false;
    }
    // A failed reading must leave the folder, the names, the selection and the signal count as
    // they were, whether it came from reread() or from setDirectory().
    void unreadableFolderKeepsTheList()
    {
        QFETCH(bool, vanishes);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString folder = tmp.filePath(QStringLiteral("pics"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(fillFive(QDir(folder)));
        FileListBox box;
        box.setMask(QStringLiteral("*.jpg"));
        QCOMPARE(box.setDirectory(folder).result, FileListBox::ReadResult::Read);
        box.setSelectedIndex(2);
        const QStringList before = box.names();
        QSignalSpy changed(&box, &FileListBox::selectedFileChanged);

        // Starts as Read, so that the Failed expected below can come only from the call under
        // test.
        FileListBox::ReadOutcome outcome { FileListBox::ReadResult::Read, {} };
        if (vanishes) {
            QVERIFY(QDir(folder).removeRecursively());
            outcome = box.reread();
        } else {
            outcome = box.setDirectory(tmp.filePath(QStringLiteral("missing")));
        }
        QCOMPARE(outcome.result, FileListBox::ReadResult::Failed);
        QCOMPARE(outcome.errorText, vornet::files::systemErrorText(ENOENT));
        // In the second row this is still the old folder, not the missing one that was asked for.
        QCOMPARE(box.directory(), folder);
        QCOMPARE(box.names(), before);
        QCOMPARE(box.model()->rowCount(), before.size());
        QCOMPARE(box.selectedIndex(), 2);
        QCOMPARE(changed.count(), 0);
    }

    void fileInsteadOfAFolder()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(touch(QDir(tmp.path()), QStringLiteral("plain.jpg")));
        FileListBox box;
        const FileListBox::ReadOutcome outcome = box.setDirectory(tmp.filePath(QStringLiteral("plain.jpg")));
        QCOMPARE(outcome.result, FileListBox::ReadResult::Failed);
        QCOMPARE(outcome.errorText, vornet::files::systemErrorText(ENOTDIR));
        // No folder had been read before, so after the failure there is none to fall back on and
        // the path stays empty.
        QCOMPARE(box.directory(), QString());
        QCOMPARE(box.setDirectory(QStringLiteral("relative/path")).result, FileListBox::ReadResult::Failed);
    }
};

VORNET_TEST(FileListBoxTest)
#include "tst_filelistbox.moc"
