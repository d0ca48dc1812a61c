// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/TestRegistry.h"
#include "controls/DriveComboBox.h"
#include "mainwindow/MainFormFixture.h"

#include <QAbstractItemView>
#include <QPushButton>

using namespace vornet;
using namespace vornet::test;

namespace {

// Every control of the window, with the font it draws in, as
// "Class objectName: family size".
QStringList fontsOf(const QWidget *window, const QStringList &ownFonts)
{
    QStringList wrong;
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (const QWidget *control : controls) {
        if (ownFonts.contains(control->objectName()))
            continue;
        const QFont font = control->font();
        if (font.family() != QLatin1String("MS Sans Serif") || font.pixelSize() != 11) {
            wrong << QStringLiteral("%1 %2: %3 %4 px")
                         .arg(QLatin1String(control->metaObject()->className()), control->objectName(),
                             font.family(), QString::number(font.pixelSize()));
        }
    }
    return wrong;
}

} // namespace

class DialogFontsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each window opened as the user opens it, its controls walked while it
    // is up: every one uses the forms' font, MS Sans Serif at 11 pixels,
    // apart from those drawn in a font of their own (the About box's banner
    // and date line are Arial).
    void everyControlUsesTheFormFont_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("ownFonts");
        QTest::newRow("RelocSetup") << "RelocSetup" << QStringList {};
        QTest::newRow("Browser") << "Browser" << QStringList {};
        QTest::newRow("AboutBox") << "AboutBox" << QStringList { "LabelEffect1", "Label2" };
    }
    void everyControlUsesTheFormFont()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, ownFonts);
        MainFormRig rig;
        rig.start();
        QStringList wrong;
        bool walked = false;
        auto walk = [&](QDialog *d) {
            QVERIFY(d->isVisible());
            QCOMPARE(d->font().family(), QStringLiteral("MS Sans Serif"));
            QCOMPARE(d->font().pixelSize(), 11);
            wrong = fontsOf(d, ownFonts);
            walked = true;
        };
        ModalScript script;
        if (window == QLatin1String("AboutBox")) {
            script.on("AboutBox", [&](QDialog *d) {
                walk(d);
                d->close();
            });
            rig.action("About1")->trigger();
        } else {
            script.on("RelocSetup", [&](QDialog *d) {
                if (window == QLatin1String("RelocSetup"))
                    walk(d);
                else
                    QTest::mouseClick(child<QPushButton>(d, "Browse1"), Qt::LeftButton);
                d->close();
            });
            if (window == QLatin1String("Browser")) {
                script.on("Browser", [&](QDialog *d) {
                    // With the volume list open, so that its popup is walked too.
                    auto *drives = child<controls::DriveComboBox>(d, "DriveComboBox1");
                    drives->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(drives, Qt::Key_F4);
                    QTRY_VERIFY(drives->view()->isVisible());
                    walk(d);
                    QTest::keyClick(drives->view(), Qt::Key_Escape);
                    QTRY_VERIFY(!drives->view()->isVisible());
                    d->close();
                });
            }
            rig.action("ConfigureTargets1")->trigger();
        }
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(walked);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

VORNET_TEST(DialogFontsTest)
#include "tst_dialogfonts.moc"
