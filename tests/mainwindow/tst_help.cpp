// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "mainwindow/HelpText.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/QtHelpService.h"

#include <QApplication>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <climits>
#include <memory>

using namespace vornet;

namespace {

// Checks the built-in help from its text to its window. The text tests look for anchors and
// phrases in the compiled-in document, and the window tests ask a QtHelpService for a context
// number and look at where the browser stands. anchorPosition and headingAtTop turn an anchor into
// a place in the view. The service makes its window on the first showHelp and reuses it
// afterwards, until the service or the window's parent goes. The help path used here names a file
// that need not exist, since the text doesn't come from it.
const QString helpFile = QStringLiteral("/nonexistent/vornet32.hlp");
// Has to name a topic well below the contents: opensAtContents relies on it to scroll the view
// down before going back.
const int keysContext = 90;

// Where the anchor's text starts in the document, -1 when there is no such anchor.
int anchorPosition(const QTextDocument &document, const QString &anchor)
{
    // Qt keeps an anchor's name in the character format of the text it encloses, so the search
    // goes through the fragments of each block. The position returned counts from the start of the
    // document and can be given to a cursor as it is.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorNames().contains(anchor))
                return fragment.position();
        }
    }
    return -1;
}

// The topic's heading is at the top of the view, or the view is scrolled as
// far as it goes and the heading is in it.
bool headingAtTop(QTextBrowser *browser, const QString &anchor)
{
    const int position = anchorPosition(*browser->document(), anchor);
    if (position < 0) {
        qWarning("no anchor %s", qPrintable(anchor));
        return false;
    }
    QTextCursor cursor(browser->document());
    cursor.setPosition(position);
    // The rectangle is relative to the visible part, so a top near 0 means that the heading is the
    // first thing in view, and a negative one that it has been scrolled past.
    const QRect rect = browser->cursorRect(cursor);
    const QScrollBar *bar = browser->verticalScrollBar();
    if (qAbs(rect.top()) <= 1)
        return true;
    // Near the end of the document there may be too little text below a heading to bring it to the
    // top. The scroll bar must then be at its maximum and the heading wholly inside the view.
    if (bar->value() == bar->maximum() && rect.top() >= 0 && rect.bottom() < browser->viewport()->height())
        return true;
    qWarning("anchor %s at %d, scrolled to %d of %d", qPrintable(anchor), rect.top(), bar->value(),
        bar->maximum());
    return false;
}

