// SPDX-License-Identifier: MIT
#include "common/BlurFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/FocusPeaking.h"

#include <QTest>

#include <atomic>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// The share of the overlay's pixels in columns [from, to) that are marked.
double markedShare(const QImage &overlay, int from, int to)
{
    qint64 marked = 0;
    for (int y = 0; y < overlay.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(overlay.constScanLine(y));
        for (int x = from; x < to; ++x)
            marked += qAlpha(line[x]) != 0;
    }
    return double(marked) / (double(to - from) * overlay.height());
}

} // namespace

// Focus peaking on pictures made in code, at the size they are shown at.
class FocusPeakingTest : public QObject
{
    Q_OBJECT

private slots:
    // Sharp on the left, blurred more and more towards the right: the marks
    // lie where the picture is sharp and thin out to none.
    void showsThePlaneOfFocus()
    {
        constexpr int strips = 8;
        const QImage picture = tiltedFocus(makeDetailScene(QSize(1280, 400)), strips, 0.6);
        const QImage overlay = focusPeaking(picture);
        QCOMPARE(overlay.size(), picture.size());
        QCOMPARE(overlay.format(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> shares;
        for (int i = 0; i < strips; ++i) {
            // Away from the seams between strips.
            const int left = picture.width() * i / strips + 10;
            const int right = picture.width() * (i + 1) / strips - 10;
            shares.push_back(markedShare(overlay, left, right));
        }
        QString table;
        for (double share : shares)
            table += QStringLiteral(" %1").arg(share, 0, 'f', 4);
        QVERIFY2(shares.front() > 0.05, qPrintable(table));
        // From a blur of 2 pixels on, nothing.
        for (int i = 4; i < strips; ++i)
            QVERIFY2(shares[size_t(i)] < 0.001, qPrintable(table));
        for (int i = 1; i < strips; ++i)
            QVERIFY2(shares[size_t(i)] <= shares[size_t(i) - 1], qPrintable(table));
    }

    void marksInTheColourGivenAndNothingElse()
    {
        const QImage picture = makeDetailScene(QSize(400, 300));
        PeakingOptions options;
        options.colour = qRgb(0, 255, 64);
        const QImage overlay = focusPeaking(picture, options);
        bool anyMarked = false;
        for (int y = 0; y < overlay.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(overlay.constScanLine(y));
            for (int x = 0; x < overlay.width(); ++x) {
                const bool edge = x == 0 || y == 0 || x == overlay.width() - 1 || y == overlay.height() - 1;
                if (line[x] == 0)
                    continue;
                QVERIFY(!edge);
                QCOMPARE(line[x], qRgba(0, 255, 64, 255));
                anyMarked = true;
            }
        }
        QVERIFY(anyMarked);
        // A higher threshold marks fewer pixels, one out of reach none.
        options.threshold = 120;
        const double fewer = markedShare(focusPeaking(picture, options), 0, 400);
        QVERIFY(fewer > 0 && fewer < markedShare(overlay, 0, 400));
        options.threshold = 1021;
        QCOMPARE(markedShare(focusPeaking(picture, options), 0, 400), 0.0);
    }

    void marksNothingOnAFlatPicture()
    {
        QImage flat(640, 480, QImage::Format_RGB32);
        flat.fill(qRgb(30, 200, 90));
        QCOMPARE(markedShare(focusPeaking(flat), 0, 640), 0.0);
    }

    void givesNothingWhenStoppedOrEmpty()
    {
        QVERIFY(focusPeaking(QImage()).isNull());
        const std::atomic<bool> stop { true };
        QVERIFY(focusPeaking(makeDetailScene(QSize(200, 100)), {}, &stop).isNull());
    }
};

VORNET_TEST(FocusPeakingTest)
#include "tst_focuspeaking.moc"
