// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "controls/DirectoryListBox.h"
#include "controls/ListItemDelegate.h"
#include "files/SystemError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using vornet::controls::DirectoryListBox;
using vornet::controls::ListItemDelegate;
using namespace vornet::test;

// Drives a directory list over real temporary folders and checks its rows, its current folder and
// the signals it emits. Tests that only need an open box start from OpenedTree, which builds the
// tree and opens its deepest folder; they must check its opened flag first, and call show() before
// any click or key. Failing opens are compared with a snapshot of the row texts taken beforehand,
// to prove that the list stayed as it was.
class DirectoryListBoxTest : public QObject
{
    Q_OBJECT

private:
    // <tmp>/a/b/c holding the folders zeta, Alpha, beta, .hidden, a link to a
    // folder and a plain file.
    static QString makeTree(const QTemporaryDir &tmp)
    {
        const QString deepest = tmp.filePath(QStringLiteral("a/b/c"));
        // The first mkpath also makes a, b and c. The folders are made in another order than the
        // one the list is expected to show.
        for (const char *name : { "zeta", "Alpha", "beta", ".hidden" }) {
            if (!QDir().mkpath(deepest + QLatin1Char('/') + QLatin1String(name)))
                return {};
        }
        if (!writeFile(deepest + QStringLiteral("/file.txt"), "x"))
            return {};
        // The link leads back up to a, which contains it, so code that followed links downwards
        // would go round in a circle. The list should show it as a plain subfolder under the
        // link's own name.
        if (!QFile::link(tmp.filePath(QStringLiteral("a")), deepest + QStringLiteral("/linked")))
            return {};
        return deepest;
    }

    static QStringList texts(const DirectoryListBox &box)
    {
        QStringList result;
        for (int row = 0; row < box.count(); ++row)
            result.append(box.item(row)->text());
        return result;
    }

    // Gives the topmost match. The rows of the path come before the subfolders, so a path level
    // with the same text would be found first.
    static int rowOf(const DirectoryListBox &box, const QString &text)
    {
        const QList<QListWidgetItem *> found = box.findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        return found.isEmpty() ? -1 : box.row(found.first());
    }

    static void doubleClickRow(DirectoryListBox &box, int row)
    {
        // The point is in viewport coordinates and is taken once for both clicks, so the row must
        // be in view and the first click must not move it.
        const QPoint at = box.visualItemRect(box.item(row)).center();
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, at);
    }

    // A box that has opened the deepest folder of a fresh tree (makeTree).
    struct OpenedTree
    {
        OpenedTree()
        {
            // A failure here can't end the calling test, so it is only noted: an invalid temporary
            // folder or a failed makeTree leaves deepest empty, and opened then stays false.
            if (tmp.isValid())
                deepest = makeTree(tmp);
            opened = !deepest.isEmpty()
                && box.setDirectory(deepest).result == DirectoryListBox::OpenResult::Opened;
        }
        // Clicks need the rows on the screen, keys an active window.
        bool show()
        {
            box.resize(145, 400);
            box.show();
            return QTest::qWaitForWindowActive(&box);
        }
        // A click on a row, which only highlights it.
        void click(int row)
        {
            QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(row)).center());
        }

        // Declared before the box, so destroyed after it: the folders outlive the list that shows
        // them.
        QTemporaryDir tmp;
        QString deepest;
        DirectoryListBox box;
        bool opened = false;
    };

