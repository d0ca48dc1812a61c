// SPDX-License-Identifier: MIT
// The windows with the program's translations installed, as the program
// installs them at start for the locale.
#include "MainFormFixture.h"
#include "app/Translations.h"
#include "common/TestRegistry.h"
#include "mainwindow/QtMessageService.h"

#include <QMessageBox>
#include <QTimer>

using namespace vornet;
using namespace vornet::test;

class TranslatedWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inTheLocalesLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QString>("deleteButton");
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("abortButton");
        // Abbrechen is Qt's own text, from the Qt translation built in beside ours.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "de"
                                << QStringList { "&Datei", "&Optionen", "&Hilfe" } << "Löschen"
                                << "Warnung"
                                << "Quelle und Ziel sind gleich!"
                                << "Abbrechen";
        QTest::newRow("Austrian German") << QLocale(QLocale::German, QLocale::Austria) << "de"
                                         << QStringList { "&Datei", "&Optionen", "&Hilfe" } << "Löschen"
                                         << "Warnung"
                                         << "Quelle und Ziel sind gleich!"
                                         << "Abbrechen";
        QTest::newRow("C") << QLocale::c() << "en" << QStringList { "&File", "&Options", "&Help" } << "Delete"
                           << "Warning"
                           << "Source and destination are the same!"
                           << "Abort";
        QTest::newRow("a language without a translation")
            << QLocale(QLocale::Finnish, QLocale::Finland) << "en"
            << QStringList { "&File", "&Options", "&Help" } << "Delete"
            << "Warning"
            << "Source and destination are the same!"
            << "Abort";
    }

    // The menu bar and the Delete button, and the warning that the key 1
    // brings up for a target whose folder is the open folder.
    void inTheLocalesLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        QFETCH(QStringList, menus);
        QFETCH(QString, deleteButton);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);
        QFETCH(QString, abortButton);

        Translations translations(locale);
        QCOMPARE(translations.language(), language);
        translations.install();

        MainFormRig rig;
        QVERIFY(writeImage(rig.picture(QStringLiteral("a.jpg")), makeTestImage(64, 48), "jpg"));
        QVERIFY(writeFile(rig.settingsPath,
            "[Options]\nUse Targets=1\n[Other]\nCurrent Directory=" + rig.pics.toUtf8()
                + "\n[Targets]\nTarget 1 Name=Here\nTarget 1 Directory=" + rig.pics.toUtf8() + "\n"));
        QtMessageService messages;
        ProgramWindows windows(rig.settingsPath, messages, rig.help);
        messages.setParent(windows.mainForm);
        windows.mainForm->show();
        QVERIFY(QTest::qWaitForWindowActive(windows.mainForm));

        QStringList shownMenus;
        for (QAction *menu : windows.mainForm->menuBar()->actions())
            shownMenus << menu->text();
        QCOMPARE(shownMenus, menus);
        QCOMPARE(child<QPushButton>(windows.mainForm, "Delete")->text(), deleteButton);

        auto *files = child<controls::FileListBox>(windows.mainForm, "FileListBox1");
        QTRY_COMPARE(files->names(), QStringList { QStringLiteral("a.jpg") });
        const QModelIndex row = files->model()->index(0, 0);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(row).center());
        QTRY_COMPARE(files->selectedIndex(), 0);

        QString title, text, button;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->button(QMessageBox::Abort))
                return;
            title = box->windowTitle();
            text = box->text();
            button = box->button(QMessageBox::Abort)->text();
            QTest::mouseClick(box->button(QMessageBox::Abort), Qt::LeftButton);
        });
        watch.start();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
        QTRY_VERIFY(!title.isEmpty());
        QCOMPARE(title, boxTitle);
        QCOMPARE(text, boxText);
        QCOMPARE(button, abortButton);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
};

VORNET_TEST(TranslatedWindowsTest)
#include "tst_translatedwindows.moc"
