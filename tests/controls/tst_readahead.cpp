// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/ImageFixtures.h"
#include "common/LoadWaits.h"
#include "common/ReadFailureSpy.h"
#include "common/TestRegistry.h"

#include "controls/ImageView.h"
#include "files/FileStamp.h"
#include "imaging/DecodeBudget.h"
#include "imaging/ImageLoader.h"
#include "imaging/PreviewCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vornet::controls;
using namespace vornet::files;
using namespace vornet::imaging;
using namespace vornet::test;

namespace {

constexpr int kIdleTimeoutMs = 20000;
// Has to be at least as long as either encoded picture, or the padding could not bring both to one
// length. The test that depends on it compares both sizes with this value first.
constexpr qint64 kPaddedSize = 9000;

bool setModified(const QString &path, qint64 seconds, long nanoseconds)
{
    // utimensat takes the access time first and the modification time second; UTIME_OMIT leaves
    // the access time as it is. The change time cannot be set this way: the kernel moves it to the
    // current time with this very call.
    const timespec times[2] = { { 0, UTIME_OMIT }, { seconds, nanoseconds } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// chmod to the same mode: changes nothing but the change time.
bool touchChangeTime(const QString &path)
{
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(path);
    // st_mode also carries the file type, which chmod does not take. The mask keeps the permission
    // bits: 0100644 becomes 0644.
    return ::stat(name.constData(), &st) == 0 && ::chmod(name.constData(), st.st_mode & 07777) == 0;
}

// Truncating and writing through the same name keeps the inode, unlike a rename over the file. A
// short write or a failed flush gives false.
bool rewriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

} // namespace

// Read-ahead as the image view uses it: what a worker decoded is shown only
// while it still describes the file, and it is shown as a fresh decoding
// would show it.
class ReadAheadTest : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

    // A JPEG of one colour padded to a fixed length, so that two different
    // pictures can have the same file size.
    QByteArray paddedJpeg(QSize size, QRgb colour)
    {
        // The picture goes through a scratch file because writeImage writes to a path. The file is
        // removed again so that only the bytes remain; a failed write gives an empty array, which
        // the callers notice by its size.
        const QString scratch = path(QStringLiteral("scratch.jpg"));
        if (!writeImage(
                scratch, makeSolidImage(size.width(), size.height(), colour), "jpg", false, kPaddedSize))
            return {};
        const QByteArray bytes = readFile(scratch);
        QFile::remove(scratch);
        return bytes;
    }

    static void waitForReadAhead(ImageView &view)
    {
        QVERIFY(view.previewCache());
        QTRY_VERIFY_WITH_TIMEOUT(view.previewCache()->isIdle(), kIdleTimeoutMs);
    }

    static void compareWithFreshDecoding(const ImageView &view, const QString &file)
    {
        const LoadResult fresh = loadImage(file, view.size(), view.devicePixelRatioF(), {});
        QCOMPARE(fresh.status, LoadStatus::Loaded);
        QCOMPARE(view.info(), fresh.info);
        QCOMPARE(view.picture().convertToFormat(QImage::Format_RGB32),
            fresh.picture.convertToFormat(QImage::Format_RGB32));
    }

    QTemporaryDir mDir;
    LoadProgress gReports;

private Q_SLOTS:
    void initTestCase() { QVERIFY(mDir.isValid()); }
    void init() { gReports.clear(); }
    void cleanup()
    {
        const QDir dir(mDir.path());
        for (const QString &name : dir.entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }

    void readAheadPictureShowsWithoutDecoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readAheadOn");
        QTest::newRow("baseline jpg") << "a.jpg" << true;
        QTest::newRow("progressive jpg") << "p.jpg" << true;
        QTest::newRow("png") << "a.png" << true;
        QTest::newRow("read-ahead off") << "a.jpg" << false;
    }
    void readAheadPictureShowsWithoutDecoding()
    {
        QFETCH(QString, name);
        QFETCH(bool, readAheadOn);
        const QString next = path(name);
        const char *format = name.endsWith(QLatin1String(".png")) ? "png" : "jpg";
        QVERIFY(writeImage(next, makeTestImage(640, 480, 3), format, name == QLatin1String("p.jpg")));
        const QString other = path(QStringLiteral("other.jpg"));
        QVERIFY(writeImage(other, makeTestImage(300, 400, 5), "jpg"));

        ImageView view;
        ReadFailureSpy messages(view);
        view.resize(191, 188);
        view.setReadAheadEnabled(readAheadOn);
        QCOMPARE(view.readAheadEnabled(), readAheadOn);
        view.readAhead({ next });
        if (readAheadOn) {
            waitForReadAhead(view);
            QVERIFY(view.previewCache()->holds(next));
        } else {
            QVERIFY(!view.previewCache());
        }

        QVERIFY(showIn(view, next));
        QCOMPARE(view.fileName(), next);
        QCOMPARE(view.shownFromReadAhead(), readAheadOn);
        if (readAheadOn)
            QVERIFY(gReports.empty());
        else
            QCOMPARE(gReports.back(), 100);
        QCOMPARE(view.info(), (ImageInfo { 640, 480, QFileInfo(next).size() }));
        compareWithFreshDecoding(view, next);
        QVERIFY(messages.failures.isEmpty());

        // A picture that was not read ahead decodes as it always did.
        gReports.clear();
        QVERIFY(showIn(view, other));
        QVERIFY(!view.shownFromReadAhead());
        QVERIFY(!gReports.empty());
        QCOMPARE(gReports.front(), 0);
        QCOMPARE(gReports.back(), 100);
        QCOMPARE(view.info(), (ImageInfo { 300, 400, QFileInfo(other).size() }));
    }

    void changedFileIsNeverShownFromReadAhead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shownNew");
        // Same length and modification time: only the inode tells.
        QTest::newRow("renamed over") << "renamed over" << true;
        // Same inode and length: the modification time tells.
        QTest::newRow("rewritten in place") << "in place" << true;
        // Same inode, length and modification time: only the change time tells.
        QTest::newRow("rewritten, old time put back") << "in place, time put back" << true;
        QTest::newRow("view resized") << "resized" << false;
    }
    void changedFileIsNeverShownFromReadAhead()
    {
        QFETCH(QString, change);
        QFETCH(bool, shownNew);
        const QString file = path(QStringLiteral("b.jpg"));
        const QByteArray before = paddedJpeg(QSize(64, 48), qRgb(220, 30, 30));
        const QByteArray after = paddedJpeg(QSize(48, 64), qRgb(30, 30, 220));
        QCOMPARE(before.size(), kPaddedSize);
        QCOMPARE(after.size(), kPaddedSize);
        QVERIFY(writeFile(file, before));
        const qint64 when = 1600000000;
        QVERIFY(setModified(file, when, 123456789));

        ImageView view;
        view.resize(191, 188);
        view.setReadAheadEnabled(true);
        view.readAhead({ file });
        waitForReadAhead(view);
        QVERIFY(view.previewCache()->holds(file));
        const std::optional<FileStamp> readAhead = FileStamp::of(file);
        QVERIFY(readAhead);

        if (change == QLatin1String("renamed over")) {
            const QString replacement = path(QStringLiteral("b.jpg.new"));
            QVERIFY(writeFile(replacement, after));
            QVERIFY(setModified(replacement, when, 123456789));
            QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file).constData())
                == 0);
            QVERIFY(FileStamp::of(file)->inode != readAhead->inode);
            QCOMPARE(FileStamp::of(file)->modifiedNs, readAhead->modifiedNs);
        } else if (change.startsWith(QLatin1String("in place"))) {
            QVERIFY(rewriteInPlace(file, after));
            const bool putBack = change.endsWith(QLatin1String("put back"));
            QVERIFY(setModified(file, putBack ? when : when + 1, 123456789));
            if (putBack) {
                // The change time has the clock's granularity; wait until it moved.
                QTRY_VERIFY_WITH_TIMEOUT(
                    touchChangeTime(file) && FileStamp::of(file)->changedNs != readAhead->changedNs, 5000);
                QCOMPARE(FileStamp::of(file)->modifiedNs, readAhead->modifiedNs);
            }
            QCOMPARE(FileStamp::of(file)->inode, readAhead->inode);
        } else {
            view.resize(120, 150);
        }
        QCOMPARE(FileStamp::of(file)->size, readAhead->size);

        QVERIFY(showIn(view, file));
        QVERIFY(!view.shownFromReadAhead());
        QVERIFY(!gReports.empty());
        QCOMPARE(gReports.back(), 100);
        QCOMPARE(view.info(),
            shownNew ? (ImageInfo { 48, 64, kPaddedSize }) : (ImageInfo { 64, 48, kPaddedSize }));
        compareWithFreshDecoding(view, file);
    }

    void vanishedFileIsNotShown_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << true;
        QTest::newRow("moved elsewhere") << false;
    }
    void vanishedFileIsNotShown()
    {
        QFETCH(bool, deleted);
        const QString shown = path(QStringLiteral("a.jpg"));
        const QString next = path(QStringLiteral("b.jpg"));
        QVERIFY(writeImage(shown, makeTestImage(200, 100, 1), "jpg"));
        QVERIFY(writeImage(next, makeTestImage(100, 200, 2), "jpg"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));

        ImageView view;
        ReadFailureSpy messages(view);
        view.resize(191, 188);
        view.setReadAheadEnabled(true);
        QVERIFY(showIn(view, shown));
        const ImageInfo shownInfo = view.info();
        view.readAhead({ next });
        waitForReadAhead(view);
        QVERIFY(view.previewCache()->holds(next));

        if (deleted)
            QVERIFY(QFile::remove(next));
        else
            QVERIFY(QFile::rename(next, path(QStringLiteral("elsewhere/b.jpg"))));
        gReports.clear();
        QVERIFY(showIn(view, next));
        QVERIFY(view.picture().isNull());
        QCOMPARE(view.info(), shownInfo);
        QVERIFY(messages.failures.isEmpty());
        QVERIFY(gReports.empty());
        QVERIFY(!view.previewCache()->holds(next));
        QVERIFY(QDir(path(QStringLiteral("elsewhere"))).removeRecursively());
    }

    void damagedFileIsReportedWhenShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("failure");
        QTest::newRow("truncated jpg") << "bad.jpg"
                                       << "jpg: damaged";
        QTest::newRow("garbage named png") << "bad.png"
                                           << "png: damaged";
    }
    void damagedFileIsReportedWhenShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, failure);
        const QString bad = path(name);
        if (name.endsWith(QLatin1String(".jpg"))) {
            QVERIFY(writeImage(bad, makeTestImage(400, 300, 4), "jpg"));
            const QByteArray bytes = readFile(bad);
            QVERIFY(writeFile(bad, bytes.left(bytes.size() / 2)));
        } else {
            QVERIFY(writeFile(bad, QByteArray("not a picture ").repeated(200)));
        }

        ImageView plain;
        ReadFailureSpy plainMessages(plain);
        plain.resize(191, 188);
        QVERIFY(showIn(plain, bad));
        QCOMPARE(plainMessages.failures, QStringList { failure });

        ImageView view;
        ReadFailureSpy messages(view);
        view.resize(191, 188);
        view.setReadAheadEnabled(true);
        view.readAhead({ bad });
        waitForReadAhead(view);
        QVERIFY(messages.failures.isEmpty());

        gReports.clear();
        QVERIFY(showIn(view, bad));
        QCOMPARE(messages.failures, QStringList { failure });
        QCOMPARE(gReports.back(), 100);
        QCOMPARE(view.info(), plain.info());
        QCOMPARE(view.picture(), plain.picture());
    }

    // Three coefficient bombs and a scan bomb read ahead at once: refused
    // before decoding, nothing kept, no memory claimed; each shows the box
    // when it is shown.
    void hostilePicturesAreNotReadAhead()
    {
        const QString scratch = path(QStringLiteral("scratch.jpg"));
        const QStringList bombs = { path(QStringLiteral("c1.jpg")), path(QStringLiteral("c2.jpg")),
            path(QStringLiteral("c3.jpg")) };
        for (const QString &bomb : bombs)
            QVERIFY(writeFile(bomb, progressiveCoefficientBomb(scratch)));
        const QString scans = path(QStringLiteral("scans.jpg"));
        QVERIFY(writeFile(scans, progressiveScanBomb(scratch, 5000)));

        ImageView view;
        ReadFailureSpy messages(view);
        view.resize(191, 188);
        view.setReadAheadEnabled(true);
        DecodeBudget::shared().resetPeak();
        view.readAhead(bombs + QStringList { scans });
        waitForReadAhead(view);
        QCOMPARE(DecodeBudget::shared().peakBytes(), 0);
        QVERIFY(messages.failures.isEmpty());

        for (const QString &file : bombs + QStringList { scans }) {
            QVERIFY(!view.previewCache()->holds(file));
            gReports.clear();
            QVERIFY(showIn(view, file));
            QVERIFY(!view.shownFromReadAhead());
            QVERIFY(view.picture().isNull());
            QCOMPARE(gReports.back(), 100);
        }
        QCOMPARE(messages.failures,
            QStringList({ "jpg: too large to decode", "jpg: too large to decode", "jpg: too large to decode",
                "jpg: too many scans" }));
        QCOMPARE(view.info(), (ImageInfo { 64, 48, QFileInfo(scans).size() }));
        QCOMPARE(DecodeBudget::shared().bytesInUse(), 0);
    }

    // Read-ahead of pictures that together need more than the budget decodes
    // them all in turn and never holds more than the budget.
    void readAheadStaysWithinTheBudget()
    {
        // Each 5000 x 5000 progressive: 150 MB of coefficients and its
        // output at 1/8; two fit in 384 MiB, three do not.
        QStringList large;
        for (int i = 0; i < 3; ++i) {
            large << path(QStringLiteral("large%1.jpg").arg(i));
            QVERIFY(writeImage(large.last(), makeSmoothImage(5000, 5000), "jpg", true));
        }
        // Holds room, so that at most one of them fits at a time.
        DecodeBudget &budget = DecodeBudget::shared();
        DecodeBudget::Grant held = budget.claimForShown(budget.totalBytes() - 200 * 1000 * 1000);
        QVERIFY(held.isValid());
        budget.resetPeak();

        ImageView view;
        ReadFailureSpy messages(view);
        view.resize(191, 188);
        view.setReadAheadEnabled(true);
        view.readAhead(large);
        waitForReadAhead(view);
        QVERIFY(budget.peakBytes() <= budget.totalBytes());
        held.release();
        for (const QString &file : large) {
            QVERIFY2(view.previewCache()->holds(file), qPrintable(file));
            QVERIFY(showIn(view, file));
            QVERIFY(view.shownFromReadAhead());
        }
        QVERIFY(messages.failures.isEmpty());
    }

    void shownPictureIsAlwaysTheOneAskedFor()
    {
        // No waiting: each picture is asked for while workers may still be
        // decoding it, or decoding the others.
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            files << path(QStringLiteral("s%1.jpg").arg(i));
            QVERIFY(
                writeImage(files.last(), makeTestImage(300 + 40 * i, 200, quint32(i)), "jpg", i % 2 == 1));
        }
        ImageView view;
        view.resize(191, 188);
        view.setReadAheadEnabled(true);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < files.size(); ++i) {
                QVERIFY(showIn(view, files.at(i)));
                QCOMPARE(view.info(), (ImageInfo { 300 + 40 * i, 200, QFileInfo(files.at(i)).size() }));
                compareWithFreshDecoding(view, files.at(i));
                view.readAhead(files.mid(i + 1, 2));
            }
        }
        waitForReadAhead(view);
    }

    void keepsAtMostEightPreviews()
    {
        PreviewCache cache;
        QVERIFY(cache.threadCount() >= 1);
        QStringList files;
        for (int i = 0; i < 12; ++i) {
            files << path(QStringLiteral("k%1.png").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(writeImage(files.last(), makeSmoothImage(40, 30), "png"));
        }
        for (int i = 0; i < files.size(); i += 2) {
            cache.prefetch(files.mid(i, 2), QSize(191, 188), 1.0);
            QTRY_VERIFY_WITH_TIMEOUT(cache.isIdle(), kIdleTimeoutMs);
        }
        int kept = 0;
        for (const QString &file : files)
            kept += cache.holds(file) ? 1 : 0;
        QCOMPARE(kept, PreviewCache::MaxEntries);
        // The oldest went first.
        QVERIFY(!cache.holds(files.at(0)) && !cache.holds(files.at(3)));
        QVERIFY(cache.holds(files.at(4)) && cache.holds(files.last()));
        QVERIFY(cache.lookup(files.last(), QSize(191, 188), 1.0));
        QVERIFY(!cache.lookup(files.last(), QSize(191, 188), 2.0));
    }
};

VORNET_TEST(ReadAheadTest)
#include "tst_readahead.moc"
