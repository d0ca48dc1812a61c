// SPDX-License-Identifier: MIT
// A folder or picture named at start, handed to the main window before it is
// shown as main() hands it: opened in place of the saved folder when the
// window first comes up, a picture selected and shown, one of the extended
// formats turning Extended File Formats on as the menu does; a name that
// cannot be opened gives its box, and the saved folder opens as without it.
#include "MainFormFixture.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"

#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace vornet;
using namespace vornet::test;
using files::fromFileName;
using files::toFileName;

class StartPathTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensInPlaceOfTheSavedFolder_data()
    {
        // "@" stands for the temporary folder. The saved folder is @/pics.
        QTest::addColumn<QByteArray>("startPath");
        QTest::addColumn<QByteArray>("folder"); // open after the start
        QTest::addColumn<QByteArray>("selected"); // empty: nothing
        QTest::addColumn<bool>("extended");
        // Empty: none; %1 and %2 stand for the system's texts of ENOENT and ENOTDIR.
        QTest::addColumn<QString>("error");

        QTest::newRow("a folder") << QByteArray("@/other") << QByteArray("@/other") << QByteArray() << false
                                  << QString();
        QTest::newRow("a picture") << QByteArray("@/other/x.jpg") << QByteArray("@/other")
                                   << QByteArray("x.jpg") << false << QString();
        QTest::newRow("a picture of the extended formats")
            << QByteArray("@/other/y.png") << QByteArray("@/other") << QByteArray("y.png") << true
            << QString();
        QTest::newRow("a long extension in capitals") << QByteArray("@/other/Z.JPEG") << QByteArray("@/other")
                                                      << QByteArray("Z.JPEG") << false << QString();
        QTest::newRow("a path with . and ..")
            << QByteArray("@/pics/../other/./x.jpg") << QByteArray("@/other") << QByteArray("x.jpg") << false
            << QString();
        QTest::newRow("names that are not UTF-8")
            << QByteArray("@/caf\xe9/\xe9t\xe9.jpg") << QByteArray("@/caf\xe9") << QByteArray("\xe9t\xe9.jpg")
            << false << QString();
        QTest::newRow("nothing of that name")
            << QByteArray("@/other/gone.jpg") << QByteArray("@/pics") << QByteArray() << false
            << QStringLiteral("Cannot open @/other/gone.jpg: %1.\n"
                              "The program starts without it");
        QTest::newRow("below a file")
            << QByteArray("@/other/x.jpg/inner") << QByteArray("@/pics") << QByteArray() << false
            << QStringLiteral("Cannot open @/other/x.jpg/inner: %2.\n"
                              "The program starts without it");
        QTest::newRow("a relative name that could not be placed")
            << QByteArray("x.jpg") << QByteArray("@/pics") << QByteArray() << false
            << QStringLiteral("Cannot open x.jpg: %1.\nThe program starts without it");
        QTest::newRow("not a picture")
            << QByteArray("@/other/notes.txt") << QByteArray("@/pics") << QByteArray() << false
            << QStringLiteral("@/other/notes.txt is neither a folder nor a picture "
                              "Vornet shows.\nThe program starts without it");
        QTest::newRow("a hidden picture")
            << QByteArray("@/other/.hidden.jpg") << QByteArray("@/pics") << QByteArray() << false
            << QStringLiteral("@/other/.hidden.jpg is neither a folder nor a picture Vornet shows.\n"
                              "The program starts without it");
        QTest::newRow("a pipe named as a picture")
            << QByteArray("@/other/pipe.jpg") << QByteArray("@/pics") << QByteArray() << false
            << QStringLiteral("@/other/pipe.jpg is neither a folder nor a picture Vornet shows.\n"
                              "The program starts without it");
    }
    void opensInPlaceOfTheSavedFolder()
    {
        QFETCH(QByteArray, startPath);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, selected);
        QFETCH(bool, extended);
        QFETCH(QString, error);

        MainFormRig rig;
        const QByteArray root = toFileName(rig.tmp.path()).value();
        const QByteArray other = root + "/other";
        const QByteArray bytesFolder = root + "/caf\xe9";
        QVERIFY(::mkdir(other.constData(), 0755) == 0 && ::mkdir(bytesFolder.constData(), 0755) == 0);
        const QString made = rig.tmp.filePath(QStringLiteral("made.jpg"));
        QVERIFY(writeImage(made, makeTestImage(32, 24), "jpg"));
        const QByteArray jpeg = readFile(made);
        QVERIFY(QFile::remove(made));
        QVERIFY(writeImage(rig.tmp.filePath(QStringLiteral("other/y.png")), makeTestImage(20, 10), "png"));
        for (const QByteArray &picture : { root + "/pics/a.jpg", other + "/x.jpg", other + "/Z.JPEG",
                 other + "/.hidden.jpg", bytesFolder + "/\xe9t\xe9.jpg" })
            QVERIFY2(writeBytes(picture, jpeg), picture.constData());
        QVERIFY(writeBytes(other + "/notes.txt", "notes\n"));
        QVERIFY(::mkfifo((other + "/pipe.jpg").constData(), 0644) == 0);
        auto place = [&](QByteArray text) { return fromFileName(text.replace('@', root)); };

        rig.windows = std::make_unique<ProgramWindows>(rig.settingsPath, rig.messages, rig.help);
        rig.form()->openAtStart(place(startPath));
        rig.form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form()));
        QTRY_COMPARE(rig.form()->currentDirectory(), place(folder));

        error = error.replace(QLatin1Char('@'), rig.tmp.path())
                    .replace(QStringLiteral("%1"), QString::fromLocal8Bit(std::strerror(ENOENT)))
                    .replace(QStringLiteral("%2"), QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QCOMPARE(rig.messages.errors, error.isEmpty() ? QStringList() : QStringList { error });
        QCOMPARE(rig.selectedName(), fromFileName(selected));
        QCOMPARE(rig.action("ExtendedFileFormats1")->isChecked(), extended);
        QCOMPARE(rig.list()->names().contains(QStringLiteral("y.png")), extended && folder == "@/other");
        if (!selected.isEmpty()) {
            // Shown once decoded, with the focus on the list for the keys
            // that follow.
            QVERIFY(rig.waitUntilShown());
            QCOMPARE(rig.preview()->fileName(), place(folder + '/' + selected));
            QVERIFY(rig.preview()->info().width > 0);
            QCOMPARE(QApplication::focusWidget(), rig.list());
        }
        rig.stop();
        QVERIFY(removeTree(rig.tmp.path()));
    }
};

VORNET_TEST(StartPathTest)
#include "tst_startpath.moc"
