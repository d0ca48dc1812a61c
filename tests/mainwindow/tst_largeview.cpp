// SPDX-License-Identifier: MIT
// The large view: opened from the main window in its four ways, the weeding
// loop's keys in it, zoom, and a damaged picture in a series.
#include "MainFormFixture.h"
#include "common/FormatFixtures.h"
#include "common/HeldDecodes.h"
#include "common/ImageFixtures.h"
#include "common/PcxWriter.h"
#include "common/TestRegistry.h"
#include "controls/Gauge.h"
#include "dialogs/DialogFixtures.h"
#include "imaging/DecodeBudget.h"
#include "imaging/PreviewCache.h"
#include "mainwindow/QtMessageService.h"
#include "mainwindow/TLargeView.h"

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace vornet;
using namespace vornet::test;

namespace {

// Drives the large view through the real main window with key, mouse and wheel events, and checks
// what is drawn, selected, counted and left on disk. A typical test fills a folder through
// startWith(), opens the view with openByEnter(), sends keys with press() and asks viewShows()
// whether view, list and preview agree on the picture. Tests about background decoding wait for
// the caches to go idle or stop a worker with HeldDecodes, so that the order of events is fixed.
// Where a picture is replaced after the start, the waits and reselections must come before the
// view is opened, or older contents could be shown.
const char *const Names[] = { "a.jpg", "b.jpg", "c.jpg", "d.jpg" };

// A folder of four landscape pictures, 400 x 200, each of its own colour, the
// window up with the one of that name picked.
bool startWith(MainFormRig &rig, const QString &picked, bool withTargets = false)
{
    if (withTargets && !rig.withFourTargets())
        return false;
    int colour = 0;
    for (const char *name : Names) {
        // The red part counts up in steps of 40: a.jpg has 40, b.jpg 80, c.jpg 120 and d.jpg 160.
        // colourOf() repeats this count, so the two must change together.
        if (!writeImage(rig.picture(QLatin1String(name)),
                makeSolidImage(400, 200, qRgb(40 * ++colour, 200, 0)), "jpg"))
            return false;
    }
    rig.start();
    // The window must be active before anything is picked, since later keys go to the widget with
    // the focus.
    return QTest::qWaitForWindowActive(rig.form()) && rig.select(picked);
}

// The view is a named child of the main window and is there before it is first opened, so a test
// can fetch it once and keep the pointer across closing and reopening.
TLargeView *largeView(const MainFormRig &rig)
{
    return rig.form()->findChild<TLargeView *>(QStringLiteral("LargeView"));
}

// The view open and active, showing the picture of that name (once it is
// decoded), with the keys.
bool viewShows(const MainFormRig &rig, const QString &name)
{
    TLargeView *view = largeView(rig);
    return view && rig.waitUntilShown() && view->isOpen() && QApplication::activeWindow() == view
        && QApplication::focusWidget() == view && view->fileName() == rig.picture(name)
        && rig.selectedName() == name && rig.preview()->fileName() == rig.picture(name);
}

// Opens the view with Enter in the file list, and waits for its picture.
bool openByEnter(MainFormRig &rig)
{
    // Enter given before the window shows its picture is dropped, as every
    // key then is; a user presses it after looking.
    QTest::qWaitFor([&rig] { return !rig.form()->dropsWaitingInput(); }, 20000);
    QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
    return QTest::qWaitFor([&rig] { return largeView(rig)->isOpen(); }, 20000)
        && QTest::qWaitForWindowActive(largeView(rig)) && rig.waitUntilShown();
}

// A key where the window system gives it, to the widget with the focus, once
// the picture shown last is there (a user presses after looking).
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<TMainForm *>(window)) {
            QTest::qWaitFor(
                [form] {
                    return !form->isBusy() && !form->dropsWaitingInput() && !form->largeView()->isDecoding();
                },
                20000);
        }
    }
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The colour of the picture of that name in startWith().
QRgb colourOf(const char *name)
{
    // Counts from 1 as startWith() does: b.jpg is second, which gives qRgb(80, 200, 0). A name
    // that is not in the list would get the last colour.
    int colour = 0;
    for (const char *each : Names) {
        ++colour;
        if (qstrcmp(each, name) == 0)
            break;
    }
    return qRgb(40 * colour, 200, 0);
}

bool near(QRgb drawn, QRgb wanted)
{
    // JPEG does not keep colours exactly, so each channel may be off by up to 15. That is well
    // under the 40 between neighbouring pictures, so one cannot pass for another.
    return qAbs(qRed(drawn) - qRed(wanted)) < 16 && qAbs(qGreen(drawn) - qGreen(wanted)) < 16
        && qAbs(qBlue(drawn) - qBlue(wanted)) < 16;
}

