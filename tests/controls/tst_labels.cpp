// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "controls/Labels.h"

#include <QFont>
#include <QLabel>
#include <QTest>

using vornet::controls::makeLabel;
using vornet::controls::setLabelText;

namespace {

QFont fontOf(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

// Checks labels built by makeLabel: where they sit, which font they use, and that setLabelText
// fits the size to a new text without moving the label.
class LabelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placedAndSizedToItsText_data()
    {
        QTest::addColumn<bool>("ownFont");
        QTest::newRow("the parent's font") << false;
        QTest::newRow("a font of its own") << true;
    }
    void placedAndSizedToItsText()
    {
        QFETCH(bool, ownFont);
        QWidget parent;
        // The parent's font differs from the label's own in both size and weight, 11 pixels
        // regular against 13 bold, so the checks below can tell which of the two the label ended
        // up with.
        parent.setFont(fontOf(11, false));
        QLabel *label = ownFont
            ? makeLabel(&parent, "Label1", QStringLiteral("Total images:"), 5, 22, fontOf(13, true))
            : makeLabel(&parent, "Label1", QStringLiteral("Total images:"), 5, 22);
        QCOMPARE(label->parentWidget(), &parent);
        QCOMPARE(label->objectName(), QStringLiteral("Label1"));
        QCOMPARE(label->text(), QStringLiteral("Total images:"));
        QCOMPARE(label->pos(), QPoint(5, 22));
        // The parent has no layout and is not shown, so this size has to come from makeLabel
        // itself.
        QCOMPARE(label->size(), label->sizeHint());
        // A label without a font of its own follows its parent's changes.
        QCOMPARE(label->testAttribute(Qt::WA_SetFont), ownFont);
        QCOMPARE(label->font().pixelSize(), ownFont ? 13 : 11);
        QCOMPARE(label->font().bold(), ownFont);
    }

    void newTextResizesInPlace()
    {
        QWidget parent;
        QLabel *label = makeLabel(&parent, "Label5", QStringLiteral("Files deleted:"), 8, 40);
        // Taken before the text changes, because both width checks below compare with the first
        // text: the longer text must be wider and "F" narrower, so the label has to shrink as well
        // as grow.
        const QSize first = label->size();

        setLabelText(label, QStringLiteral("Files deleted: 1234567"));
        QCOMPARE(label->text(), QStringLiteral("Files deleted: 1234567"));
        QCOMPARE(label->pos(), QPoint(8, 40));
        QVERIFY(label->width() > first.width());
        QCOMPARE(label->size(), label->sizeHint());

        setLabelText(label, QStringLiteral("F"));
        QVERIFY(label->width() < first.width());
        QCOMPARE(label->size(), label->sizeHint());
    }
};

VORNET_TEST(LabelsTest)
#include "tst_labels.moc"
