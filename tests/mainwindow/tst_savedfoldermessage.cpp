// SPDX-License-Identifier: MIT
#include "app/ProgramWindows.h"
#include "common/Fixtures.h"
#include "common/RecordingHelpService.h"
#include "common/RecordingMessageService.h"
#include "common/TestRegistry.h"
#include "mainwindow/QtMessageService.h"
#include "mainwindow/TMainForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace vornet;
using namespace vornet::test;

namespace {

// Whether the main window is on the screen: shown as a widget and its window
// shown by the window system, not only about to be.
bool onScreen(const QWidget *form)
{
    return form->isVisible() && form->windowHandle() && form->windowHandle()->isVisible();
}

// Records, with each error, whether the main window was on the screen when
// the error was shown.
class WhenShownMessageService : public RecordingMessageService
{
public:
    void showError(const QString &message) override
    {
        RecordingMessageService::showError(message);
        formOnScreen << (form && onScreen(form));
    }
    QPointer<QWidget> form;
    QList<bool> formOnScreen;
};

// The system's text for a folder that is not there, in this locale.
QString noSuchFolder()
{
    return QString::fromLocal8Bit(std::strerror(ENOENT));
}

} // namespace

class SavedFolderMessageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mTmp;

    // A settings file whose saved folder no longer exists.
    QString settingsWithAVanishedFolder()
    {
        const QString path = mTmp.filePath(QStringLiteral("VORN32.INI"));
        if (!writeFile(path, "[Other]\nCurrent Directory=" + mTmp.path().toUtf8() + "/gone\n"))
            return {};
        return path;
    }

private Q_SLOTS:
    // Every error of the start (the saved folder, the settings file) comes
    // once the main window is on the screen, with its text as before.
    void errorWaitsForTheMainWindow_data()
    {
        QTest::addColumn<QByteArray>("settingsText"); // "@" stands for the temporary folder
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("saved folder gone") << QByteArray("[Other]\nCurrent Directory=@/gone\n")
                                           << QStringList { noSuchFolder() };
        QTest::newRow("bad total in the settings")
            << QByteArray("[Statistics]\nTotal Space Deleted=1.5 MB\n[Other]\nCurrent Directory=@\n")
            << QStringList { QStringLiteral("'1.5 MB' is not a valid floating point value") };
        QTest::newRow("both, the settings first")
            << QByteArray("[Statistics]\nTotal Space Deleted=1.5 MB\n[Other]\nCurrent Directory=@/gone\n")
            << QStringList { QStringLiteral("'1.5 MB' is not a valid floating point value"), noSuchFolder() };
    }
    void errorWaitsForTheMainWindow()
    {
        QFETCH(QByteArray, settingsText);
        QFETCH(QStringList, errors);
        const QString settings = mTmp.filePath(QStringLiteral("VORN32.INI"));
        QVERIFY(writeFile(settings, settingsText.replace('@', mTmp.path().toUtf8())));
        WhenShownMessageService messages;
        RecordingHelpService help;
        ProgramWindows windows(settings, messages, help);
        messages.form = windows.mainForm;
        QVERIFY(messages.errors.isEmpty());
        windows.mainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.mainForm));
        QTRY_COMPARE(messages.errors, errors);
        QCOMPARE(messages.formOnScreen, QList<bool>(errors.size(), true));
        // Activations after that do not bring them again.
        windows.mainForm->activateWindow();
        QTest::qWait(50);
        QCOMPARE(messages.errors, errors);
    }

    // The real message box: over the main window, which is on the screen.
    void boxIsOverTheMainWindow()
    {
        const QString settings = settingsWithAVanishedFolder();
        QVERIFY(!settings.isEmpty());
        QtMessageService messages;
        RecordingHelpService help;
        ProgramWindows windows(settings, messages, help);
        messages.setParent(windows.mainForm);

        QString text;
        QWidget *parent = nullptr;
        bool formShown = false;
        int boxes = 0;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            ++boxes;
            text = box->text();
            parent = box->parentWidget();
            formShown = onScreen(windows.mainForm);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        watch.start();
        windows.mainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.mainForm));
        QTRY_COMPARE(boxes, 1);
        QCOMPARE(text, noSuchFolder() + QLatin1Char('.'));
        QCOMPARE(parent, windows.mainForm);
        QVERIFY(formShown);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(boxes, 1);
    }
};

VORNET_TEST(SavedFolderMessageTest)
#include "tst_savedfoldermessage.moc"
