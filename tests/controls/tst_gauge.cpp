// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "controls/Gauge.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <climits>

using vornet::controls::Gauge;

namespace {

// Checks a Gauge, a bar that shows a percentage, first by its values and then by its pixels. The
// value tests set progress and read back the clamped number and its text. The rendering test grabs
// the widget into an image and compares it with these three colours, using one font for both the
// widget and the measuring of its text.
const QRgb black = qRgb(0, 0, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb white = qRgb(255, 255, 255);

// The widget and the QFontMetrics in rendering() must get the same font, or the box measured for
// the text would not cover the text drawn. If the family is not installed, both get the same
// substitute.
QFont gaugeFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

} // namespace

class GaugeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyWithoutFocus()
    {
        Gauge gauge;
        QCOMPARE(gauge.progress(), 0);
        QCOMPARE(gauge.text(), QStringLiteral("0%"));
        QCOMPARE(gauge.focusPolicy(), Qt::NoFocus);
    }

    void setProgressClamps_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -5 << 0 << "0%";
        // The two ends of the int range are tried because arithmetic on the raw value before
        // clamping could overflow there.
        QTest::newRow("most negative") << INT_MIN << 0 << "0%";
        QTest::newRow("zero") << 0 << 0 << "0%";
        QTest::newRow("forty") << 40 << 40 << "40%";
        QTest::newRow("hundred") << 100 << 100 << "100%";
        QTest::newRow("above") << 250 << 100 << "100%";
        QTest::newRow("largest") << INT_MAX << 100 << "100%";
    }
    void setProgressClamps()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QFETCH(QString, text);
        Gauge gauge;
        // No row expects 57, so a gauge that ignored values out of range instead of clamping them
        // would fail.
        gauge.setProgress(57);
        gauge.setProgress(value);
        QCOMPARE(gauge.progress(), expected);
        QCOMPARE(gauge.text(), text);
    }

    // Every pixel of the grabbed gauge: a black frame, the bar in blue from
    // the left up to its share of the inner width, white after it, and the
    // percentage in the colour opposite to what lies under each part of it.
    void rendering_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<bool>("textOnBar");
        QTest::addColumn<bool>("textOnBackground");
        // The inner width of a 199-pixel gauge is 197.
        QTest::newRow("empty") << 199 << 0 << 0 << false << true;
        // The bar's width is rounded down: 40% of 197 is 78.8, which gives 78, and 50% is 98.5,
        // which gives 98. The narrow gauge has 99 inner columns, and half of that gives 49.
        QTest::newRow("forty, text beyond the bar") << 199 << 40 << 78 << false << true;
        QTest::newRow("half, bar ends inside the text") << 199 << 50 << 98 << true << true;
        QTest::newRow("full") << 199 << 100 << 197 << true << false;
        QTest::newRow("narrow, half") << 101 << 50 << 49 << true << true;
    }
    void rendering()
    {
        QFETCH(int, width);
        QFETCH(int, progress);
        QFETCH(int, barWidth);
        QFETCH(bool, textOnBar);
        QFETCH(bool, textOnBackground);

        Gauge gauge;
        gauge.setFont(gaugeFont());
        gauge.resize(width, 18);
        gauge.setProgress(progress);
        QCOMPARE(gauge.barWidth(), barWidth);
        // grab() paints the gauge without its being shown. RGB32 pixels read back as opaque, so
        // they compare directly with the qRgb() constants.
        const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(width, 18));

        for (int x = 0; x < width; ++x) {
            QCOMPARE(image.pixel(x, 0), black);
            QCOMPARE(image.pixel(x, 17), black);
        }
        for (int y = 0; y < 18; ++y) {
            QCOMPARE(image.pixel(0, y), black);
            QCOMPARE(image.pixel(width - 1, y), black);
        }

        const QRect inner(1, 1, width - 2, 16);
        // Widened by two pixels on each side for strokes and smoothed edges that reach past the
        // measured box, then cut back so that it never takes in the frame.
        const QRect textBox = QFontMetrics(gaugeFont())
                                  .boundingRect(inner, Qt::AlignCenter, gauge.text())
                                  .adjusted(-2, -2, 2, 2)
                                  .intersected(inner);
        // For a bar of 78 this is 79: columns 1 to 78 are bar and column 79 is the first white
        // one.
        const int barEnd = inner.left() + barWidth; // first column of the background
        int textPixelsOnBar = 0;
        int textPixelsOnBackground = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool onBar = x < barEnd;
                if (!textBox.contains(x, y)) {
                    // Away from the text there is no blending, so the colours must match exactly.
                    if (pixel != (onBar ? blue : white))
                        QFAIL(
                            qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(pixel, 8, 16)));
                    continue;
                }
                // Text over the bar is light, text over the background blue.
                if (onBar && qRed(pixel) > 127)
                    ++textPixelsOnBar;
                if (!onBar && qRed(pixel) < 128)
                    ++textPixelsOnBackground;
                // Blue and white both have a full blue channel, and so has any blend of the two. A
                // lower value would mean that a third colour was drawn.
                QCOMPARE(qBlue(pixel), 255);
            }
        }
        // Checked both ways: text must show where the row expects it and must be absent where it
        // does not, as on the bar at 40%.
        QCOMPARE(textPixelsOnBar > 0, textOnBar);
        QCOMPARE(textPixelsOnBackground > 0, textOnBackground);
    }
};

VORNET_TEST(GaugeTest)
#include "tst_gauge.moc"