// Columns one pixel wide, black and white by turns: sharp only at 100%.
QImage makeStripes(int width, int height)
{
    // A 32-bit format, so that a scan line can be written as an array of QRgb.
    QImage stripes(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(stripes.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return stripes;
}

// Black and white columns band pixels wide by turns.
QImage makeBands(int width, int height, int band)
{
    QImage bands(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(bands.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = (x / band) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return bands;
}

// The spread of brightness along the view's middle row, about its centre.
int spreadAtTheMiddle(TLargeView *view)
{
    const QImage drawn = view->grab().toImage();
    const int y = drawn.height() / 2;
    int lowest = 255;
    int highest = 0;
    for (int x = drawn.width() / 2 - 40; x < drawn.width() / 2 + 40; ++x) {
        lowest = qMin(lowest, qGray(drawn.pixel(x, y)));
        highest = qMax(highest, qGray(drawn.pixel(x, y)));
    }
    return highest - lowest;
}

// A key given at once to the widget with the focus, as a user does who does
// not wait for the picture.
void pressAtOnce(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
}

// The largest step in brightness between neighbours along the view's middle
// row, about its centre.
int contrastAtTheMiddle(TLargeView *view)
{
    // The grabbed image can have more pixels than the view has units on a scaled screen, so the
    // middle is worked out from the image's own size.
    const QImage drawn = view->grab().toImage();
    const int y = drawn.height() / 2;
    int most = 0;
    // Compares 40 pairs of neighbours. A black column beside a white one gives 255, while stripes
    // averaged to grey by scaling give a value near 0.
    for (int x = drawn.width() / 2 - 20; x < drawn.width() / 2 + 20; ++x)
        most = qMax(most, qAbs(qGray(drawn.pixel(x, y)) - qGray(drawn.pixel(x + 1, y))));
    return most;
}

// Shows the next picture it is shown: the double-click arrives while the
// decoding started by the first click runs.
class DoubleClickDuringDecode : public QObject
{
public:
    DoubleClickDuringDecode(controls::FileListBox *list, controls::Gauge *gauge, int row)
        : mList(list)
        , mRow(row)
    {
        // The gauge coming up is taken as the sign that a decoding is running. Qt drops the filter
        // by itself when this object is destroyed.
        gauge->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !sent) {
            // Set before the double-click is sent, because handling that click may show the gauge
            // again and come back into this filter.
            sent = true;
            QTest::mouseDClick(mList->viewport(), Qt::LeftButton, {},
                mList->visualRect(mList->model()->index(mRow, 0)).center());
        }
        // The event is passed on, so the gauge still shows as usual.
        return false;
    }
    // Lets the test check that the double-click really fell into a decoding; without that, the row
    // could pass without trying its case.
    bool sent = false;

private:
    controls::FileListBox *mList;
    int mRow;
};

} // namespace

class LargeViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The test picks its branch by these strings. The last branch has no comparison of its own, so
    // a new way without a branch would silently press F11.
    void opensByEachWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Enter in the file list") << "enter";
        QTest::newRow("keypad Enter in the file list") << "keypad enter";
        QTest::newRow("double-click on the selected entry") << "list";
        QTest::newRow("double-click whose first click starts the decoding") << "list during decode";
        QTest::newRow("double-click on the preview") << "preview";
        QTest::newRow("F11 in the main window") << "f11";
    }
    void opensByEachWay()
    {
        QFETCH(QString, way);
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        TLargeView *view = largeView(rig);
        QVERIFY(view);
        QVERIFY(!view->isOpen());
        QString shown = QStringLiteral("a.jpg");
        controls::FileListBox *list = rig.list();
        if (way == QLatin1String("enter")) {
            QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        } else if (way == QLatin1String("keypad enter")) {
            // The keypad's Enter is a different key code and carries the keypad modifier, so a
            // check for Return, or for no modifiers at all, would miss it.
            QTest::keyClick(rig.keyReceiver(), Qt::Key_Enter, Qt::KeypadModifier);
        } else if (way == QLatin1String("list")) {
            QTest::mouseDClick(
                list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        } else if (way == QLatin1String("list during decode")) {
            // d.jpg is not read ahead from a.jpg: it decodes.
            DoubleClickDuringDecode clicks(list, rig.control<controls::Gauge>("Gauge1"), 3);
            // The decoding starts inside this call, the gauge comes up, and the filter sends its
            // double-click on row 3, which is d.jpg, before the call returns.
            QVERIFY(rig.select(QStringLiteral("d.jpg")));
            QVERIFY(clicks.sent);
            shown = QStringLiteral("d.jpg");
        } else if (way == QLatin1String("preview")) {
            QTest::mouseDClick(rig.preview(), Qt::LeftButton);
        } else {
            QTest::keyClick(rig.keyReceiver(), Qt::Key_F11);
        }
        // Polled, because the view need not be open by the time the event returns.
        QTRY_VERIFY(view->isOpen());
        QVERIFY(QTest::qWaitForWindowActive(view));
        QVERIFY(viewShows(rig, shown));
        QVERIFY(view->isFullScreen());
        // The full screen, not just the area that the desktop leaves free for windows.
        QCOMPARE(view->geometry(), rig.form()->screen()->geometry());
        QVERIFY(view->isFitted());
        QVERIFY(view->barVisible());
        QVERIFY(rig.messages.informations.isEmpty());
    }

    void doubleClickBelowTheEntriesOpensNothing()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        controls::FileListBox *list = rig.list();
        // Three pixels above the lower edge of the list, well below its four entries, so the point
        // belongs to no entry.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 3));
        // That something does not happen cannot be polled for; the wait gives a delayed opening
        // time to show itself before the check.
        QTest::qWait(50);
        QVERIFY(!largeView(rig)->isOpen());
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));
    }

    void closesByEachKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("F11") << int(Qt::Key_F11);
    }
    void closesByEachKey()
    {
        QFETCH(int, key);
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg")));
        QVERIFY(openByEnter(rig));
        // The step to c.jpg comes first, so that the selection after closing shows that the list
        // followed the view and did not stay at b.jpg.
        press(Qt::Key_Right);
        QVERIFY(viewShows(rig, QStringLiteral("c.jpg")));
        press(Qt::Key(key));
        QVERIFY(!largeView(rig)->isOpen());
        // The focus comes back when the window system activates the main window again, which can
        // take a moment.
        QTRY_COMPARE(QApplication::focusWidget(), rig.list());
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        // Escape leaves the view; the main window's Escape rule (delete) does not reach it.
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg", "d.jpg" }));
        QVERIFY(rig.nothingCounted());
    }

    // EXIF orientations 6 and 8 are quarter turns in opposite directions, so in those rows the
    // shown width and height are swapped against the stored ones.
    void showsThePictureFittedAndUpright_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::newRow("wide, as stored") << QSize(400, 200) << 1;
        QTest::newRow("wide, turned by EXIF") << QSize(400, 200) << 6;
        // Wider than tall but narrower than the screen: its height fills it.
        QTest::newRow("3:2") << QSize(600, 400) << 1;
        QTest::newRow("3:2, turned by EXIF") << QSize(600, 400) << 8;
    }
    void showsThePictureFittedAndUpright()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        MainFormRig rig;
        QByteArray jpeg;
        {
            // The buffer lives in a block of its own, so it is closed and gone before its bytes
            // are used.
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(makeSolidImage(stored.width(), stored.height(), qRgb(250, 250, 250)).save(&buffer, "JPG", 95));
        }
        QVERIFY(writeFile(rig.picture("p.jpg"), withExifOrientation(jpeg, quint16(orientation))));
        // A second picture, sorted before p.jpg, to open the view on; p.jpg is then first shown
        // after the view has been given its wide shape.
        QVERIFY(writeImage(rig.picture("a.jpg"), makeSolidImage(40, 30, qRgb(0, 0, 200)), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        // A wide screen (the offscreen one is square), then the step to the
        // picture, decoded for it.
        view->setGeometry(QRect(0, 0, 1280, 720));
        press(Qt::Key_Right);
        QVERIFY(viewShows(rig, QStringLiteral("p.jpg")));
        QCOMPARE(view->size(), QSize(1280, 720));
        // The bar along the bottom is drawn over the picture until it fades.
        QTRY_VERIFY_WITH_TIMEOUT(!view->barVisible(), 5000);
        // Scaled back to the view's own units, so that the positions below hold on a screen with
        // any pixel ratio.
        const QImage screen = view->grab().toImage().scaled(view->size());
        const QSize size = view->size();
        // The whole picture, upright, as large as the screen holds it, centred
        // on black.
        const QSize upright = orientation >= 5 ? stored.transposed() : stored;
        // The smaller ratio decides. In 1280 x 720, a 400 x 200 picture gets min(3.2, 3.6) = 3.2
        // and is drawn 1280 x 640; turned, it gets min(6.4, 1.8) = 1.8 and is drawn 360 x 720. The
        // 3:2 picture becomes 1080 x 720, and 480 x 720 when turned.
        const qreal scale = qMin(qreal(size.width()) / upright.width(), qreal(size.height()) / upright.height());
        const QSizeF shown = QSizeF(upright) * scale;
        // The picture has a grey value of 250 on black, so 200 parts the two clearly, even with
        // some loss from JPEG.
        const auto bright = [&](int x, int y) { return qGray(screen.pixel(x, y)) > 200; };
        // The four edges are found by walking inwards from the borders along the middle row and
        // column. The limits keep the walk inside the image; if nothing is bright, left ends past
        // right and the width check fails.
        int left = 0;
        while (left < size.width() && !bright(left, size.height() / 2))
            ++left;
        int right = size.width() - 1;
        while (right >= 0 && !bright(right, size.height() / 2))
            --right;
        int top = 0;
        while (top < size.height() && !bright(size.width() / 2, top))
            ++top;
        int bottom = size.height() - 1;
        while (bottom >= 0 && !bright(size.width() / 2, bottom))
            --bottom;
        // Both edge columns belong to the picture, hence the 1 added. Two pixels are allowed for
        // rounding and for edges softened by scaling.
        QVERIFY2(qAbs(right - left + 1 - shown.width()) <= 2,
            qPrintable(QStringLiteral("%1 wide, %2 expected").arg(right - left + 1).arg(shown.width())));
        QVERIFY2(qAbs(bottom - top + 1 - shown.height()) <= 2,
            qPrintable(QStringLiteral("%1 high, %2 expected").arg(bottom - top + 1).arg(shown.height())));
        // Compares the black margins on the two sides; they may differ by one when the space left
        // over is odd.
        QVERIFY(qAbs(left - (size.width() - 1 - right)) <= 1);
        QVERIFY(qAbs(top - (size.height() - 1 - bottom)) <= 1);
    }

    void showsEveryFormatOfTheList_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *format : { "jpg", "gif", "bmp", "pcx", "png", "tif", "webp", "heic", "avif", "dng" })
            QTest::newRow(format) << QString::fromLatin1(format);
    }
    void showsEveryFormatOfTheList()
    {
        QFETCH(QString, format);
        MainFormRig rig;
        // Written before the window starts, so that the extended formats are already on when the
        // folder is first listed.
        QVERIFY(writeFile(rig.settingsPath,
            "[Options]\nExtended File Formats=1\n[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "\n"));
        const QString name = QStringLiteral("red.") + format;
        const QImage red = makeSolidImage(300, 200, qRgb(255, 0, 0));
        if (format == QLatin1String("pcx")) {
            // Three colour planes, so that the red is stored as a full colour.
            PcxWriteOptions truecolour;
            truecolour.planes = 3;
            QVERIFY(writeFile(rig.picture(name), encodePcx(red, truecolour)));
        } else if (format == QLatin1String("heic")) {
            // This encoder hands back an error text, and an empty one means success; the text goes
            // into the failure message.
            const QString failed = encodeHeic(rig.picture(name), red);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        } else if (format == QLatin1String("avif")) {
            const QString failed = encodeAvif(rig.picture(name), red);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        } else if (format == QLatin1String("dng")) {
            // Here the red comes from the JPEG preview placed inside the file.
            DngParts parts;
            parts.jpegPreview = jpegBytes(red);
            QVERIFY(writeFile(rig.picture(name), makeDng(parts)));
        } else {
            QVERIFY(writePicture(rig.picture(name), red, qPrintable(format)));
        }
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(name));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        QVERIFY(viewShows(rig, name));
        QCOMPARE(view->loadStatus(), imaging::LoadStatus::Loaded);
        QVERIFY(view->message().isEmpty());
        const QColor middle = view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2);
        // A range and not an exact red, because several of these formats store colours with some
        // loss.
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
    }

    void barShowsTheFigures_data()
    {
        QTest::addColumn<bool>("withTargets");
        QTest::addColumn<QString>("targets");
        QTest::newRow("without targets") << false << QString();
        QTest::newRow("with targets")
            << true << QStringLiteral("    1 Keep \u00b7 2 Family \u00b7 3 Print \u00b7 4 Archive");
    }
    void barShowsTheFigures()
    {
        QFETCH(bool, withTargets);
        QFETCH(QString, targets);
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg"), withTargets));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        // The size as the main window shows it.
        const QString size = rig.label("Label2")->text().section(QLatin1Char(':'), 1).trimmed();
        QVERIFY(size.endsWith(QLatin1String(" k")));
        // Written in the same second and without EXIF, the four are one
        // series by their modification times.
        QTRY_COMPARE(view->barText(),
            QStringLiteral("b.jpg    2 / 4    ") + size + QStringLiteral("    400 x 200") + targets
                + QStringLiteral("    series 2 of 4"));
        // It fades without mouse movement and comes back with it.
        QTRY_VERIFY_WITH_TIMEOUT(!view->barVisible(), 5000);
        QTest::mouseMove(view, QPoint(100, 100));
        QTest::mouseMove(view, QPoint(120, 110));
        QVERIFY(view->barVisible());
    }

    // All rows start at b.jpg, the second of four, so that forward, back, first and last can be
    // tried from one place. Back and Home both end at a.jpg here.
    void stepsWithItsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Right") << int(Qt::Key_Right) << "c.jpg";
        QTest::newRow("Space") << int(Qt::Key_Space) << "c.jpg";
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "c.jpg";
        QTest::newRow("Left") << int(Qt::Key_Left) << "a.jpg";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "a.jpg";
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << "a.jpg";
        QTest::newRow("Home") << int(Qt::Key_Home) << "a.jpg";
        QTest::newRow("End") << int(Qt::Key_End) << "d.jpg";
    }
    void stepsWithItsKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, shown);
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg")));
        QVERIFY(openByEnter(rig));
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        press(Qt::Key(key));
        QVERIFY(viewShows(rig, shown));
        // The main window's figures follow, and its preview shows the view's
        // picture without a decoding of its own.
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 400 x 200"));
        // The preview holds a picture no wider than itself, so it was given a reduced one, and the
        // idle main window shows that no decoding was left running.
        QVERIFY(!rig.preview()->picture().isNull());
        QVERIFY(rig.preview()->picture().width() <= rig.preview()->width());
        QVERIFY(!rig.form()->isBusy());
    }

    void stepsStopAtTheEnds()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        QVERIFY(openByEnter(rig));
        // At the first picture Left must stay there and not go round to d.jpg; below, Right at the
        // last one likewise.
        press(Qt::Key_Left);
        QVERIFY(viewShows(rig, QStringLiteral("a.jpg")));
        press(Qt::Key_End);
        press(Qt::Key_Right);
        QVERIFY(viewShows(rig, QStringLiteral("d.jpg")));
    }

    // Del and 1 in the view leave the same files and counters as in the
    // main window.
    void decisionsActAsInTheMainWindow_data()
    {
        // After Del the picture is gone and the view moves on to c.jpg; after a target key it
        // stays at b.jpg.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("next");
        QTest::newRow("Del") << int(Qt::Key_Delete) << "c.jpg";
        QTest::newRow("1") << int(Qt::Key_1) << "b.jpg";
        QTest::newRow("4") << int(Qt::Key_4) << "b.jpg";
    }
    void decisionsActAsInTheMainWindow()
    {
        QFETCH(int, key);
        QFETCH(QString, next);
        // What one decision leaves behind: the folders' contents, the texts of the labels and the
        // lifetime totals.
        struct Outcome
        {
            QStringList pictures, keep, archive;
            QString label4, label6, label7;
            state::LifetimeTotals totals;
        };
        // QVERIFY leaves the function with a plain return, so the lambda has to return nothing and
        // hands its result back through the reference.
        auto decide = [key](bool inView, Outcome &outcome) {
            MainFormRig rig;
            QVERIFY(startWith(rig, QStringLiteral("b.jpg"), true));
            if (inView)
                QVERIFY(openByEnter(rig));
            // The same key goes to the file list or to the view, depending on which one has the
            // focus.
            press(Qt::Key(key));
            outcome = { rig.filesIn(rig.pics), rig.filesIn(rig.tmp.filePath("Keep")),
                rig.filesIn(rig.tmp.filePath("Archive")), rig.label("Label4")->text(),
                rig.label("Label6")->text(), rig.label("Label7")->text(), rig.form()->counters().totals() };
            QVERIFY(rig.messages.warnings.isEmpty());
            QVERIFY(rig.messages.errors.isEmpty());
        };
        Outcome inWindow, inView;
        decide(false, inWindow);
        decide(true, inView);
        QCOMPARE(inView.pictures, inWindow.pictures);
        QCOMPARE(inView.keep, inWindow.keep);
        QCOMPARE(inView.archive, inWindow.archive);
        QCOMPARE(inView.label4, inWindow.label4);
        QCOMPARE(inView.label6, inWindow.label6);
        QCOMPARE(inView.label7, inWindow.label7);
        QCOMPARE(inView.totals.TotalFilesDeleted, inWindow.totals.TotalFilesDeleted);
        QCOMPARE(inView.totals.TotalFilesTransferred, inWindow.totals.TotalFilesTransferred);
        // Two equal outcomes could also mean that neither key did anything. A sum of 1 shows that
        // exactly one deletion or transfer was counted: 1 + 0 for Del, 0 + 1 for a target.
        QVERIFY(inView.totals.TotalFilesDeleted + inView.totals.TotalFilesTransferred == 1);

        // A third run in a fresh folder, since the windows used in decide() are gone by now; it
        // checks where the view stands after the decision.
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg"), true));
        QVERIFY(openByEnter(rig));
        press(Qt::Key(key));
        QVERIFY(viewShows(rig, next));
    }

    void deletingTheLastPictureClosesTheView()
    {
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("only.jpg"), makeSolidImage(40, 20, qRgb(0, 0, 200)), "jpg"));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("only.jpg")));
        QVERIFY(openByEnter(rig));
        // With no picture left to go to, the view cannot stay open, and the focus has to find its
        // way back to the list.
        press(Qt::Key_Delete);
        QVERIFY(rig.filesIn(rig.pics).isEmpty());
        QVERIFY(!largeView(rig)->isOpen());
        QTRY_COMPARE(QApplication::focusWidget(), rig.list());
    }

    void keysAreRefusedWhileThePictureDecodes_data()
    {
        QTest::addColumn<bool>("takenOver");
        QTest::newRow("decoded on the spot") << false;
        QTest::newRow("read ahead, its decoding taken over") << true;
    }
    void keysAreRefusedWhileThePictureDecodes()
    {
        QFETCH(bool, takenOver);
        HeldDecodes decodes;
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
        // From a.jpg the view reads b.jpg ahead, and not d.jpg.
        const QString name = takenOver ? QStringLiteral("b.jpg") : QStringLiteral("d.jpg");
        const QString path = rig.picture(name);
        QVERIFY(writeImage(path, makeTestImage(1600, 1200, 2), "jpg", true));
        if (takenOver)
            decodes.hold(path);
        QVERIFY(openByEnter(rig));
        if (takenOver)
            QVERIFY(decodes.waitUntilHolding(1));
        else
            decodes.holdShown(path);
        TLargeView *view = largeView(rig);
        press(takenOver ? Qt::Key_Right : Qt::Key_End);
        QVERIFY(view->isDecoding());
        QVERIFY(rig.form()->isBusy());
        if (!takenOver)
            QVERIFY(decodes.waitUntilHolding(1));
        // Given while the picture decodes, before it could be seen.
        for (Qt::Key key : { Qt::Key_Delete, Qt::Key_Escape, Qt::Key_1, Qt::Key_Right, Qt::Key_Home })
            QTest::keyClick(view, key);
        QVERIFY(view->isOpen());
        decodes.release();
        QVERIFY(viewShows(rig, name));
        QCOMPARE(view->loadStatus(), imaging::LoadStatus::Loaded);
        QCOMPARE(rig.filesIn(rig.pics).size(), 4);
        QVERIFY(rig.nothingCounted());
        // Followed, not decoded a second time.
        if (takenOver)
            QCOMPARE(decodes.shownDecodes(path), 0);
    }

    // The pictures around the shown one are read ahead at the screen's size:
    // a step to one of them shows it at once, without a decoding of its
    // own, in the main window's preview too.
    void stepToAPictureReadAheadShowsItWithoutDecoding()
    {
        HeldDecodes decodes;
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg")));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        QVERIFY(view->readAheadCache());
        struct Step
        {
            Qt::Key key;
            const char *shown;
        };
        // Forward to the next, back to the previous, and once more back.
        for (const Step step : { Step { Qt::Key_Right, "c.jpg" }, Step { Qt::Key_Left, "b.jpg" },
                 Step { Qt::Key_Left, "a.jpg" } }) {
            QTRY_VERIFY_WITH_TIMEOUT(view->readAheadCache()->isIdle(), 20000);
            const QString path = rig.picture(QLatin1String(step.shown));
            QVERIFY2(view->readAheadCache()->holds(path), step.shown);
            const int before = decodes.shownDecodes(path);
            press(step.key);
            QVERIFY(viewShows(rig, QLatin1String(step.shown)));
            QVERIFY(view->shownFromReadAhead());
            QCOMPARE(decodes.shownDecodes(path), before);
            QCOMPARE(view->loadStatus(), imaging::LoadStatus::Loaded);
            const QImage drawn = view->grab().toImage();
            QVERIFY2(
                near(drawn.pixel(drawn.width() / 2, drawn.height() / 2), colourOf(step.shown)), step.shown);
            QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 400 x 200"));
            QVERIFY(!rig.preview()->picture().isNull());
            const QImage preview = rig.preview()->picture();
            QVERIFY(near(preview.pixel(preview.width() / 2, preview.height() / 2), colourOf(step.shown)));
        }
        QVERIFY(rig.nothingCounted());
    }

    // A step to a picture whose screen-size one is not decoded yet shows at
    // once the small picture the main window read ahead of that file,
    // enlarged to the screen, and says it is not yet sharp; Z waits for the
    // sharp picture, which replaces it when it is decoded.
    void stepShowsAStandInUntilTheSharpPicture()
    {
        HeldDecodes decodes;
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        // Four-pixel bands: clear at the screen's size, grey at the preview's.
        const QString bands = rig.picture("b.jpg");
        QVERIFY(writeImage(bands, makeBands(1600, 800, 4), "jpg"));
        QVERIFY(rig.select(QStringLiteral("c.jpg")));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
        QVERIFY(rig.preview()->previewCache()->holds(bands));
        decodes.hold(bands);
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        QVERIFY(decodes.waitUntilHolding(1));

        press(Qt::Key_Right);
        QCOMPARE(view->fileName(), bands);
        QVERIFY(view->isDecoding());
        QVERIFY(view->showsStandIn());
        QVERIFY2(spreadAtTheMiddle(view) < 100, "the small picture enlarged is grey");
        // Enlarged to the screen: the picture's grey reaches near the edges.
        const QImage drawn = view->grab().toImage();
        QVERIFY(qGray(drawn.pixel(drawn.width() / 20, drawn.height() / 2)) > 60);
        QVERIFY(view->barText().contains(QStringLiteral("not yet sharp")));
        QVERIFY(view->barText().contains(QStringLiteral("1600 x 800")));
        pressAtOnce(Qt::Key_Z);
        QVERIFY(view->isFitted());

        decodes.release();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isDecoding(), 20000);
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QVERIFY(!view->showsStandIn());
        QVERIFY(!view->barText().contains(QStringLiteral("not yet sharp")));
        QVERIFY(!view->isFitted());
        QTRY_VERIFY_WITH_TIMEOUT(view->showsFullResolution(), 20000);
        QVERIFY2(spreadAtTheMiddle(view) > 200, "the sharp picture shows the bands");
        QCOMPARE(rig.filesIn(rig.pics).size(), 4);
        QVERIFY(rig.nothingCounted());
    }

    // Over stand-ins the steps go on at once, each showing its own file's
    // picture; where nothing of the file is at hand the screen stays black
    // until it is decoded, and keys are refused meanwhile: the picture of
    // another file is never shown under a name.
    void stepsOverStandInsNeverShowAnotherFilesPicture()
    {
        HeldDecodes decodes;
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        // From a.jpg the main window reads b.jpg and c.jpg ahead, not d.jpg.
        QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
        QVERIFY(rig.preview()->previewCache()->holds(rig.picture("b.jpg")));
        QVERIFY(rig.preview()->previewCache()->holds(rig.picture("c.jpg")));
        QVERIFY(!rig.preview()->previewCache()->holds(rig.picture("d.jpg")));
        decodes.holdAll();
        for (const char *name : { "b.jpg", "c.jpg", "d.jpg" })
            decodes.holdShown(rig.picture(QLatin1String(name)));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        press(Qt::Key_Right);
        for (const char *name : { "b.jpg", "c.jpg" }) {
            QCOMPARE(view->fileName(), rig.picture(QLatin1String(name)));
            QCOMPARE(rig.selectedName(), QLatin1String(name));
            QVERIFY(view->showsStandIn());
            const QImage drawn = view->grab().toImage();
            QVERIFY2(near(drawn.pixel(drawn.width() / 2, drawn.height() / 2), colourOf(name)), name);
            pressAtOnce(Qt::Key_Right);
        }
        QCOMPARE(view->fileName(), rig.picture("d.jpg"));
        QVERIFY(view->isDecoding());
        QVERIFY(!view->showsStandIn());
        QImage drawn = view->grab().toImage();
        QCOMPARE(drawn.pixel(drawn.width() / 2, drawn.height() / 2), qRgb(0, 0, 0));
        for (Qt::Key key : { Qt::Key_Left, Qt::Key_Home, Qt::Key_Delete })
            pressAtOnce(key);
        QCOMPARE(rig.selectedName(), QStringLiteral("d.jpg"));
        decodes.release();
        QVERIFY(viewShows(rig, QStringLiteral("d.jpg")));
        drawn = view->grab().toImage();
        QVERIFY(near(drawn.pixel(drawn.width() / 2, drawn.height() / 2), colourOf("d.jpg")));
        QCOMPARE(rig.filesIn(rig.pics).size(), 4);
    }

    // A second Del given before the read-ahead picture could be seen would
    // delete a picture the user never saw: it is dropped.
    void pressQueuedWithTheDecisionDoesNotActOnTheNextPicture()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        QTRY_VERIFY_WITH_TIMEOUT(view->readAheadCache()->isIdle(), 20000);
        QApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        QApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "b.jpg", "c.jpg", "d.jpg" }));
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QVERIFY(view->shownFromReadAhead());
        // A press once b.jpg shows deletes it.
        press(Qt::Key_Delete);
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "c.jpg", "d.jpg" }));
        QVERIFY(viewShows(rig, QStringLiteral("c.jpg")));
    }

    void readAheadEndsWithTheView()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        QVERIFY(view->readAheadCache());
        press(Qt::Key_Right);
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        // Meanwhile the main window reads nothing ahead at its preview's size:
        // from a.jpg it wished for b.jpg and c.jpg, from b.jpg it would add d.jpg.
        QTRY_VERIFY_WITH_TIMEOUT(view->readAheadCache()->isIdle(), 20000);
        QVERIFY(view->readAheadCache()->holds(rig.picture("d.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
        QVERIFY(!rig.preview()->previewCache()->holds(rig.picture("d.jpg")));
        press(Qt::Key_Escape);
        QVERIFY(!view->isOpen());
        QVERIFY(!view->readAheadCache());
        QTRY_COMPARE(imaging::DecodeBudget::shared().bytesInUse(), qint64(0));
        // The main window reads ahead for its preview again.
        QTRY_COMPARE(QApplication::focusWidget(), rig.list());
        press(Qt::Key_Down);
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
        QVERIFY(rig.preview()->previewCache()->holds(rig.picture("d.jpg")));
        // Opened again, it reads ahead afresh.
        QVERIFY(openByEnter(rig));
        QVERIFY(view->readAheadCache());
        QTRY_VERIFY_WITH_TIMEOUT(view->readAheadCache()->isIdle(), 20000);
        QVERIFY(view->readAheadCache()->holds(rig.picture("d.jpg")));
    }

    void zoomTogglesAtTheMousePointAndIsKeptAcrossSteps()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        // Replaced by pictures larger than the screen the test expects, so that 100% differs from
        // the fitted size and there is room to pan.
        for (const char *name : { "a.jpg", "b.jpg" })
            QVERIFY(writeImage(rig.picture(QLatin1String(name)), makeTestImage(3200, 1600, 1), "jpg"));
        // Going to b.jpg and back makes the window load the new a.jpg instead of keeping the small
        // one it had.
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        const QSize size = view->size();
        // The fitted picture fills the width: a point a quarter across and
        // at the middle's height is the picture's (0.25, 0.5).
        QTest::mouseMove(view, QPoint(size.width() / 4, size.height() / 2));
        press(Qt::Key_Z);
        QVERIFY(!view->isFitted());
        // At 100% one picture pixel covers one pixel of the screen, so in the view's units the
        // scale is 1 on a plain screen and 0.5 at a pixel ratio of 2.
        QCOMPARE(view->zoomScale(), 1.0 / view->devicePixelRatioF());
        QCOMPARE(view->centre(), QPointF(0.25, 0.5));
        QTRY_VERIFY_WITH_TIMEOUT(view->showsFullResolution(), 10000);
        // The arrow keys pan at 100%; Space still steps, at the same spot.
        press(Qt::Key_Left);
        // Left moves the visible part towards the picture's left side. The next check shows that
        // it did not step as well.
        QVERIFY(view->centre().x() < 0.25);
        QVERIFY(viewShows(rig, QStringLiteral("a.jpg")));
        // Kept as measured, since the test does not fix how far one key press pans.
        const QPointF spot = view->centre();
        press(Qt::Key_Space);
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QVERIFY(!view->isFitted());
        QCOMPARE(view->centre(), spot);
        QTRY_VERIFY_WITH_TIMEOUT(view->showsFullResolution(), 10000);
        // A double-click and the middle button toggle too.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 2));
        QVERIFY(view->isFitted());
        // Three quarters across the fitted picture, so the new centre is (0.75, 0.5).
        QTest::mouseClick(view, Qt::MiddleButton, {}, QPoint(size.width() * 3 / 4, size.height() / 2));
        QVERIFY(!view->isFitted());
        QCOMPARE(view->centre(), QPointF(0.75, 0.5));
        press(Qt::Key_Z);
        QVERIFY(view->isFitted());
        QCOMPARE(rig.filesIn(rig.pics).size(), 4);
    }

    // The full-resolution picture is decoded from the moment the picture is
    // shown. Z before it is there shows the fitted one enlarged at once, and
    // the sharp one replaces it when it comes; a step before then throws it
    // away.
    void zoomBeforeTheSharpPictureIsThere_data()
    {
        QTest::addColumn<bool>("stepFirst");
        QTest::newRow("it replaces the enlarged one") << false;
        QTest::newRow("a step throws it away") << true;
    }
    void zoomBeforeTheSharpPictureIsThere()
    {
        QFETCH(bool, stepFirst);
        HeldDecodes decodes;
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        const QString stripes = rig.picture("a.jpg");
        QVERIFY(writeImage(stripes, makeStripes(3200, 1600), "jpg"));
        QVERIFY(writeImage(rig.picture("b.jpg"), makeSolidImage(3200, 1600, qRgb(255, 0, 0)), "jpg"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
        decodes.hold(stripes);
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        // Begun while the picture is fitted, and held at its start.
        QVERIFY(decodes.waitUntilHolding(1));
        QVERIFY(view->isFitted());
        QTRY_VERIFY_WITH_TIMEOUT(view->readAheadCache()->isIdle(), 20000);

        QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
        press(Qt::Key_Z);
        QVERIFY(!view->isFitted());
        QVERIFY(!view->showsFullResolution());
        QVERIFY2(contrastAtTheMiddle(view) < 80, "the enlarged fitted picture is blurred");
        if (!stepFirst) {
            decodes.release();
            QTRY_VERIFY_WITH_TIMEOUT(view->showsFullResolution(), 10000);
            QVERIFY2(contrastAtTheMiddle(view) > 150, "the sharp picture shows every column");
            QCOMPARE(view->fileName(), stripes);
            return;
        }
        press(Qt::Key_Space);
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QVERIFY(!view->isFitted());
        decodes.release();
        // The old picture's decoding ends first: they run one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(view->showsFullResolution(), 10000);
        QCoreApplication::processEvents();
        QVERIFY(view->showsFullResolution());
        QCOMPARE(view->fileName(), rig.picture("b.jpg"));
        const QImage drawn = view->grab().toImage();
        QVERIFY(near(drawn.pixel(drawn.width() / 2, drawn.height() / 2), qRgb(255, 0, 0)));
        QVERIFY(contrastAtTheMiddle(view) < 40);
    }

    void dragPansAndTheWheelZoomsAboutThePoint()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(3200, 1600, 1), "jpg"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        const QPoint middle(view->width() / 2, view->height() / 2);
        // One wheel step in at the middle: 1.25 times the fitted scale, still
        // centred.
        const qreal fit = qreal(view->width()) / 3200;
        // An angle of 120 is one notch of an ordinary mouse wheel.
        QWheelEvent wheel(QPointF(middle), view->mapToGlobal(QPointF(middle)), {}, QPoint(0, 120),
            Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QVERIFY(!view->isFitted());
        QCOMPARE(view->zoomScale(), fit * 1.25);
        QCOMPARE(view->centre(), QPointF(0.5, 0.5));
        // Dragging 100 pixels to the left shows more of the right side.
        press(Qt::Key_Z);
        // From a scale set by the wheel, Z first goes back to fitted; the second Z below then goes
        // to 100%.
        QVERIFY(view->isFitted());
        QTest::mouseMove(view, middle);
        press(Qt::Key_Z);
        QCOMPARE(view->centre(), QPointF(0.5, 0.5));
        QTest::mousePress(view, Qt::LeftButton, {}, middle);
        QTest::mouseMove(view, middle - QPoint(100, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, middle - QPoint(100, 0));
        // At 100% the drag covers 100 picture pixels for each unit of the pixel ratio. On a plain
        // screen that is 100 / 3200 = 0.03125, which puts the centre at 0.53125.
        QCOMPARE(view->centre(), QPointF(0.5 + 100.0 * view->devicePixelRatioF() / 3200, 0.5));
    }

    void damagedPictureInASeries_data()
    {
        QTest::addColumn<bool>("takenOver");
        QTest::newRow("read ahead and refused") << false;
        QTest::newRow("cut short, its decoding taken over") << true;
    }
    void damagedPictureInASeries()
    {
        QFETCH(bool, takenOver);
        HeldDecodes decodes;
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("a.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
        const QString bad = rig.picture("b.jpg");
        if (takenOver) {
            QVERIFY(writeImage(bad, makeTestImage(600, 800, 2), "jpg"));
            const QByteArray bytes = readFile(bad);
            QVERIFY(bytes.size() > 20480);
            QVERIFY(writeFile(bad, bytes.left(20480)));
            decodes.hold(bad);
        } else {
            QVERIFY(writeFile(bad, QByteArray("\xff\xd8\xff\xe0") + " not really a picture"));
        }
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        if (takenOver) {
            QVERIFY(decodes.waitUntilHolding(1));
            // The worker goes on once the view follows it.
            QTimer::singleShot(100, view, [&decodes] { decodes.release(); });
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(view->readAheadCache()->isIdle(), 20000);
        }
        press(Qt::Key_Right);
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QCOMPARE(view->message(), QStringLiteral("Reading jpg file failed"));
        QVERIFY(!view->shownFromReadAhead());
        if (takenOver)
            QCOMPARE(decodes.shownDecodes(bad), 0);
        // Told in the view, not by a box over it.
        QVERIFY(rig.messages.informations.isEmpty());
        press(Qt::Key_Z);
        QVERIFY(view->isFitted());
        press(Qt::Key_Right);
        QVERIFY(viewShows(rig, QStringLiteral("c.jpg")));
        QVERIFY(view->message().isEmpty());
        press(Qt::Key_Left);
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QCOMPARE(view->message(), QStringLiteral("Reading jpg file failed"));
        press(Qt::Key_Left);
        QVERIFY(viewShows(rig, QStringLiteral("a.jpg")));
        QVERIFY(view->message().isEmpty());
    }

    void duplicateDialogComesUpOverTheView()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg"), true));
        // A file of the same name in target 1 is what brings up the duplicate dialog.
        QVERIFY(writeFile(rig.tmp.filePath("Keep/b.jpg"), "already there"));
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        QWindow *owner = nullptr;
        ModalScript script;
        script.on("OverForm", [&](QDialog *dialog) {
            // Read while the dialog is open, as its window may not exist afterwards.
            owner = dialog->windowHandle()->transientParent();
            dialog->reject();
        });
        press(Qt::Key_1);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        // The view covers the whole screen, so a dialog tied to the main window instead could end
        // up hidden behind it.
        QCOMPARE(owner, view->windowHandle());
        QTRY_VERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QCOMPARE(rig.filesIn(rig.tmp.filePath("Keep")), QStringList { "b.jpg" });
        // Back with the main window afterwards.
        press(Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), rig.list());
    }

    void messageBoxesComeUpOverTheView()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg")));
        // The real message service takes the place of the rig's recorder here, because the test
        // needs an actual box on the screen.
        QtMessageService boxes(rig.form());
        QVERIFY(openByEnter(rig));
        TLargeView *view = largeView(rig);
        QWindow *owner = nullptr;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            // showError() does not return until the box is closed, so the timer has to answer it
            // from inside. A tick that finds no message box does nothing.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                owner = box->windowHandle()->transientParent();
                box->reject();
            }
        });
        closer.start(10);
        boxes.showError(QStringLiteral("Something failed"));
        QCOMPARE(owner, view->windowHandle());
        // The view has the keys again.
        QTRY_COMPARE(QApplication::focusWidget(), view);
        press(Qt::Key_Escape);
        // Cleared, so that the second check cannot be met by a value from the first box.
        owner = nullptr;
        boxes.showError(QStringLiteral("Something failed"));
        QCOMPARE(owner, rig.form()->windowHandle());
    }

    void ctrlZTakesBackTheLastDecision()
    {
        MainFormRig rig;
        QVERIFY(startWith(rig, QStringLiteral("b.jpg"), true));
        QAction *undo = rig.form()->findChild<QAction *>(QStringLiteral("Undo1"));
        QVERIFY(undo);
        // Counts how often the main window's own undo action fires, which would show one key press
        // being taken twice.
        QSignalSpy triggered(undo, &QAction::triggered);
        QVERIFY(openByEnter(rig));
        // Target 1 copies: the view stays on the picture.
        press(Qt::Key_1);
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QCOMPARE(rig.filesIn(rig.tmp.filePath("Keep")), QStringList { QStringLiteral("b.jpg") });
        press(Qt::Key_Z, Qt::ControlModifier);
        // Taken once, by the view: the window's own shortcut does not fire as well.
        QCOMPARE(triggered.count(), 1);
        // Undoing the copy removes it from the target, while the picture in the folder stays
        // shown.
        QVERIFY(rig.filesIn(rig.tmp.filePath("Keep")).isEmpty());
        QVERIFY(viewShows(rig, QStringLiteral("b.jpg")));
        QVERIFY(rig.messages.errors.isEmpty());
        // Nothing left to take back: a second Ctrl+Z changes nothing.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(rig.filesIn(rig.pics).size(), 4);
    }
};

VORNET_TEST(LargeViewTest)
#include "tst_largeview.moc"
