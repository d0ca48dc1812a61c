// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/DecodeMessages.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace vornet::imaging;
using namespace vornet::test;

// libjpeg says "Corrupt JPEG data: premature end of data segment" when its
// data ends early, which is also how a decoding ends that the program stops.
// Only the real damage is told.
class DecodeMessagesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mPhoto;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        ensureImageFormats();
        // On top of Qt Test's handler, which catches every message below.
        installDecodeMessageFilter();
        // Large enough that the decoder reads it in many pieces.
        mPhoto = QDir(mDir.path()).filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writeFile(mPhoto, jpegBytes(makeTestImage(1600, 1200, 4), 95)));
        QVERIFY(QFileInfo(mPhoto).size() > 200 * 1024);
    }

    void stoppedOnPurposeSaysNothing_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("read-ahead told to stop") << true;
        QTest::newRow("a shown picture no longer wanted") << false;
    }

    void stoppedOnPurposeSaysNothing()
    {
        QFETCH(bool, readAhead);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // Stopped as its pixels begin: read-ahead when the user steps past
        // the picture, a shown one when the selection moved on.
        std::atomic<bool> stop { false };
        DecodeControl control;
        control.claim = readAhead ? DecodeControl::Claim::ReadAhead : DecodeControl::Claim::Shown;
        control.stillWanted = [] { return true; };
        control.stop = &stop;
        control.pixelsBegin = [&stop] { stop.store(true); };
        const LoadResult result = loadImage(mPhoto, QSize(), 1.0, {}, &control);
        QCOMPARE(result.status, LoadStatus::Stopped);

        // The same thread's next decoding is told again.
        const QString cut = QDir(mDir.path()).filePath(QStringLiteral("after-stop.jpg"));
        const QByteArray bytes = readFile(mPhoto);
        QVERIFY(writeFile(cut, bytes.left(bytes.size() / 2)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Corrupt JPEG data")));
        QCOMPARE(loadImage(cut, QSize(), 1.0).status, LoadStatus::Damaged);
    }

    void damagedFileStillWarns()
    {
        const QString cut = QDir(mDir.path()).filePath(QStringLiteral("cut.jpg"));
        const QByteArray bytes = readFile(mPhoto);
        QVERIFY(writeFile(cut, bytes.left(bytes.size() * 2 / 3)));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Corrupt JPEG data: premature end of data segment$")));
        const LoadResult result = loadImage(cut, QSize(), 1.0);
        QCOMPARE(result.status, LoadStatus::Damaged);
    }
};

VORNET_TEST(DecodeMessagesTest)
#include "tst_decodemessages.moc"
