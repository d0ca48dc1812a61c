// SPDX-License-Identifier: MIT
#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace vornet::imaging;
using namespace vornet::test;

// The read-ahead decodes on several threads at once: our HEIF, RAW and WebP
// readers give each thread the same picture as a decoding on its own.
class ParallelFormatsTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesOnManyThreadsAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ensureImageFormats();
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            const QImage picture = makeTestImage(320, 240, quint32(20 + i));
            const QString stem = QDir(dir.path()).filePath(QStringLiteral("p%1").arg(i));
            QString failed = encodeHeic(stem + ".heic", picture, 64);
            if (failed.isEmpty())
                failed = encodeAvif(stem + ".avif", picture);
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
            QVERIFY(picture.save(stem + ".webp", "webp", 80));
            DngParts parts;
            parts.jpegPreview = jpegBytes(picture);
            parts.orientation = 6;
            QVERIFY(writeFile(stem + ".dng", makeDng(parts)));
            files << stem + ".heic" << stem + ".avif" << stem + ".webp" << stem + ".dng";
        }
        std::vector<QImage> alone;
        for (const QString &file : std::as_const(files)) {
            const LoadResult result = loadImage(file, QSize(191, 188), 1.0, {});
            QCOMPARE(result.status, LoadStatus::Loaded);
            alone.push_back(result.picture);
        }

        constexpr int Threads = 8;
        std::atomic<int> mismatches { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t) {
            workers.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round) {
                    for (qsizetype i = 0; i < files.size(); ++i) {
                        const qsizetype at = (i + t) % files.size();
                        const LoadResult result = loadImage(files[at], QSize(191, 188), 1.0, {});
                        if (result.status != LoadStatus::Loaded || result.picture != alone[size_t(at)])
                            ++mismatches;
                    }
                }
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

VORNET_TEST(ParallelFormatsTest)
#include "tst_parallelformats.moc"
