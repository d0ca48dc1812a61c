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

namespace {

// Stops the decoding it watches as its pixels begin, as read-ahead does when
// the user steps past the picture.
class StopOnStart : public DecodeWatcher
{
public:
    explicit StopOnStart(std::atomic<bool> &stop)
        : mStop(stop)
    { }
    void decodeStarting(const QString &) override { mStop.store(true); }

private:
    std::atomic<bool> &mStop;
};

// The user's step answered from the progress the decoding reports.
bool stopAtHalf(qint32 percent)
{
    return percent < 50;
}

} // namespace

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
        QTest::newRow("the progress answers stop") << false;
    }

    void stoppedOnPurposeSaysNothing()
    {
        QFETCH(bool, readAhead);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        std::atomic<bool> stop { false };
        StopOnStart watcher(stop);
        WorkerDecoding worker;
        worker.stop = &stop;
        LoadResult result;
        if (readAhead) {
            setDecodeWatcher(&watcher);
            result = loadImage(mPhoto, QSize(), 1.0, false, &worker);
            setDecodeWatcher(nullptr);
        } else {
            setProgressCallback(&stopAtHalf);
            result = loadImage(mPhoto, QSize(), 1.0, true);
            setProgressCallback(nullptr);
        }
        QCOMPARE(result.status, LoadStatus::Stopped);

        // The same thread's next decoding is told again.
        const QString cut = QDir(mDir.path()).filePath(QStringLiteral("after-stop.jpg"));
        const QByteArray bytes = readFile(mPhoto);
        QVERIFY(writeFile(cut, bytes.left(bytes.size() / 2)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Corrupt JPEG data")));
        QCOMPARE(loadImage(cut, QSize(), 1.0, false).status, LoadStatus::Damaged);
    }

    void damagedFileStillWarns()
    {
        const QString cut = QDir(mDir.path()).filePath(QStringLiteral("cut.jpg"));
        const QByteArray bytes = readFile(mPhoto);
        QVERIFY(writeFile(cut, bytes.left(bytes.size() * 2 / 3)));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Corrupt JPEG data: premature end of data segment$")));
        const LoadResult result = loadImage(cut, QSize(), 1.0, false);
        QCOMPARE(result.status, LoadStatus::Damaged);
    }
};

VORNET_TEST(DecodeMessagesTest)
#include "tst_decodemessages.moc"
