// SPDX-License-Identifier: MIT
#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/StopAtStart.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeBudget.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet::imaging;
using namespace vornet::test;

// WebP through Qt's own plugin: shown at the preview's size, and a damaged
// file is reported as one. (Its header holds 14 bits a side, so no WebP
// claims more than the pixel limit.)
class WebpReaderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

private slots:
    void initTestCase() { QVERIFY(mDir.isValid()); }

    // The size is expected to be 400 by 300 in all three rows, as both kinds of damage leave the
    // start of the file alone, where the size is stored.
    void readsWholeAndDamagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<LoadStatus>("status");
        QTest::addColumn<QSize>("info");
        QTest::newRow("whole") << "" << LoadStatus::Loaded << QSize(400, 300);
        QTest::newRow("cut in half") << "half" << LoadStatus::Damaged << QSize(400, 300);
        QTest::newRow("noise after the header") << "noise" << LoadStatus::Damaged << QSize(400, 300);
    }

    void readsWholeAndDamagedFiles()
    {
        QFETCH(QString, damage);
        QFETCH(LoadStatus, status);
        QFETCH(QSize, info);
        const QString good = QDir(mDir.path()).filePath("good.webp");
        if (!QFileInfo::exists(good))
            QVERIFY(makeHalvesImage(400, 300).save(good, "webp", 90));
        QByteArray bytes = readFile(good);
        // RIFF header, "VP8 " chunk header and the frame header with the size.
        constexpr qsizetype header = 30;
        if (damage == "half") {
            bytes.truncate(bytes.size() / 2);
        } else if (damage == "noise") {
            bytes = bytes.left(header) + randomBytes(bytes.size() - header, 5);
        }
        const QString file = QDir(mDir.path()).filePath(damage + "-photo.webp");
        QVERIFY(writeFile(file, bytes));

        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
        QCOMPARE(result.status, status);
        QCOMPARE(result.formatName, QStringLiteral("webp"));
        QCOMPARE(result.info, (ImageInfo { info.width(), info.height(), bytes.size() }));
        if (status == LoadStatus::Loaded) {
            QCOMPARE(result.picture.size(), QSize(191, 143));
            QCOMPARE(redSide(result.picture), QStringLiteral("left"));
        }
    }

    void keepsAlpha()
    {
        const QString file = QDir(mDir.path()).filePath("alpha.webp");
        QVERIFY(makeClearLeftImage().save(file, "webp", 100));

        const LoadResult result = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QVERIFY(result.picture.hasAlphaChannel());
        QCOMPARE(qAlpha(result.picture.pixel(20, 50)), 0);
        QCOMPARE(result.picture.pixel(180, 50), qRgba(0, 0, 255, 255));
    }

    // Read while it decodes, through the loader's device: a decoding whose
    // owner stops it as it begins ends Stopped, and what it claims holds a
    // lossless picture's whole canvas and the file's bytes.
    void decodesAsItReads_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("whole") << false;
        QTest::newRow("stopped as it begins") << true;
    }

    void decodesAsItReads()
    {
        QFETCH(bool, stopped);
        const QString file = QDir(mDir.path()).filePath("large.webp");
        if (!QFileInfo::exists(file))
            QVERIFY(makeTestImage(1200, 900, 8).save(file, "webp", 90));
        QVERIFY(QFileInfo(file).size() > 300000);
        std::atomic<bool> stop { false };
        const DecodeControl control = stoppedAtStart(stop);
        DecodeBudget::shared().resetPeak();
        const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {}, stopped ? &control : nullptr);
        QCOMPARE(result.status, stopped ? LoadStatus::Stopped : LoadStatus::Loaded);
        QCOMPARE(DecodeBudget::shared().peakBytes(), qint64(1200) * 900 * 4 + QFileInfo(file).size());
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
        if (!stopped)
            QCOMPARE(result.picture.size(), QSize(191, 143));
    }
};

VORNET_TEST(WebpReaderTest)
#include "tst_webp.moc"
