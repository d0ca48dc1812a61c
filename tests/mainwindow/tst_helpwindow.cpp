// SPDX-License-Identifier: MIT
#include "app/ProgramWindows.h"
#include "common/Fixtures.h"
#include "common/NamedChild.h"
#include "common/RecordingMessageService.h"
#include "common/TestRegistry.h"
#include "controls/Fonts.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/QtHelpService.h"
#include "mainwindow/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

using namespace vornet;
using namespace vornet::test;

// The help window as Help › Contents opens it from the real main window, with
// the program's own help service.
class HelpWindowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mTmp;
    RecordingMessageService mMessages;
    std::unique_ptr<QtHelpService> mHelp;
    std::unique_ptr<ProgramWindows> mWindows;

    // The main window shown, and Help › Contents chosen in it.
    HelpWindow *openHelp()
    {
        const QString settings = mTmp.filePath(QStringLiteral("VORN32.INI"));
        if (!writeFile(settings, "[Other]\nCurrent Directory=" + mTmp.path().toUtf8() + "\n"))
            return nullptr;
        mHelp = std::make_unique<QtHelpService>();
        mWindows = std::make_unique<ProgramWindows>(settings, mMessages, *mHelp);
        mWindows->mainForm->show();
        if (!QTest::qWaitForWindowExposed(mWindows->mainForm))
            return nullptr;
        child<QAction>(mWindows->mainForm, "Contents1")->trigger();
        return mHelp->window();
    }

private Q_SLOTS:
    // As the program does at its start.
    void initTestCase() { controls::installFontSubstitutions(); }
    void cleanupTestCase()
    {
        QFont::removeSubstitutions(QStringLiteral("MS Sans Serif"));
        QFont::removeSubstitutions(QStringLiteral("Arial"));
    }
    void cleanup()
    {
        mWindows.reset();
        mHelp.reset();
    }

    void escapeClosesIt()
    {
        HelpWindow *window = openHelp();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(window->isActiveWindow());
        // The text has the keys, so that the arrows and Page Down scroll it at once.
        QTRY_COMPARE(QApplication::focusWidget(), window->browser());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(mWindows->mainForm->isVisible());
        QVERIFY(mMessages.errors.isEmpty());

        // Opened again, it is the same window, and Escape closes it again.
        child<QAction>(mWindows->mainForm, "Contents1")->trigger();
        QCOMPARE(mHelp->window(), window);
        QVERIFY(window->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), window->browser());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // Escape with a modifier is not the window's.
    void escapeWithAModifierLeavesItOpen_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
    }
    void escapeWithAModifierLeavesItOpen()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        HelpWindow *window = openHelp();
        QVERIFY(window);
        QTRY_COMPARE(QApplication::focusWidget(), window->browser());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, modifiers);
        QVERIFY(window->isVisible());
    }

    // The same family as the main window's, at a size for reading.
    void usesTheProgramsFont()
    {
        HelpWindow *window = openHelp();
        QVERIFY(window);
        TMainForm *form = mWindows->mainForm;
        QTextBrowser *browser = window->browser();
        QCOMPARE(browser->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(browser->font().pixelSize(), 13);
        QCOMPARE(QFontInfo(browser->font()).family(), QFontInfo(form->font()).family());
        // The text itself is set in it, not in a font of the document's own.
        QCOMPARE(QFontInfo(browser->document()->defaultFont()).family(), QFontInfo(form->font()).family());
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
    }
};

VORNET_TEST(HelpWindowTest)
#include "tst_helpwindow.moc"