// Counts hidden windows too, since topLevelWidgets() doesn't ask for visibility. A window that was
// closed but not deleted is therefore still found.
int helpWindowCount()
{
    int count = 0;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (qobject_cast<HelpWindow *>(widget))
            ++count;
    }
    return count;
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The document is a resource of the program's library, not a file beside
    // the sources: the test program finds it only if linking kept it.
    void documentIsCompiledIn()
    {
        const QString html = helpHtml();
        QVERIFY(html.startsWith(QLatin1String("<html>")));
        QVERIFY(html.contains(QLatin1String("<a name=\"contents\">Contents</a>")));
        QTextDocument document;
        document.setHtml(html);
        // Any topic in the table whose anchor is missing from the text would open at no heading,
        // so the table and the document have to change together.
        for (const HelpTopic &topic : helpTopics())
            QVERIFY2(anchorPosition(document, topic.anchor) >= 0, qPrintable(topic.anchor));
    }

    // Help › Contents, and any context number that names no topic, open the
    // contents; the help file need not exist.
    void opensAtContents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("context");
        QTest::newRow("contents") << helpFile << ContentsHelpContext;
        QTest::newRow("empty path") << QString() << ContentsHelpContext;
        // From here on the numbers match no topic and must fall back to the contents. The two
        // extremes would also reveal arithmetic on the number that overflows.
        QTest::newRow("zero") << helpFile << 0;
        QTest::newRow("negative") << helpFile << -1;
        QTest::newRow("next to contents") << helpFile << 6;
        QTest::newRow("unknown") << helpFile << 12345;
        QTest::newRow("smallest") << helpFile << INT_MIN;
        QTest::newRow("largest") << helpFile << INT_MAX;
    }
    void opensAtContents()
    {
        QFETCH(QString, path);
        QFETCH(int, context);
        QtHelpService service;
        // No window exists until help is first asked for, so creating the service alone opens
        // nothing.
        QVERIFY(!service.window());

        // Away from the contents first, so that the view has to scroll back.
        service.showHelp(path, keysContext);
        HelpWindow *window = service.window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QCOMPARE(window->windowTitle(), QStringLiteral("Vornet Help"));
        // Proves that the view really left the top; otherwise the check for the contents below
        // could pass without any scrolling.
        QVERIFY(window->browser()->verticalScrollBar()->value() > 0);

        service.showHelp(path, context);
        QCOMPARE(service.window(), window);
        QCOMPARE(window->currentTopic(), QStringLiteral("contents"));
        QVERIFY(headingAtTop(window->browser(), QStringLiteral("contents")));
        // The contents heading isn't the start of the document: some text stands above it, so
        // opening at the contents still means scrolling, not just going to 0.
        QVERIFY(window->browser()->verticalScrollBar()->value() > 0);
    }

    void everyTopicHasItsHeading_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("anchor");
        const QList<HelpTopic> topics = helpTopics();
        // The first entry of the table must be the contents topic.
        QCOMPARE(topics.first().context, ContentsHelpContext);
        QSet<int> contexts;
        for (const HelpTopic &topic : topics) {
            // A shared number could lead to one topic only, leaving the other out of reach by
            // context.
            QVERIFY2(!contexts.contains(topic.context), "two topics share a context number");
            contexts.insert(topic.context);
            QTest::newRow(qPrintable(topic.anchor)) << topic.context << topic.anchor;
        }
    }
    void everyTopicHasItsHeading()
    {
        QFETCH(int, context);
        QFETCH(QString, anchor);
        // The lookup is checked by itself first, so a wrong table entry can be told from a window
        // that scrolled to the wrong place.
        QCOMPARE(helpAnchorForContext(context), anchor);
        QtHelpService service;
        service.showHelp(helpFile, context);
        QCOMPARE(service.window()->currentTopic(), anchor);
        QVERIFY(headingAtTop(service.window()->browser(), anchor));
    }

    void textExplainsTheKeysAndPlaces_data()
    {
        QTest::addColumn<QString>("phrase");
        for (const char *phrase :
            { "Del", "Escape", "F5", "Ctrl+X", "Enter", "double-click", "arrow keys", "no undo",
                "Use Targets", "Configure Targets", "Browse", "Copy or Move", "Overwrite", "Rename",
                "ALREADY IN USE", "Show Statistics", "About...", "Extended File Formats", "*.bmp", "*.pcx",
                "*.png", "*.tif", "*.webp", "*.heic", "*.avif", "*.nef", "$XDG_CONFIG_HOME/VORN32.INI",
                "~/.config/VORN32.INI", "Delete to Trash", "~/.local/share/Trash",
                "~/.local/state/vornet/journal.jsonl", "Ctrl+Z", "Undo Move of beach.jpg to Keep" })
            QTest::newRow(phrase) << QString::fromUtf8(phrase);
    }
    void textExplainsTheKeysAndPlaces()
    {
        QFETCH(QString, phrase);
        QtHelpService service;
        service.showHelp(helpFile, ContentsHelpContext);
        // Searches the plain text, so markup inside a phrase doesn't hide it. The comparison is
        // case-sensitive and wants the wording exactly as listed.
        QVERIFY2(service.window()->browser()->toPlainText().contains(phrase), qPrintable(phrase));
    }

    // The duplicate dialog's Delete goes where every delete goes: to the
    // trash when Delete to Trash is on, as the rest of the help says.
    void duplicateDeleteFollowsTheTrashOption()
    {
        QtHelpService service;
        service.showHelp(helpFile, ContentsHelpContext);
        const QString text = service.window()->browser()->toPlainText().simplified();
        const qsizetype item = text.indexOf(QStringLiteral("Delete deletes the incoming file"));
        QVERIFY(item >= 0);
        const QString sentence = text.mid(item, text.indexOf(QLatin1Char('.'), item) - item);
        QVERIFY2(sentence.contains(QStringLiteral("into the trash with Options › Delete to Trash on")),
            qPrintable(sentence));
    }

    // A link of the contents leads to its topic inside the window.
    void contentsLinksOpenTopics()
    {
        QtHelpService service;
        service.showHelp(helpFile, ContentsHelpContext);
        QTextBrowser *browser = service.window()->browser();
        // Stands in for a click on a link: an address holding just a fragment moves within the
        // document already loaded.
        browser->setSource(QUrl(QStringLiteral("#duplicates")));
        QVERIFY(headingAtTop(browser, QStringLiteral("duplicates")));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("ALREADY IN USE")));
    }

    void oneWindowIsReused()
    {
        // Windows left over from elsewhere in the same program are counted first, so the checks
        // compare differences and not absolute numbers.
        const int before = helpWindowCount();
        {
            QtHelpService service;
            service.showHelp(helpFile, ContentsHelpContext);
            HelpWindow *window = service.window();
            service.showHelp(helpFile, keysContext);
            QCOMPARE(service.window(), window);
            // Closing only hides the window. The service keeps it, and the next request shows the
            // same object again.
            window->close();
            QVERIFY(!window->isVisible());
            service.showHelp(helpFile, ContentsHelpContext);
            QCOMPARE(service.window(), window);
            QVERIFY(window->isVisible());
            QCOMPARE(helpWindowCount(), before + 1);
        }
        // The inner scope ended the service, and its window without a parent went with it, though
        // it was still visible.
        QCOMPARE(helpWindowCount(), before);
    }

    // With a parent the window is the parent's child window and goes with it;
    // the service must not delete it a second time.
    void windowGoesWithItsParent()
    {
        auto parent = std::make_unique<QWidget>();
        QtHelpService service(parent.get());
        service.showHelp(helpFile, ContentsHelpContext);
        QVERIFY(service.window());
        QCOMPARE(service.window()->parentWidget(), parent.get());
        // Having a parent would normally embed a widget, but help must stay a window of its own.
        QVERIFY(service.window()->isWindow());
        parent.reset();
        // The service notices that the window was deleted by its parent and gives null, not a
        // stale pointer.
        QVERIFY(!service.window());
        // Help still works afterwards with a new window, although the parent handed to the
        // constructor no longer exists and can't be used for it.
        service.showHelp(helpFile, ContentsHelpContext);
        QVERIFY(service.window());
        QVERIFY(service.window()->isVisible());
    }
};

VORNET_TEST(HelpTest)
#include "tst_help.moc"
