// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "files/FileMask.h"

#include <QTest>

using namespace vornet::files;

class FileMaskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        const QString mask = QStringLiteral("*.jpg;*.gif");
        QTest::newRow("an ending") << mask << "a.jpg" << true;
        QTest::newRow("in another letter case") << mask << "A.JPG" << true;
        QTest::newRow("the second pattern") << mask << "b.Gif" << true;
        QTest::newRow("the long spelling") << mask << "c.JPEG" << true;
        QTest::newRow("only the ending") << mask << ".jpg" << true;
        QTest::newRow("an ending followed by more") << mask << "a.jpg.xmp" << false;
        QTest::newRow("an ending without its dot") << mask << "ajpg" << false;
        QTest::newRow("another format") << mask << "a.png" << false;
        QTest::newRow("the long TIFF spelling") << "*.tif"
                                                << "scan.TIFF" << true;
        QTest::newRow("spaces around patterns") << " *.gif ; *.png "
                                                << "a.png" << true;
        QTest::newRow("*.* is every name") << "*.*"
                                           << "README" << true;
        QTest::newRow("* is every name") << "*"
                                         << "a" << true;
        QTest::newRow("a question mark") << "a?c.png"
                                         << "abc.PNG" << true;
        QTest::newRow("a question mark is one character") << "a?c.png"
                                                          << "ac.png" << false;
        QTest::newRow("a star inside") << "img*.jpg"
                                       << "IMG_0001.JPG" << true;
        QTest::newRow("a star inside, another start") << "img*.jpg"
                                                      << "dsc_1.jpg" << false;
        QTest::newRow("a pattern with no star") << "exact.jpg"
                                                << "EXACT.JPG" << true;
        QTest::newRow("a pattern with no star, longer name") << "exact.jpg"
                                                             << "inexact.jpg" << false;
        QTest::newRow("an empty mask") << ""
                                       << "a.jpg" << false;
        QTest::newRow("only separators") << ";;"
                                         << "a.jpg" << false;
    }
    void matches()
    {
        QFETCH(QString, mask);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(FileMask(mask).matches(name), matches);
    }
};

VORNET_TEST(FileMaskTest)
#include "tst_filemask.moc"
