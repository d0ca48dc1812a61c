// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "files/Paths.h"

#include <QTest>

using namespace vornet::files;

// Checks that joinPath() puts exactly one slash between a folder and a name and changes nothing
// else in either.
class PathsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void joinPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        // The root already ends in its slash, so plainly adding another would give "//a.jpg".
        QTest::newRow("root") << "/"
                              << "a.jpg"
                              << "/a.jpg";
        QTest::newRow("folder") << "/pics"
                                << "a.jpg"
                                << "/pics/a.jpg";
        QTest::newRow("folder with a trailing slash") << "/pics/"
                                                      << "a.jpg"
                                                      << "/pics/a.jpg";
        // A colon does not mark a drive here, and spaces need no quoting.
        QTest::newRow("colon and spaces are ordinary") << "/C: pics"
                                                       << "12:30 b.jpg"
                                                       << "/C: pics/12:30 b.jpg";
    }
    void joinPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        // The full qualification is needed: inside the class, joinPath alone would name this slot
        // and not the function under test.
        QCOMPARE(vornet::files::joinPath(folder, name), joined);
    }
};

VORNET_TEST(PathsTest)
#include "tst_paths.moc"
