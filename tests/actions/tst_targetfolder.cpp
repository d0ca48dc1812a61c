// SPDX-License-Identifier: MIT
#include "actions/PathText.h"
#include "actions/TargetFolder.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "files/FileServices.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet;
using namespace vornet::actions;

// Checks how NormalizeTargetDir turns a typed folder text into a usable target, and how
// fileNamePart cuts a name from a path. An existing folder given by absolute path comes back
// without its trailing slash, and the other texts tried come back as the word Undefined. The rows
// run against a real temporary folder, because the result depends on what exists on disk.
class TargetFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("text"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing") << "@/summer"
                                  << "@/summer";
        QTest::newRow("one trailing slash dropped") << "@/summer/"
                                                    << "@/summer";
        // Here the slash is the whole path, so dropping it would leave an empty text.
        QTest::newRow("root keeps its slash") << "/"
                                              << "/";
        QTest::newRow("missing") << "@/winter"
                                 << "Undefined";
        QTest::newRow("a file") << "@/file.jpg"
                                << "Undefined";
        QTest::newRow("empty") << ""
                               << "Undefined";
        QTest::newRow("relative") << "summer"
                                  << "Undefined";
        QTest::newRow("Undefined itself") << "Undefined"
                                          << "Undefined";
        QTest::newRow("spaces inside") << "@/my pics"
                                       << "@/my pics";
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("summer")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("my pics")));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("file.jpg")), "x"));
        // A relative text names nothing even where the process stands beside it.
        test::CurrentFolderGuard folder;
        // The guard is declared after dir and so is destroyed first, before the temporary folder
        // is removed.
        QVERIFY(folder.enter(dir.path()));
        files::FileServices files(test::TestTemporaryPrefix);
        // The @ is filled in at run time, so @/summer becomes the temporary path plus /summer;
        // rows without it pass unchanged.
        const QString result = NormalizeTargetDir(text.replace(QLatin1Char('@'), dir.path()), files);
        QCOMPARE(result, expected.replace(QLatin1Char('@'), dir.path()));
    }

    void pathText()
    {
        // A colon is an ordinary character in a file name; only the slash separates.
        QCOMPARE(fileNamePart(QStringLiteral("/pics/12:30.jpg")), QStringLiteral("12:30.jpg"));
    }
};

VORNET_TEST(TargetFolderTest)
#include "tst_targetfolder.moc"
