// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"
#include "files/SystemError.h"

#include <QFileInfo>
#include <QTest>

#include <cerrno>

using namespace vornet;
using namespace vornet::test;

// A card that fails part-way through a picture (EIO from a sector gone bad)
// is no damaged file, in a tool whose next key is Del: the box names the
// system's reason on its second line, as for a file that cannot be opened,
// the figures the header gave stay, the window is not left busy, and the
// next picture shows.
class ReadErrorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readErrorWhileDecodingSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("progressive");
        QTest::newRow("jpg") << "card.jpg" << false;
        // The marker walk meets the error before the decoder does.
        QTest::newRow("progressive jpg") << "card-progressive.jpg" << true;
        QTest::newRow("png") << "card.png" << false;
        QTest::newRow("tif") << "card.tif" << false;
        QTest::newRow("webp") << "card.webp" << false;
        QTest::newRow("heic") << "card.heic" << false;
        // The preview inside it, read through its own stretch of the file.
        QTest::newRow("dng") << "card.dng" << false;
    }

    void readErrorWhileDecodingSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(bool, progressive);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        FailingVolume card(scratch.path());
        if (!card.isValid())
            QSKIP(qPrintable(card.error()));

        const QString suffix = QFileInfo(name).suffix();
        const QImage picture = makeTestImage(640, 480, 11);
        const QString file = card.path() + QLatin1Char('/') + name;
        if (suffix == "dng") {
            DngParts parts;
            parts.jpegPreview = jpegBytes(picture);
            QVERIFY(writeFile(file, makeDng(parts)));
        } else if (suffix == "heic") {
            const QString failed = encodeHeic(file, picture);
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
        } else if (suffix == "webp") {
            QVERIFY(picture.save(file, "webp", 90));
        } else {
            QVERIFY(writeImage(file, picture, suffix.toLatin1().constData(), progressive));
        }
        QVERIFY(writeImage(card.path() + QStringLiteral("/zz-next.png"), makeTestImage(120, 90, 3), "png"));
        const QString spoiled = card.spoil(file, QFileInfo(file).size() * 6 / 10);
        if (!spoiled.isEmpty())
            QFAIL(qPrintable(spoiled));

        MainFormRig rig(
            "[Options]\nExtended File Formats=1\n[Other]\nCurrent Directory=" + card.path().toUtf8() + "\n");
        rig.start();
        QVERIFY(rig.select(name));
        QCOMPARE(rig.messages.informations,
            QStringList {
                QStringLiteral("Reading %1 file failed\n").arg(suffix) + files::systemErrorText(EIO) });
        // libheif reads all of the file's coded data with its boxes, so the
        // size of a HEIC that fails there is not known.
        const QString resolution = suffix == "dng" ? QStringLiteral("24 x 24")
            : suffix == "heic"                     ? QStringLiteral("0 x 0")
                                                   : QStringLiteral("640 x 480");
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: ") + resolution);
        QVERIFY(!rig.form()->isBusy());

        QVERIFY(rig.select("zz-next.png"));
        QVERIFY(!rig.preview()->picture().isNull());
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 120 x 90"));
        QCOMPARE(rig.messages.informations.size(), 1);
        rig.stop();
    }
};

VORNET_TEST(ReadErrorTest)
#include "tst_readerror.moc"
