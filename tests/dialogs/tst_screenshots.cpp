// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"
#include "dialogs/TAboutBox.h"
#include "dialogs/TBrowser.h"
#include "dialogs/TOverForm.h"
#include "dialogs/TRelocSetup.h"
#include "mainwindow/MainFormFixture.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/StringGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

using namespace vornet;
using namespace vornet::test;

namespace {

// A picture worth looking at: a sky, a sun and hills.
QImage landscape(int width, int height, QColor sky, QColor hills)
{
    // The gradient below covers the whole image, so only the size and format that makeSmoothImage
    // gives are left of it.
    QImage image = makeSmoothImage(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height);
    // The sky runs from dark at the top to bright at the horizon: darker(140) divides the
    // brightness by 1.4 and lighter(150) multiplies it by 1.5, held at the maximum.
    gradient.setColorAt(0, sky.darker(140));
    gradient.setColorAt(1, sky.lighter(150));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 230, 120));
    painter.setPen(Qt::NoPen);
    // Both radii come from the height, so the sun stays round at any aspect ratio. At 800 x 600
    // its centre is (576, 168) and its radius 60.
    painter.drawEllipse(QPointF(width * 0.72, height * 0.28), height * 0.1, height * 0.1);
    painter.setBrush(hills);
    // The first and last points are the bottom corners, so the shape closes along the lower edge.
    // At 800 x 600 the ridge runs through (0, 360), (240, 270), (480, 390) and (800, 300).
    painter.drawPolygon(
        QPolygonF({ QPointF(0, height), QPointF(0, height * 0.6), QPointF(width * 0.3, height * 0.45),
            QPointF(width * 0.6, height * 0.65), QPointF(width, height * 0.5), QPointF(width, height) }));
    return image;
}

} // namespace

// Pictures of the four dialogs as the user sees them, for the documentation.
// Runs only when VORNET_SCREENSHOT_DIR names the folder to write them to
// (scripts/dialog-screenshots.sh runs it under Xvfb).
class DialogScreenshots : public QObject
{
    Q_OBJECT

    QString mOut;

    // A failed check returns from this function alone: the test is marked as failed, but the
    // calling step goes on and still closes its dialog.
    void shoot(QWidget *window, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Let the window system draw what the last step changed.
        QTest::qWait(300);
        // Reads the window's pixels from the screen instead of painting the widget again, which is
        // why the window must be exposed and drawn first.
        const QPixmap shot = window->screen()->grabWindow(window->winId());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(mOut + QLatin1Char('/') + name, "PNG"));
    }

private Q_SLOTS:
    void allDialogs()
    {
        // A skip in initTestCase would leave the classes run after this one
        // in the same program without tests.
        mOut = qEnvironmentVariable("VORNET_SCREENSHOT_DIR");
        // An unset variable and an empty one both give an empty string, so both skip, before any
        // folder or window is made.
        if (mOut.isEmpty())
            QSKIP("VORNET_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(mOut));
        platform::installFontSubstitutions();

        MainFormRig rig;
        const QString holiday = rig.tmp.filePath(QStringLiteral("Sorted/Holiday"));
        const QString family = rig.tmp.filePath(QStringLiteral("Sorted/Family"));
        QVERIFY(QDir().mkpath(holiday) && QDir().mkpath(family));
        // Print exists on disk but is left out of the settings; the setup step below types it in
        // as the third target.
        QVERIFY(QDir().mkpath(rig.tmp.filePath(QStringLiteral("Sorted/Print"))));
        QVERIFY(writeFile(rig.settingsPath,
            sessionSettings(rig.pics, { { "Holiday", holiday }, { "Family", family } },
                "[Statistics]\nTotal Files Deleted=37\nTotal Space Deleted=41.25\n"
                "Total Files Transfered=112\nTotal Space Transfered=198.5\n")));
        // The two beach.jpg files share a name but differ in size and colours. Filing the first
        // into Holiday therefore meets a duplicate, and the dialog has two distinct pictures to
        // show.
        QVERIFY(writeImage(rig.picture("beach.jpg"),
            landscape(800, 600, QColor(40, 120, 220), QColor(230, 200, 120)), "jpg"));
        QVERIFY(writeImage(holiday + QStringLiteral("/beach.jpg"),
            landscape(640, 480, QColor(230, 120, 60), QColor(60, 110, 50)), "jpg"));
        // The folder browser opens where the program was started, so starting inside Sorted
        // decides what its picture shows. The process moves to the root only after the start.
        QVERIFY(QDir::setCurrent(rig.tmp.filePath(QStringLiteral("Sorted"))));
        rig.start();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        TMainForm *form = rig.form();

        ModalScript setup;
        // The handlers are set before the dialog is opened, because the call that opens it does
        // not come back until the dialogs are closed.
        setup
            .on("RelocSetup",
                [&](QDialog *d) {
                    auto *s = static_cast<TRelocSetup *>(d);
                    s->Category[2]->setText(QStringLiteral("Print"));
                    s->CatDir[2]->setText(rig.tmp.filePath(QStringLiteral("Sorted/Print")));
                    s->Category[0]->setFocus();
                    shoot(s, QStringLiteral("dialogs-relocation-setup.png"));
                    // Row 3 is the one still without a target. The browser opens from inside this
                    // click, so its own handler has shot and closed it before the setup dialog is
                    // closed.
                    QTest::mouseClick(s->Browse[3], Qt::LeftButton);
                    s->close();
                })
            .on("Browser", [&](QDialog *d) {
                shoot(d, QStringLiteral("dialogs-browser.png"));
                d->close();
            });
        form->ConfigureTargets1Click();
        QVERIFY2(setup.finished(), qPrintable(setup.failure()));

        QVERIFY(rig.select("beach.jpg"));
        ModalScript duplicate;
        duplicate.on("OverForm", [&](QDialog *d) {
            auto *f = static_cast<TOverForm *>(d);
            shoot(f, QStringLiteral("dialogs-duplicate-short.png"));
            // The first shot must come before this click, which brings up the field for a new name
            // and makes the dialog taller.
            QTest::mouseClick(f->Button2, Qt::LeftButton);
            f->Edit2->setFocus();
            QTest::keyClicks(f->Edit2, QStringLiteral("beach.jpg"));
            shoot(f, QStringLiteral("dialogs-duplicate-in-use.png"));
            // Selecting the old text makes the typing replace it; otherwise the field would read
            // beach.jpgbeach-2.jpg. The first name is taken in Holiday, the second is free, hence
            // the two different pictures.
            f->Edit2->selectAll();
            QTest::keyClicks(f->Edit2, QStringLiteral("beach-2.jpg"));
            shoot(f, QStringLiteral("dialogs-duplicate-tall.png"));
            f->close();
        });
        platform::StringGrid *grid = form->StringGrid1;
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // grid itself. Cell (0, 0) is the first target, Holiday.
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QVERIFY2(duplicate.finished(), qPrintable(duplicate.failure()));

        ModalScript about;
        about.on("AboutBox", [&](QDialog *d) {
            shoot(d, QStringLiteral("dialogs-about-box.png"));
            // Refills the box while it is open, now with 10485760 bytes of free space, so that the
            // second shot shows the low space state.
            static_cast<TAboutBox *>(d)->fill(
                form->counters(), QStringLiteral("/media/usb"), 10 * 1024 * 1024);
            shoot(d, QStringLiteral("dialogs-about-box-low-space.png"));
            d->close();
        });
        form->About1->trigger();
        QVERIFY2(about.finished(), qPrintable(about.failure()));
    }
};

VORNET_TEST(DialogScreenshots)
#include "tst_screenshots.moc"