private Q_SLOTS:
    void showsThePathAndTheSubfolders()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString deepest = makeTree(tmp);
        QVERIFY(!deepest.isEmpty());
        DirectoryListBox box;
        // The spy is connected before the first opening, which OpenedTree would already have done
        // in its constructor; that is why this test builds its tree itself.
        QSignalSpy changed(&box, &DirectoryListBox::directoryChanged);

        // The added "/./" checks that the path is cleaned: directory() and the signal must both
        // give it without the ending.
        const DirectoryListBox::OpenOutcome outcome = box.setDirectory(deepest + QStringLiteral("/./"));
        QCOMPARE(outcome.result, DirectoryListBox::OpenResult::Opened);
        QCOMPARE(box.directory(), deepest);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), deepest);

        // For a deepest folder /tmp/x/a/b/c the levels are tmp, x, a, b and c. The root takes row
        // 0, so levels.size(), here 5, is also the row of the current folder, and Alpha follows in
        // row 6.
        const QStringList levels = deepest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QStringList expected { QStringLiteral("/") };
        expected += levels;
        // Neither .hidden nor file.txt is expected, while the link to a folder is.
        expected += QStringList { QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("linked"),
            QStringLiteral("zeta") };
        QCOMPARE(texts(box), expected);

        const int current = int(levels.size());
        QCOMPARE(box.currentRow(), current);
        QVERIFY(box.item(current)->isSelected());
        QCOMPARE(box.pathAt(0), QStringLiteral("/"));
        QCOMPARE(box.pathAt(1), QStringLiteral("/") + levels.first());
        QCOMPARE(box.pathAt(current), deepest);
        QCOMPARE(box.pathAt(current + 1), deepest + QStringLiteral("/Alpha"));
        for (int row = 0; row < box.count(); ++row) {
            const int depth = box.item(row)->data(ListItemDelegate::DepthRole).toInt();
            // Each path row is one step deeper than the one above, and all subfolders share the
            // next depth: with the current folder in row 5, rows 0 to 5 have depths 0 to 5 and
            // every later row has 6.
            QCOMPARE(depth, row <= current ? row : current + 1);
        }

        // The current folder is not read again: a folder made since stays unseen.
        QVERIFY(QDir().mkdir(deepest + QStringLiteral("/later")));
        QCOMPARE(box.setDirectory(deepest).result, DirectoryListBox::OpenResult::Unchanged);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rowOf(box, QStringLiteral("later")), -1);
    }

    void theRoot()
    {
        DirectoryListBox box;
        QCOMPARE(box.setDirectory(QStringLiteral("/")).result, DirectoryListBox::OpenResult::Opened);
        QCOMPARE(box.directory(), QStringLiteral("/"));
        QCOMPARE(box.item(0)->text(), QStringLiteral("/"));
        QCOMPARE(box.currentRow(), 0);
        QVERIFY(box.count() > 1);
        // The root already ends in a slash, so a child's path must not get a second one.
        QCOMPARE(box.pathAt(1), QStringLiteral("/") + box.item(1)->text());
        QVERIFY(QFileInfo(box.pathAt(1)).isDir());
    }

    void clickHighlightsDoubleClickOpens()
    {
        OpenedTree tree;
        QVERIFY(tree.opened);
        QVERIFY(tree.show());
        DirectoryListBox &box = tree.box;
        const QString &deepest = tree.deepest;
        // One list takes all three signals, so that their order can be compared, which separate
        // spies would not show.
        QStringList events;
        connect(&box, &DirectoryListBox::aboutToOpenByDoubleClick, this,
            [&events] { events.append(QStringLiteral("about to open")); });
        connect(&box, &DirectoryListBox::directoryChanged, this,
            [&events](const QString &path) { events.append(QStringLiteral("changed ") + path); });
        connect(&box, &DirectoryListBox::openFailed, this,
            [&events](const QString &text) { events.append(QStringLiteral("failed ") + text); });

        const int beta = rowOf(box, QStringLiteral("beta"));
        QCOMPARE(box.visualItemRect(box.item(beta)).height(), DirectoryListBox::ItemHeight);
        tree.click(beta);
        QCOMPARE(box.currentRow(), beta);
        QCOMPARE(box.directory(), deepest);
        QCOMPARE(events, QStringList());

        // The row number is still good, since the single click opened nothing and left the rows
        // alone.
        doubleClickRow(box, beta);
        QCOMPARE(events,
            QStringList({ QStringLiteral("about to open"), QStringLiteral("changed ") + deepest + "/beta" }));
        QCOMPARE(box.directory(), deepest + QStringLiteral("/beta"));
        QCOMPARE(box.item(box.currentRow())->text(), QStringLiteral("beta"));

        // Up the path: a double-click on a level above opens it.
        events.clear();
        // The match is exact, so this finds the path level b and not beta.
        doubleClickRow(box, rowOf(box, QStringLiteral("b")));
        QCOMPARE(events,
            QStringList({ QStringLiteral("about to open"),
                QStringLiteral("changed ") + tree.tmp.filePath(QStringLiteral("a/b")) }));
        // With a/b open, its one subfolder c is all that follows the current row; the rows below
        // the former folder are gone.
        QCOMPARE(texts(box).mid(box.currentRow() + 1), QStringList({ QStringLiteral("c") }));
    }

    void enterOpensTheHighlightedFolder()
    {
        OpenedTree tree;
        QVERIFY(tree.opened);
        QVERIFY(tree.show());
        DirectoryListBox &box = tree.box;
        const QString &deepest = tree.deepest;
        QSignalSpy about(&box, &DirectoryListBox::aboutToOpenByDoubleClick);
        QSignalSpy changed(&box, &DirectoryListBox::directoryChanged);

        // A click highlights the folder and gives the list the focus.
        tree.click(rowOf(box, QStringLiteral("zeta")));
        QCOMPARE(QApplication::focusWidget(), &box);
        QCOMPARE(changed.count(), 0);
        // The key goes to whatever has the focus, as a user's would, and not straight to the box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(box.directory(), deepest + QStringLiteral("/zeta"));
        QCOMPARE(changed.count(), 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(box.currentRow(), 0);
        // The keypad's Enter is another key code than Return, and both must open the row. Home has
        // only moved the highlight to the root.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(box.directory(), QStringLiteral("/"));
        QCOMPARE(changed.count(), 2);
        // Opening by keyboard changes the folder without the signal that announces a double-click.
        QCOMPARE(about.count(), 0);
    }

    void removedFolderFails_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("double-click") << "zeta" << true;
        QTest::newRow("Enter") << "Alpha" << false;
    }
    void removedFolderFails()
    {
        QFETCH(QString, folder);
        QFETCH(bool, byDoubleClick);
        OpenedTree tree;
        QVERIFY(tree.opened);
        QVERIFY(tree.show());
        DirectoryListBox &box = tree.box;
        const QString &deepest = tree.deepest;
        const QStringList before = texts(box);
        QSignalSpy changed(&box, &DirectoryListBox::directoryChanged);
        QSignalSpy failed(&box, &DirectoryListBox::openFailed);

        // Removed only after the list was read, so its row is still there to be opened.
        QVERIFY(QDir(deepest + QLatin1Char('/') + folder).removeRecursively());
        if (byDoubleClick) {
            doubleClickRow(box, rowOf(box, folder));
        } else {
            tree.click(rowOf(box, folder));
            QCOMPARE(QApplication::focusWidget(), &box);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // Exactly one report, although doubleClickRow clicks the row once before the double-click:
        // the highlighting click must not try to open it.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), vornet::files::systemErrorText(ENOENT));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(box.directory(), deepest);
        // The row of the removed folder stays too, as a failed open does not read the list again.
        QCOMPARE(texts(box), before);
    }

    void folderThatCannotBeEntered_data()
    {
        QTest::addColumn<QString>("relative"); // to the temporary folder; "" for a relative text
        QTest::addColumn<int>("error"); // whose system text is reported
        QTest::newRow("missing") << "missing" << ENOENT;
        QTest::newRow("under a missing folder") << "missing/deeper" << ENOENT;
        // The file exists, so the error differs from that of a missing path.
        QTest::newRow("a file") << "a/b/c/file.txt" << ENOTDIR;
        QTest::newRow("relative text") << "" << ENOENT;
    }
    void folderThatCannotBeEntered()
    {
        QFETCH(QString, relative);
        QFETCH(int, error);
        OpenedTree tree;
        QVERIFY(tree.opened);
        DirectoryListBox &box = tree.box;
        const QString &deepest = tree.deepest;
        // The box is never shown here: setDirectory is called directly and needs neither clicks
        // nor keys.
        const QStringList before = texts(box);
        QSignalSpy changed(&box, &DirectoryListBox::directoryChanged);
        QSignalSpy failed(&box, &DirectoryListBox::openFailed);

        // An empty column stands for the text a/b, passed without the temporary folder in front; a
        // relative path is expected to fail like a missing one.
        const QString path = relative.isEmpty() ? QStringLiteral("a/b") : tree.tmp.filePath(relative);
        const DirectoryListBox::OpenOutcome outcome = box.setDirectory(path);
        QCOMPARE(outcome.result, DirectoryListBox::OpenResult::Failed);
        QCOMPARE(outcome.errorText, vornet::files::systemErrorText(error));
        QCOMPARE(box.directory(), deepest);
        QCOMPARE(texts(box), before);
        QCOMPARE(changed.count(), 0);
        // Only an open the user asked for is reported by signal.
        QCOMPARE(failed.count(), 0);
    }
};

// The class name is also the argument that runs this class alone.
VORNET_TEST(DirectoryListBoxTest)
#include "tst_directorylistbox.moc"
