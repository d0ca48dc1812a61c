// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/HeldDecodes.h"
#include "common/ImageFixtures.h"
#include "common/LoadWaits.h"
#include "common/ReadFailureSpy.h"
#include "common/TestRegistry.h"

#include "controls/ImageView.h"
#include "files/SystemError.h"
#include "imaging/DecodeBudget.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace vornet::controls;
using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// These are limits rather than exact values, since the smoothed edges of letters blend with what
// lies behind them.
bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

bool allBlack(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isBlack(image.pixel(x, y)))
                return false;
        }
    }
    return true;
}

// Allows a difference of 2 in each channel, so that small rounding in scaling does not count as
// another colour. An empty area passes, as the loops never run.
bool allColour(const QImage &image, const QRect &area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qRed(pixel) - qRed(colour)) > 2 || qAbs(qGreen(pixel) - qGreen(colour)) > 2
                || qAbs(qBlue(pixel) - qBlue(colour)) > 2)
                return false;
        }
    }
    return true;
}

// Works for a view that was never shown too, as grab() paints the widget itself.
QImage grabbed(ImageView &view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class ImageViewTest : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

    QString solidPng(const QString &name, QSize size, QRgb colour)
    {
        const QString file = path(name);
        writeImage(file, makeSolidImage(size.width(), size.height(), colour), "png");
        return file;
    }

    QTemporaryDir mDir;
    LoadProgress gViewReports;

private slots:
    void initTestCase() { QVERIFY(mDir.isValid()); }

    void init() { gViewReports.clear(); }

    void centresWidePictureOnBlack()
    {
        const QRgb colour = qRgb(40, 160, 220);
        const QString file = solidPng("wide.png", QSize(300, 100), colour);
        ImageView view;
        view.resize(191, 188);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QVERIFY(showIn(view, file));
        QCOMPARE(view.info(), (ImageInfo { 300, 100, QFileInfo(file).size() }));
        QCOMPARE(view.fileName(), file);
        QVERIFY(!gViewReports.empty());
        QCOMPARE(gViewReports.back(), 100);

        // 191 x 64 in the middle of 188 rows: 62 black rows above, 62 below.
        const QImage shot = grabbed(view);
        QCOMPARE(shot.size(), QSize(191, 188));
        QVERIFY(allBlack(shot, QRect(0, 0, 191, 62)));
        QVERIFY(allColour(shot, QRect(0, 62, 191, 64), colour));
        QVERIFY(allBlack(shot, QRect(0, 126, 191, 62)));
    }

    // The overlay as the main window's preview shows it: nothing set but the text.
    void overlayDefaults()
    {
        const ImageView view;
        QCOMPARE(view.overlayText(), QString());
        // family() gives the name that was asked for and not the font found for it, so this holds
        // where the font is not installed.
        QCOMPARE(view.overlayFont().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(view.overlayFont().pixelSize(), 13);
        QVERIFY(view.overlayFont().bold());
        QCOMPARE(view.overlayPosition(), QPoint(17, 0));
    }

    void drawsOverlayTextWithShadow_data()
    {
        QTest::addColumn<bool>("dialogStyle");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("preview defaults") << false << QPoint(17, 0);
        QTest::newRow("dialog") << true << QPoint(7, 0);
    }

    void drawsOverlayTextWithShadow()
    {
        QFETCH(bool, dialogStyle);
        QFETCH(QPoint, position);

        // White behind the text, so that the black shadow shows.
        const QString file = solidPng("white.png", QSize(100, 100), qRgb(255, 255, 255));
        ImageView view;
        view.resize(dialogStyle ? QSize(141, 141) : QSize(191, 188));
        if (dialogStyle) {
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(12);
            font.setBold(true);
            view.setOverlayFont(font);
            view.setOverlayPosition(position);
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(showIn(view, file));

        const QRect band(0, 0, view.width(), 24);
        const QRect picture = fitRect(QSize(100, 100), view.size());
        QVERIFY(allColour(grabbed(view), band.intersected(picture), qRgb(255, 255, 255)));

        view.setOverlayText(QStringLiteral("New Image"));
        QCOMPARE(view.overlayText(), QStringLiteral("New Image"));
        const QImage shot = grabbed(view);
        int redCount = 0;
        int shadowed = 0;
        int leftmostRed = shot.width();
        int topmostRed = shot.height();
        for (int y = 0; y < band.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (!isRed(shot.pixel(x, y)))
                    continue;
                ++redCount;
                leftmostRed = qMin(leftmostRed, x);
                topmostRed = qMin(topmostRed, y);
                if (x + 2 < shot.width() && isBlack(shot.pixel(x + 2, y + 2)))
                    ++shadowed;
            }
        }
        QVERIFY2(redCount > 20, qPrintable(QString("%1 red pixels").arg(redCount)));
        QVERIFY2(shadowed > 5, qPrintable(QString("%1 red pixels with a shadow").arg(shadowed)));
        QVERIFY2(leftmostRed >= position.x() && leftmostRed <= position.x() + 3,
            qPrintable(QString("text starts at x %1").arg(leftmostRed)));
        QVERIFY(topmostRed >= position.y());
        // No box behind the text: white shows between the letters.
        QVERIFY(!allBlack(shot, QRect(position.x(), position.y(), 40, 14)));

        view.setOverlayText(QString());
        QVERIFY(allColour(grabbed(view), band.intersected(picture), qRgb(255, 255, 255)));
    }

    void missingFileClearsPictureKeepsInfo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "gone.png";
        QTest::newRow("nothing selected") << QString();
    }

    void missingFileClearsPictureKeepsInfo()
    {
        QFETCH(QString, name);
        const QString file = solidPng("shown.png", QSize(120, 90), qRgb(200, 50, 50));
        ImageView view;
        ReadFailureSpy messages(view);
        view.resize(191, 188);
        QVERIFY(showIn(view, file));
        const ImageInfo shown = view.info();
        QCOMPARE(shown, (ImageInfo { 120, 90, QFileInfo(file).size() }));
        QVERIFY(!allBlack(grabbed(view), view.rect()));

        gViewReports.clear();
        const QString missing = name.isEmpty() ? name : path(name);
        QVERIFY(showIn(view, missing));
        QVERIFY(view.picture().isNull());
        QCOMPARE(view.info(), shown);
        QCOMPARE(view.fileName(), missing);
        QVERIFY(allBlack(grabbed(view), view.rect()));
        QVERIFY(messages.failures.isEmpty());
        QVERIFY(gViewReports.empty());
    }

    void copiesPictureWithoutDecoding()
    {
        const QString file = solidPng("incoming.png", QSize(200, 150), qRgb(30, 200, 90));
        ImageView preview;
        preview.resize(191, 188);
        QVERIFY(showIn(preview, file));
        QVERIFY(!preview.picture().isNull());

        ImageView incoming;
        incoming.resize(141, 141);
        gViewReports.clear();
        incoming.copyPictureFrom(preview);
        QVERIFY(gViewReports.empty());
        QCOMPARE(incoming.picture(), preview.picture());
        QCOMPARE(incoming.info(), ImageInfo {});
        QVERIFY(incoming.fileName().isEmpty());
        // Fitted to its own size: 141 x 106 centred on 141 rows.
        const QImage shot = grabbed(incoming);
        QVERIFY(allBlack(shot, QRect(0, 0, 141, 18)));
        QVERIFY(allColour(shot, QRect(0, 18, 141, 106), qRgb(30, 200, 90)));
        QVERIFY(allBlack(shot, QRect(0, 124, 141, 17)));

        ImageView empty;
        incoming.copyPictureFrom(empty);
        QVERIFY(incoming.picture().isNull());
        QVERIFY(allBlack(grabbed(incoming), incoming.rect()));
    }

    void tellsOfUnreadableFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<int>("error"); // the system's reason that comes with the failure; 0: none
        QTest::newRow("good") << "good" << QStringList() << 0;
        QTest::newRow("truncated jpg") << "truncated" << QStringList { "jpg: damaged" } << 0;
        QTest::newRow("garbage named gif") << "garbage" << QStringList { "gif: damaged" } << 0;
        QTest::newRow("too large") << "huge" << QStringList { "jpg: too large" } << 0;
        QTest::newRow("loop of links") << "loop" << QStringList { "jpg: unreadable" } << ELOOP;
        // A load that was stopped and a file that is missing both end without a picture, but
        // neither counts as a failure.
        QTest::newRow("stopped") << "stopped" << QStringList() << 0;
        QTest::newRow("missing") << "missing" << QStringList() << 0;
    }

    void tellsOfUnreadableFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, failures);
        QFETCH(int, error);

        QString file = path(kind + ".jpg");
        if (kind == "good" || kind == "stopped" || kind == "truncated") {
            QVERIFY(writeImage(file, makeTestImage(400, 300, 9), "jpg"));
            if (kind == "truncated") {
                const QByteArray bytes = readFile(file);
                QVERIFY(writeFile(file, bytes.left(bytes.size() / 2)));
            }
        } else if (kind == "garbage") {
            file = path("garbage.gif");
            QVERIFY(writeFile(file, QByteArray("GIF? no.").repeated(100)));
        } else if (kind == "huge") {
            QVERIFY(writeImage(file, makeSmoothImage(32, 32), "jpg", true));
            QByteArray bytes = readFile(file);
            QVERIFY(setJpegFrameSize(bytes, 60000, 60000));
            QVERIFY(writeFile(file, bytes));
        } else if (kind == "loop") {
            QVERIFY(QFile::link(file, file));
        }
        ImageView view;
        ReadFailureSpy messages(view);
        view.resize(191, 188);
        if (kind == "stopped") {
            // Stopped before it is through: nothing is taken, nothing told.
            view.setFileName(file);
            view.stopLoading();
            QVERIFY(!view.isLoading());
            QCOMPARE(gViewReports.back(), 100);
            QTRY_COMPARE(DecodeBudget::shared().bytesInUse(), qint64(0));
            QVERIFY(view.picture().isNull());
        } else {
            QVERIFY(showIn(view, file));
        }
        QCOMPARE(messages.failures, failures);
        QCOMPARE(messages.errorTexts,
            failures.isEmpty()
                ? QStringList()
                : QStringList { error != 0 ? vornet::files::systemErrorText(error) : QString() });
        if (kind == "truncated")
            QCOMPARE(view.info().width, 400);
        if (kind == "huge")
            QCOMPARE(view.info(), (ImageInfo { 60000, 60000, QFileInfo(file).size() }));
    }

    // The result comes by queued signal, never inside setFileName(); a name
    // given while the one before still decodes wins, and the older result
    // is dropped.
    void newerNameWins()
    {
        const QString older = solidPng("older.png", QSize(300, 100), qRgb(250, 0, 250));
        const QString newer = solidPng("newer.png", QSize(100, 300), qRgb(0, 250, 0));
        HeldDecodes decodes;
        decodes.holdShown(older);
        ImageView view;
        ReadFailureSpy messages(view);
        QSignalSpy loaded(&view, &ImageView::loaded);
        view.resize(191, 188);

        view.setFileName(older);
        QVERIFY(view.isLoading());
        QCOMPARE(gViewReports.back(), 0);
        QVERIFY(decodes.waitUntilHolding(1));
        QVERIFY(showIn(view, newer));
        decodes.release();
        QTRY_COMPARE(decodes.waiting(), 0);
        QTRY_COMPARE(DecodeBudget::shared().bytesInUse(), qint64(0));
        QCoreApplication::processEvents();

        QCOMPARE(loaded.count(), 1);
        QCOMPARE(view.fileName(), newer);
        QCOMPARE(view.info(), (ImageInfo { 100, 300, QFileInfo(newer).size() }));
        QCOMPARE(view.picture().size(), QSize(63, 188));
        QCOMPARE(view.picture().pixel(30, 90), qRgb(0, 250, 0));
        QVERIFY(messages.failures.isEmpty());
        // The busy state held from one to the other: one closing report.
        QCOMPARE(gViewReports.seen().count(100), 1);
        QCOMPARE(gViewReports.back(), 100);
    }

    void deletedWhileItsPictureDecodes()
    {
        const QString file = solidPng("doomed.png", QSize(300, 100), qRgb(10, 20, 30));
        HeldDecodes decodes;
        decodes.holdShown(file);
        auto *view = new ImageView;
        view->resize(191, 188);
        view->setFileName(file);
        QVERIFY(decodes.waitUntilHolding(1));
        delete view;
        QCOMPARE(gViewReports.back(), 100);
        decodes.release();
        QTRY_COMPARE(decodes.waiting(), 0);
        QTRY_COMPARE(DecodeBudget::shared().bytesInUse(), qint64(0));
        QCoreApplication::processEvents();
    }
};

VORNET_TEST(ImageViewTest)

#include "tst_imageview.moc"
