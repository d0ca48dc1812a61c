// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "controls/DecoratedLabel.h"

#include <QFont>
#include <QImage>
#include <QTest>

using vornet::controls::DecoratedLabel;

namespace {

const QColor face = Qt::blue;
const QColor highlight = Qt::cyan; // aqua
const QColor shadow = QColor(0, 0, 128); // navy
const QString banner = QStringLiteral("Vornet 1.25e (32 bit)");

// Without antialiasing every copy of the text has pixels of exactly its own
// colour, so the offsets can be measured to the pixel.
QFont bannerFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(27);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void setUpBanner(DecoratedLabel &label, int depth)
{
    label.setFont(bannerFont());
    label.setText(banner);
    label.setFaceColor(face);
    label.setHighlightColor(highlight);
    label.setShadowColor(shadow);
    label.setDepth(depth);
}

// The bounding box of the pixels of exactly one colour.
QRect boxOf(const QImage &image, const QColor &color)
{
    const QRgb wanted = color.rgb();
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == wanted)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

int countOf(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color.rgb() ? 1 : 0;
    }
    return count;
}

// The bounding box of the pixels of any colour but one.
QRect boxOfAllBut(const QImage &image, QRgb background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QImage grabRgb(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class DecoratedLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The highlight copies reach depth pixels up and to the left of the face
    // text, the shadow copies depth pixels down and to the right, and the
    // whole banner fits the label's auto-size.
    void raisedEffect_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("flat") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("banner depth") << 2;
        QTest::newRow("three") << 3;
    }
    void raisedEffect()
    {
        QFETCH(int, depth);
        QWidget parent;
        parent.setAutoFillBackground(true);
        parent.setPalette(QPalette(Qt::white));
        parent.resize(400, 60);
        DecoratedLabel label(&parent);
        setUpBanner(label, depth);
        QCOMPARE(label.size(), label.sizeHint());

        const QImage image = grabRgb(label);
        const QRect faceBox = boxOf(image, face);
        const QRect highlightBox = boxOf(image, highlight);
        const QRect shadowBox = boxOf(image, shadow);
        QVERIFY(!faceBox.isEmpty());
        // The face goes on top: none of it is covered by the other copies.
        DecoratedLabel flat;
        setUpBanner(flat, 0);
        QCOMPARE(countOf(image, face), countOf(grabRgb(flat), face));
        if (depth == 0) {
            QVERIFY(highlightBox.isEmpty());
            QVERIFY(shadowBox.isEmpty());
            return;
        }
        QCOMPARE(highlightBox.top(), faceBox.top() - depth);
        QCOMPARE(highlightBox.left(), faceBox.left() - depth);
        QCOMPARE(shadowBox.bottom(), faceBox.bottom() + depth);
        QCOMPARE(shadowBox.right(), faceBox.right() + depth);
        // Highlight stays up-left and shadow down-right of the face.
        QVERIFY(highlightBox.bottom() < faceBox.bottom());
        QVERIFY(shadowBox.top() > faceBox.top());
    }

    void sizeHintGrowsWithDepth()
    {
        DecoratedLabel flat;
        setUpBanner(flat, 0);
        const QSize base = flat.sizeHint();
        QVERIFY(base.width() > 0 && base.height() > 0);
        for (int depth : { 1, 2, 5 }) {
            DecoratedLabel label;
            setUpBanner(label, depth);
            QCOMPARE(label.sizeHint(), base + QSize(2 * depth, 2 * depth));
            QCOMPARE(label.size(), label.sizeHint());
        }
        DecoratedLabel negative;
        setUpBanner(negative, -3);
        QCOMPARE(negative.depth(), 0);
        QCOMPARE(negative.sizeHint(), base);
    }

    void autoSizeFollowsTextAndFont()
    {
        DecoratedLabel label;
        setUpBanner(label, 2);
        const QSize bannerSize = label.size();
        label.setText(banner + banner);
        QVERIFY(label.width() > bannerSize.width());
        QCOMPARE(label.height(), bannerSize.height());

        label.setText(banner);
        QFont larger = bannerFont();
        larger.setPixelSize(40);
        label.setFont(larger);
        QVERIFY(label.height() > bannerSize.height());

        label.setText(QString());
        QVERIFY(label.height() > 4);
        QCOMPARE(label.width(), 4);
        QVERIFY(boxOf(grabRgb(label), face).isEmpty());

        label.setAutoSize(false);
        label.resize(300, 80);
        label.setText(banner);
        QCOMPARE(label.size(), QSize(300, 80));
    }

    // In a banner wider than its text the text is centred, and the parent's
    // background shows everywhere the text does not cover.
    void transparentAndCentred()
    {
        QWidget parent;
        parent.setAutoFillBackground(true);
        parent.setPalette(QPalette(Qt::red));
        parent.resize(350, 73);
        DecoratedLabel label(&parent);
        setUpBanner(label, 2);
        label.setAutoSize(false);
        label.setGeometry(2, 2, 346, label.sizeHint().height());

        const QImage image = grabRgb(parent);
        const QRgb red = QColor(Qt::red).rgb();
        for (int x = 2; x < 348; ++x)
            QCOMPARE(image.pixel(x, 2), red);
        QCOMPARE(image.pixel(3, 20), red);
        QCOMPARE(image.pixel(346, 20), red);

        // The drawing is the one of a label sized to its text, moved right by
        // half the spare room.
        const QRect drawn = boxOfAllBut(image, red);
        DecoratedLabel fitted;
        setUpBanner(fitted, 2);
        fitted.setPalette(QPalette(Qt::red));
        const QRect fittedDrawn = boxOfAllBut(grabRgb(fitted), red);
        QVERIFY(!fittedDrawn.isEmpty());
        const int spare = 346 - fitted.width();
        QVERIFY(spare > 0);
        QCOMPARE(drawn.size(), fittedDrawn.size());
        QVERIFY(qAbs(drawn.left() - (2 + spare / 2 + fittedDrawn.left())) <= 1);
        QCOMPARE(drawn.top(), 2 + fittedDrawn.top());
    }
};

VORNET_TEST(DecoratedLabelTest)
#include "tst_decoratedlabel.moc"
