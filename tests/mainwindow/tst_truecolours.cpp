// SPDX-License-Identifier: MIT
// Wide-gamut pictures as the user meets them: in the preview, the large view
// and the duplicate dialog, each in the sRGB colours LittleCMS gives them.
#include "MainFormFixture.h"

#include "common/ColourFixtures.h"
#include "common/ImageFixtures.h"
#include "common/LoadWaits.h"
#include "common/TestRegistry.h"
#include "controls/ImageView.h"
#include "dialogs/DialogFixtures.h"
#include "dialogs/TOverForm.h"
#include "mainwindow/TLargeView.h"

#include <QApplication>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

namespace {

// Pure red as a photo editor exports it into ProPhoto: what an unconverted
// view shows.
const QRgb StoredColour = qRgb(179, 70, 26);
constexpr int kTolerance = 3;

int channelDistance(QRgb a, QRgb b)
{
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

QRgb middleOf(QWidget *widget)
{
    const QImage drawn = widget->grab().toImage();
    return drawn.pixel(drawn.width() / 2, drawn.height() / 2);
}

// A flat picture of StoredColour in the format with that profile ("none":
// untagged; "broken": a profile no reader takes), and the colour it is to be
// shown in; empty with the reason in failure when it could not be made.
QRgb writeFlatPicture(const QString &file, const QString &format, const QString &space,
    const QString &scratch, QString *failure)
{
    QImage flat = makeSolidImage(400, 300, StoredColour);
    const bool nclx = space == QLatin1String("nclx");
    const QColorSpace colours = nclx ? QColorSpace(QColorSpace::DisplayP3) : wideSpace(space);
    if (colours.isValid() && !nclx)
        flat.setColorSpace(colours);
    if (space == QLatin1String("broken")) {
        QImage tagged = flat;
        tagged.setColorSpace(QColorSpace::AdobeRgb);
        QByteArray bytes = jpegBytes(tagged, 100);
        const QByteArray profile = tagged.colorSpace().iccProfile();
        const qsizetype at = bytes.indexOf(profile);
        if (at < 0) {
            *failure = QStringLiteral("no profile in the JPEG");
            return 0;
        }
        bytes.replace(at, profile.size(), brokenProfile(profile));
        if (!writeFile(file, bytes))
            *failure = QStringLiteral("cannot write ") + file;
    } else {
        *failure = writeTagged(file, flat, format);
    }
    if (!failure->isEmpty())
        return 0;
    const QImage stored = asStored(file);
    if (stored.isNull()) {
        *failure = QStringLiteral("cannot read ") + file;
        return 0;
    }
    if (!colours.isValid())
        return stored.pixel(200, 150);
    const QImage expected = srgbByLittleCms(stored, colours, scratch, failure);
    return failure->isEmpty() ? expected.pixel(200, 150) : 0;
}

TLargeView *largeView(const MainFormRig &rig)
{
    return rig.form()->findChild<TLargeView *>(QStringLiteral("LargeView"));
}

} // namespace

class TrueColoursTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewAndLargeViewShowSrgb_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("space");
        QTest::newRow("jpg, ProPhoto") << "jpg"
                                       << "ProPhoto";
        QTest::newRow("png, Adobe RGB") << "png"
                                        << "Adobe RGB";
        QTest::newRow("tif, Display P3") << "tif"
                                         << "Display P3";
        QTest::newRow("webp, Display P3") << "webp"
                                          << "Display P3";
        QTest::newRow("heic, Display P3 profile") << "heic"
                                                  << "Display P3";
        QTest::newRow("heic with a thumbnail, ProPhoto profile") << "heic-thumbnail"
                                                                 << "ProPhoto";
        QTest::newRow("avif, Display P3 nclx") << "avif"
                                               << "nclx";
        QTest::newRow("nef preview, Adobe RGB") << "dng"
                                                << "Adobe RGB";
        QTest::newRow("jpg, untagged") << "jpg"
                                       << "none";
        QTest::newRow("jpg, broken profile") << "jpg"
                                             << "broken";
    }

    void previewAndLargeViewShowSrgb()
    {
        QFETCH(QString, format);
        QFETCH(QString, space);
        MainFormRig rig;
        const QString suffix
            = format == QLatin1String("dng") ? QStringLiteral("nef") : format.section(QLatin1Char('-'), 0, 0);
        const QString name = QStringLiteral("photo.") + suffix;
        QString failure;
        const QRgb expected = writeFlatPicture(rig.picture(name), format, space, rig.tmp.path(), &failure);
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics)));
        const bool converted = space != QLatin1String("none") && space != QLatin1String("broken");
        if (converted)
            QVERIFY2(channelDistance(expected, StoredColour) > 4 * kTolerance,
                qPrintable(QColor(expected).name()));

        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(name));
        QVERIFY(rig.messages.informations.isEmpty());
        const QRgb preview = middleOf(rig.preview());
        QVERIFY2(channelDistance(preview, expected) <= kTolerance,
            qPrintable(QColor(preview).name() + " shown, " + QColor(expected).name() + " expected"));

        QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        TLargeView *view = largeView(rig);
        QVERIFY(QTest::qWaitForWindowActive(view) && rig.waitUntilShown());
        QTRY_VERIFY2(view->isOpen() && channelDistance(middleOf(view), expected) <= kTolerance,
            qPrintable(QColor(middleOf(view)).name() + " shown, " + QColor(expected).name() + " expected"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!view->isOpen());
    }

    // Filing a picture onto one of its name: the duplicate dialog shows both
    // in sRGB, each converted from its own profile.
    void duplicateDialogShowsBothInSrgb_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("jpg") << "jpg";
        QTest::newRow("heic") << "heic";
    }

    void duplicateDialogShowsBothInSrgb()
    {
        QFETCH(QString, format);
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeFile(rig.settingsPath, sessionSettings(rig.pics, { { "Keep", keep } })));
        const QString name = QStringLiteral("photo.") + format;
        QString failure;
        const QRgb incoming = writeFlatPicture(
            rig.picture(name), format, QStringLiteral("Display P3"), rig.tmp.path(), &failure);
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));
        const QRgb existing = writeFlatPicture(
            keep + QLatin1Char('/') + name, format, QStringLiteral("Adobe RGB"), rig.tmp.path(), &failure);
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));

        rig.start();
        TOverForm *dialog = rig.windows->overForm;
        ModalScript script;
        script.on("OverForm", [&](QDialog *) {
            auto *incomingView = child<controls::ImageView>(dialog, "PMultiImage1");
            auto *existingView = child<controls::ImageView>(dialog, "PMultiImage2");
            QVERIFY(waitForPicture(*incomingView) && waitForPicture(*existingView));
            const QRgb shownIncoming = middleOf(incomingView);
            const QRgb shownExisting = middleOf(existingView);
            QVERIFY2(channelDistance(shownIncoming, incoming) <= kTolerance,
                qPrintable(QColor(shownIncoming).name()));
            QVERIFY2(channelDistance(shownExisting, existing) <= kTolerance,
                qPrintable(QColor(shownExisting).name()));
            dialog->close();
        });
        QVERIFY(rig.select(name));
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
    }
};

VORNET_TEST(TrueColoursTest)
#include "tst_truecolours.moc"
