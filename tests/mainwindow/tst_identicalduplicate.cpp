// SPDX-License-Identifier: MIT
// The duplicate dialog says when the incoming and the existing picture hold
// the same bytes.
#include "MainFormFixture.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"
#include "dialogs/DialogFixtures.h"

#include <QTest>

using namespace vornet;
using namespace vornet::test;

// Files a.jpg into a target folder that already holds a file of that name, and reads the overlay
// texts of the dialog this raises. The existing file is prepared before the window starts: a byte
// copy of the incoming one, a copy with one bit flipped, or a different picture. A click on the
// target then brings up the dialog, whose handler records both texts and closes it. The existing
// file must come out of this unchanged.
class IdenticalDuplicateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overlaysSayIdentical_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("newOverlay");
        QTest::addColumn<QString>("oldOverlay");
        QTest::newRow("the same bytes") << "same"
                                        << "New Image (identical)"
                                        << "Old Image (identical)";
        QTest::newRow("one byte differs, same size") << "one byte"
                                                     << "New Image"
                                                     << "Old Image";
        QTest::newRow("another picture") << "other"
                                         << "New Image"
                                         << "Old Image";
    }
    void overlaysSayIdentical()
    {
        QFETCH(QString, existing);
        QFETCH(QString, newOverlay);
        QFETCH(QString, oldOverlay);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        QVERIFY(writeImage(rig.picture(QStringLiteral("a.jpg")), makeTestImage(40, 30), "jpg"));
        QByteArray bytes = readFile(rig.picture(QStringLiteral("a.jpg")));
        // Flipping the lowest bit always changes the byte and leaves the length alone, so a
        // comparison by size would wrongly call the files identical.
        if (existing == QLatin1String("one byte"))
            bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 1);
        else if (existing == QLatin1String("other"))
            QVERIFY(writeImage(keep + QStringLiteral("/a.jpg"), makeTestImage(20, 20), "jpg"));
        // The first two rows write the bytes, changed or not; the third has already written its
        // own picture above.
        if (existing != QLatin1String("other"))
            QVERIFY(writeFile(keep + QStringLiteral("/a.jpg"), bytes));
        const QByteArray kept = readFile(keep + QStringLiteral("/a.jpg"));
        rig.start();
        QVERIFY(rig.select(QStringLiteral("a.jpg")));

        QString seenNew, seenOld;
        ModalScript script;
        // The handler is registered before the click, because the dialog is answered while it is
        // open.
        script.on("OverForm", [&](QDialog *dialog) {
            seenNew = child<controls::ImageView>(dialog, "PMultiImage1")->overlayText();
            seenOld = child<controls::ImageView>(dialog, "PMultiImage2")->overlayText();
            dialog->close();
        });
        rig.clickTarget(0);
        // Checked before the texts: if the dialog never came up, both would be empty and the
        // comparisons would fail for a misleading reason.
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(seenNew, newOverlay);
        QCOMPARE(seenOld, oldOverlay);
        QCOMPARE(readFile(keep + QStringLiteral("/a.jpg")), kept);
    }
};

VORNET_TEST(IdenticalDuplicateTest)
#include "tst_identicalduplicate.moc"
