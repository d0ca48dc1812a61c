// SPDX-License-Identifier: MIT
#include "common/BlurFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/Sharpness.h"

#include <QTest>
#include <QTransform>

#include <atomic>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

double figureOf(const QImage &picture, const QRectF &part = QRectF())
{
    const std::optional<Sharpness> sharpness = sharpnessOf(picture, part);
    return sharpness ? sharpness->figure : -1;
}

} // namespace

// The sharpness figure, on pictures made in code: the same scene sharp and
// blurred by known Gaussian radii, turned, at other sizes, in other formats.
class SharpnessTest : public QObject
{
    Q_OBJECT

private slots:
    void ranksInOrderOfBlur_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("part");
        QTest::addColumn<quint32>("seed");
        // Larger than the fixed scale, so that the blur is measured after
        // the scaling to it; the radii are in the picture's own pixels.
        QTest::newRow("landscape, whole") << QSize(1536, 1024) << QRectF() << 7u;
        QTest::newRow("portrait, whole") << QSize(1024, 1536) << QRectF() << 8u;
        QTest::newRow("landscape, a part as when zoomed")
            << QSize(1536, 1024) << QRectF(0.55, 0.3, 0.2, 0.15) << 9u;
        QTest::newRow("at the fixed scale already") << QSize(1024, 683) << QRectF() << 10u;
    }

    void ranksInOrderOfBlur()
    {
        QFETCH(QSize, size);
        QFETCH(QRectF, part);
        QFETCH(quint32, seed);
        const QImage sharp = makeDetailScene(size, seed);
        double previous = -1;
        QString previousName;
        for (const double sigma : { 0.0, 0.75, 1.5, 3.0, 6.0 }) {
            const double figure = figureOf(gaussianBlurred(sharp, sigma), part);
            QVERIFY2(figure >= 0, qPrintable(QStringLiteral("no figure at sigma %1").arg(sigma)));
            if (previous >= 0)
                QVERIFY2(figure < previous * 0.9,
                    qPrintable(QStringLiteral("sigma %1 scores %2, %3 scored %4")
                                   .arg(sigma)
                                   .arg(figure)
                                   .arg(previousName)
                                   .arg(previous)));
            previous = figure;
            previousName = QStringLiteral("sigma %1").arg(sigma);
        }
    }

    void smoothPicturesScoreNothing_data()
    {
        QTest::addColumn<QImage>("picture");
        QImage uniform(3000, 2000, QImage::Format_RGB32);
        uniform.fill(qRgb(90, 140, 200));
        QTest::newRow("uniform") << uniform;
        QImage gradient(2000, 1500, QImage::Format_RGB32);
        {
            QPainter painter(&gradient);
            QLinearGradient ramp(0, 0, 2000, 1500);
            ramp.setColorAt(0, Qt::black);
            ramp.setColorAt(1, Qt::white);
            painter.fillRect(gradient.rect(), ramp);
        }
        QTest::newRow("a gradient over the whole picture") << gradient;
    }

    void smoothPicturesScoreNothing()
    {
        QFETCH(QImage, picture);
        const std::optional<Sharpness> sharpness = sharpnessOf(picture);
        QVERIFY(sharpness);
        // The gradient's 8-bit steps are all the detail there is.
        QVERIFY2(sharpness->figure < 1, qPrintable(QString::number(sharpness->figure)));
        const double detail = figureOf(makeDetailScene(picture.size()));
        QVERIFY2(detail > 100, qPrintable(QString::number(detail)));
    }

    // The figure measures the picture, not its orientation or the size it was
    // decoded at (from the fixed scale up).
    void independentOfOrientationAndSize_data()
    {
        QTest::addColumn<QImage>("other");
        QTest::addColumn<double>("tolerance");
        const QImage scene = makeDetailScene(QSize(2048, 1536));
        QTest::newRow("a quarter turn") << scene.transformed(QTransform().rotate(90)) << 0.02;
        QTest::newRow("upside down") << scene.transformed(QTransform().rotate(180)) << 0.02;
        QTest::newRow("mirrored") << scene.mirrored(true, false) << 0.02;
        QTest::newRow("drawn at twice the size") << makeDetailScene(QSize(4096, 3072)) << 0.10;
        QTest::newRow("drawn at 1.5 times the size") << makeDetailScene(QSize(3072, 2304)) << 0.10;
    }

    void independentOfOrientationAndSize()
    {
        QFETCH(QImage, other);
        QFETCH(double, tolerance);
        const double reference = figureOf(makeDetailScene(QSize(2048, 1536)));
        const double figure = figureOf(other);
        QVERIFY2(qAbs(figure - reference) <= tolerance * reference,
            qPrintable(QStringLiteral("%1 against %2").arg(figure).arg(reference)));
    }

    void measuredAtTheFixedScale_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("measuredAt");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("24 MP landscape") << QSize(6000, 4000) << QSize(1024, 683) << true;
        QTest::newRow("portrait") << QSize(3000, 4000) << QSize(768, 1024) << true;
        QTest::newRow("long side 1024") << QSize(1024, 500) << QSize(1024, 500) << true;
        // A small decoded picture (a pane of a compare) is not brought up
        // to the scale: its figure does not compare with the others.
        QTest::newRow("smaller") << QSize(800, 533) << QSize(800, 533) << false;
        QTest::newRow("a thin strip") << QSize(20000, 3) << QSize(1024, 1) << true;
    }

    void measuredAtTheFixedScale()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, measuredAt);
        QFETCH(bool, fixed);
        QCOMPARE(sharpnessScale(size), measuredAt);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const std::optional<Sharpness> sharpness = sharpnessOf(picture);
        // No Laplacian fits into less than 3 x 3.
        if (measuredAt.height() < 3) {
            QVERIFY(!sharpness);
            return;
        }
        QVERIFY(sharpness);
        QCOMPARE(sharpness->measuredAt, measuredAt);
        QCOMPARE(sharpness->atFixedScale(), fixed);
    }

    // The part in view scores what is in it: a picture sharp on its left
    // half and blurred on its right.
    void partScoresWhatIsInIt()
    {
        const QImage sharp = makeDetailScene(QSize(2400, 1600));
        QImage picture = gaussianBlurred(sharp, 3);
        {
            QPainter painter(&picture);
            painter.drawImage(QPoint(0, 0), sharp, QRect(0, 0, 1200, 1600));
        }
        const double left = figureOf(picture, QRectF(0.1, 0.2, 0.3, 0.3));
        const double right = figureOf(picture, QRectF(0.6, 0.2, 0.3, 0.3));
        const double whole = figureOf(picture);
        QVERIFY2(left > 4 * right, qPrintable(QStringLiteral("%1 against %2").arg(left).arg(right)));
        QVERIFY(whole < left && whole > right);
        // The same part of the sharp picture scores as the sharp half does.
        const double sameOfSharp = figureOf(sharp, QRectF(0.1, 0.2, 0.3, 0.3));
        QVERIFY2(qAbs(left - sameOfSharp) <= 0.01 * sameOfSharp,
            qPrintable(QStringLiteral("%1 against %2").arg(left).arg(sameOfSharp)));
        // A part beyond the picture is clipped to it.
        QCOMPARE(figureOf(picture, QRectF(0.5, -1, 2, 3)), figureOf(picture, QRectF(0.5, 0, 0.5, 1)));
    }

    // The decoders give their pictures in several formats; the figure is the
    // same in each.
    void sameInEveryFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGBX8888") << int(QImage::Format_RGBX8888);
        QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("BGR888") << int(QImage::Format_BGR888);
        QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8);
        QTest::newRow("RGBA64, converted") << int(QImage::Format_RGBA64);
        QTest::newRow("RGB30, converted") << int(QImage::Format_RGB30);
    }

    void sameInEveryFormat()
    {
        QFETCH(int, format);
        // Colour, so that the channels' order matters.
        QImage scene = makeDetailScene(QSize(1600, 1200));
        {
            QPainter painter(&scene);
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            QLinearGradient tint(0, 0, 1600, 0);
            tint.setColorAt(0, QColor(255, 120, 40));
            tint.setColorAt(1, QColor(40, 160, 255));
            painter.fillRect(scene.rect(), tint);
        }
        const double reference = figureOf(scene);
        const double figure = figureOf(scene.convertToFormat(QImage::Format(format)));
        // Qt weighs the channels its own way when it makes a picture grey.
        const double tolerance = format == QImage::Format_Grayscale8 ? 0.1 : 0.01;
        QVERIFY2(qAbs(figure - reference) <= tolerance * reference,
            qPrintable(QStringLiteral("%1 against %2").arg(figure).arg(reference)));
    }

    void givesNothingWithoutAFigure()
    {
        QVERIFY(!sharpnessOf(QImage()));
        const QImage scene = makeDetailScene(QSize(1200, 800));
        // Less than 3 x 3 at the fixed scale.
        QVERIFY(!sharpnessOf(scene, QRectF(0.5, 0.5, 0.001, 0.001)));
        QVERIFY(!sharpnessOf(scene, QRectF(1.5, 0.5, 0.2, 0.2)));
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        QVERIFY(!sharpnessOf(tiny));
        const std::atomic<bool> stop { true };
        QVERIFY(!sharpnessOf(scene, QRectF(), &stop));
        const std::atomic<bool> go { false };
        QVERIFY(sharpnessOf(scene, QRectF(), &go));
    }
};

VORNET_TEST(SharpnessTest)
#include "tst_sharpness.moc"
