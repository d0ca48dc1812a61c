// SPDX-License-Identifier: MIT
// The windows with the program's translations installed, as the program
// installs them at start for the locale.
#include "MainFormFixture.h"
#include "app/Translations.h"
#include "common/TestRegistry.h"
#include "mainwindow/HelpText.h"
#include "mainwindow/QtMessageService.h"

#include <QMessageBox>
#include <QRegularExpression>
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
        // The key files only a picture that is shown.
        auto *preview = child<controls::ImageView>(windows.mainForm, "PMultiImage1");
        QTRY_VERIFY(
            !windows.mainForm->isBusy() && !preview->isLoading() && !windows.mainForm->dropsWaitingInput());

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

    // The help document of the language: each topic's heading in it under
    // its anchor with the topic's title in that language, and every link of
    // it leading to an anchor of its own.
    void helpInTheLocalesLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("contents");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "<h1>Vornet-Hilfe</h1>"
                                << "Inhalt";
        QTest::newRow("C") << QLocale::c() << "<h1>Vornet Help</h1>"
                           << "Contents";
    }
    void helpInTheLocalesLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, heading);
        QFETCH(QString, contents);
        Translations translations(locale);
        translations.install();
        const QString html = helpHtml();
        QVERIFY2(html.contains(heading), qPrintable(html.left(200)));
        const QList<HelpTopic> topics = helpTopics();
        QCOMPARE(topics.first().title, contents);
        for (const HelpTopic &topic : topics) {
            const QString named = QStringLiteral("<a name=\"%1\">%2</a>").arg(topic.anchor, topic.title);
            QVERIFY2(html.contains(named), qPrintable(named));
        }
        QStringList anchors;
        static const QRegularExpression name(QStringLiteral("<a name=\"([^\"]+)\">"));
        for (auto it = name.globalMatch(html); it.hasNext();)
            anchors << it.next().captured(1);
        static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(anchors.contains(target), qPrintable(target));
        }
    }
};

VORNET_TEST(TranslatedWindowsTest)
#include "tst_translatedwindows.moc"
