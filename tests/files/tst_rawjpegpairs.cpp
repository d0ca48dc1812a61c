// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "files/RawJpegPairs.h"

#include <QTest>

using namespace vornet::files;

namespace {

// "a.jpg+a.cr3" is an entry that stands for a pair, "a.jpg" one on its own.
QStringList entriesText(const QList<ListedPicture> &entries)
{
    QStringList out;
    for (const ListedPicture &e : entries)
        out << (e.partner.isEmpty() ? e.name : e.name + QLatin1Char('+') + e.partner);
    return out;
}

} // namespace

class RawJpegPairsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pairs_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("a pair is one entry, at the JPEG's place") << QStringList { "a.jpg", "IMG_1.CR3",
            "IMG_1.JPG", "z.png" } << QStringList { "a.jpg", "IMG_1.JPG+IMG_1.CR3", "z.png" };
        QTest::newRow("the extensions in any letter case") << QStringList { "IMG_1.cr3", "IMG_1.Jpg",
            "IMG_2.NEF", "IMG_2.jpeg" } << QStringList { "IMG_1.Jpg+IMG_1.cr3", "IMG_2.jpeg+IMG_2.NEF" };
        QTest::newRow("bases of other letter case are two shots")
            << QStringList { "img_1.CR3", "IMG_1.JPG" } << QStringList { "img_1.CR3", "IMG_1.JPG" };
        QTest::newRow("a HEIC beside a RAW")
            << QStringList { "IMG_3.ARW", "IMG_3.HEIC" } << QStringList { "IMG_3.HEIC+IMG_3.ARW" };
        QTest::newRow("a JPEG before a HEIC, whatever the order") << QStringList { "IMG_4.DNG", "IMG_4.HEIC",
            "IMG_4.JPG" } << QStringList { "IMG_4.HEIC", "IMG_4.JPG+IMG_4.DNG" };
        QTest::newRow("a lone RAW and a lone JPEG are ordinary entries")
            << QStringList { "IMG_5.CR2", "IMG_6.JPG" } << QStringList { "IMG_5.CR2", "IMG_6.JPG" };
        QTest::newRow("two RAWs: the first is the partner") << QStringList { "IMG_7.CR3", "IMG_7.DNG",
            "IMG_7.JPG" } << QStringList { "IMG_7.DNG", "IMG_7.JPG+IMG_7.CR3" };
        QTest::newRow("two JPEGs of one base on Linux: the first takes the RAW") << QStringList { "IMG_8.CR3",
            "IMG_8.jpg", "IMG_8.JPG" } << QStringList { "IMG_8.jpg+IMG_8.CR3", "IMG_8.JPG" };
        QTest::newRow("other formats of the base do not pair") << QStringList { "IMG_9.CR3", "IMG_9.png",
            "IMG_9.tif" } << QStringList { "IMG_9.CR3", "IMG_9.png", "IMG_9.tif" };
        QTest::newRow("the base is all before the last dot")
            << QStringList { "a.b.CR3", "a.b.JPG", "a.JPG" } << QStringList { "a.b.JPG+a.b.CR3", "a.JPG" };
        QTest::newRow("names without an extension")
            << QStringList { ".jpg", ".cr3", "jpg", "cr3" } << QStringList { ".jpg", ".cr3", "jpg", "cr3" };
        QTest::newRow("an empty folder") << QStringList {} << QStringList {};
    }
    void pairs()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, entries);
        QCOMPARE(entriesText(RawJpegPairs::of(names)), entries);
    }

    void renamedPartner_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("the new base, the partner's extension") << "IMG_1.CR3"
                                                               << "Summer 01.JPG"
                                                               << "Summer 01.CR3";
        QTest::newRow("the extension keeps its letter case") << "IMG_1.cr3"
                                                             << "b.JPG"
                                                             << "b.cr3";
        QTest::newRow("a new name without an extension") << "IMG_1.CR3"
                                                         << "keep"
                                                         << "keep.CR3";
        QTest::newRow("a base with dots") << "IMG_1.CR3"
                                          << "a.b.jpg"
                                          << "a.b.CR3";
    }
    void renamedPartner()
    {
        QFETCH(QString, partner);
        QFETCH(QString, newName);
        QFETCH(QString, renamed);
        QCOMPARE(RawJpegPairs::renamedPartner(partner, newName), renamed);
    }
};

VORNET_TEST(RawJpegPairsTest)
#include "tst_rawjpegpairs.moc"
