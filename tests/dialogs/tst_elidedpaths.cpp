// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "controls/DriveComboBox.h"
#include "mainwindow/MainFormFixture.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <memory>
#include <vector>

using namespace vornet;
using namespace vornet::test;

namespace {

const QChar Ellipsis(0x2026);

// A folder name far wider than any line of the windows: 200 characters.
QString longName()
{
    return QStringLiteral("a folder with a very long name ").repeated(7).left(200);
}

// shown is full with its middle replaced by one "…": something of its start
// and something of its end are left.
bool elidedInTheMiddle(const QString &shown, const QString &full)
{
    const qsizetype cut = shown.indexOf(Ellipsis);
    if (cut <= 0 || cut == shown.size() - 1 || shown.count(Ellipsis) != 1 || shown.size() >= full.size())
        return false;
    return full.startsWith(shown.left(cut)) && full.endsWith(shown.mid(cut + 1));
}

} // namespace

class ElidedPathTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // More volumes than the list shows at once, with long mount points: the
    // list, opened with the keyboard, gets a scroll bar and still stays on
    // the screen.
    void manyVolumesKeepTheListOnTheScreen()
    {
        MainFormRig rig;
        std::vector<std::unique_ptr<TmpfsMount>> volumes;
        for (int i = 0; i < 12; ++i) {
            const QString media = rig.tmp.filePath(longName() + QString::number(i));
            QVERIFY(QDir().mkpath(media));
            volumes.push_back(std::make_unique<TmpfsMount>(media, 1024 * 1024, QStringLiteral("CARD %1").arg(i)));
            if (!volumes.back()->isValid())
                VORNET_MISSING_FIXTURE(volumes.back()->error());
        }
        QVERIFY(writeFile(
            rig.settingsPath, "[Other]\nCurrent Directory=" + volumes.front()->path().toUtf8() + "\n"));
        rig.start();

        auto *drives = rig.control<controls::DriveComboBox>("DriveComboBox1");
        QVERIFY(drives->count() > drives->maxVisibleItems());
        drives->setFocus(Qt::TabFocusReason);
        QTest::keyClick(drives, Qt::Key_F4);
        QAbstractItemView *list = drives->view();
        QTRY_VERIFY(list->isVisible());
        QVERIFY2(drives->screen()->geometry().contains(list->window()->geometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(list->window()->x()).arg(list->window()->y())
                    .arg(list->window()->width()).arg(list->window()->height())));
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
    }

    // A volume whose mount point is too long for the lines that show it:
    // the middle of the path gives way to "…", its start and end stay.
    void longMountPointIsElidedInTheMiddle()
    {
        MainFormRig rig;
        const QString media = rig.tmp.filePath(longName());
        QVERIFY(QDir().mkpath(media));
        TmpfsMount volume(media, 4 * 1024 * 1024, QStringLiteral("USB STICK"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        QVERIFY(writeFile(rig.settingsPath, "[Other]\nCurrent Directory=" + volume.path().toUtf8() + "\n"));
        rig.start();

        // The drive selector: the closed selector shows the path's start and
        // end; the whole path is still what it selects and in its tooltip.
        auto *drives = rig.control<controls::DriveComboBox>("DriveComboBox1");
        QCOMPARE(drives->drive(), volume.path());
        QCOMPARE(drives->currentText(), volume.path());
        QCOMPARE(drives->toolTip(), volume.path());
        const QString shown = drives->shownText();
        QVERIFY2(elidedInTheMiddle(shown, volume.path()), qPrintable(shown));
        // The label's room in the 145-pixel selector under the Fusion style:
        // the 120-pixel edit field less the 16-pixel icon, the 4-pixel gap
        // after it and a pixel at each side.
        QVERIFY2(drives->fontMetrics().horizontalAdvance(shown) <= 98, qPrintable(shown));

        // Its list, opened with the keyboard, keeps each entry on the screen
        // and elides one wider than that in the middle too.
        drives->setFocus(Qt::TabFocusReason);
        QTest::keyClick(drives, Qt::Key_F4);
        QAbstractItemView *list = drives->view();
        QTRY_VERIFY(list->isVisible());
        QVERIFY(drives->screen()->geometry().contains(list->window()->geometry()));
        const int row = drives->findText(volume.path());
        QVERIFY(row >= 0);
        const QModelIndex entry = list->model()->index(row, 0);
        QVERIFY(list->visualRect(entry).width() < drives->fontMetrics().horizontalAdvance(volume.path()));
        QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(entry.data(Qt::ToolTipRole).toString(), volume.path());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());

        // Help › About...: the free-space line fits the Totals frame, the
        // figure whole at its end.
        ModalScript script;
        script.on("AboutBox", [&](QDialog *d) {
            auto *line = child<QLabel>(d, "Label1");
            auto *totals = child<QGroupBox>(d, "GroupBox1");
            const QString text = line->text();
            const QString figure = QStringLiteral(": free space: 4 MB");
            QVERIFY2(text.endsWith(figure), qPrintable(text));
            QVERIFY2(elidedInTheMiddle(text.chopped(figure.size()), QStringLiteral("Drive ") + volume.path()),
                qPrintable(text));
            QVERIFY2(text.endsWith(QStringLiteral("/USB STICK") + figure), qPrintable(text));
            QVERIFY(line->isVisible());
            QCOMPARE(line->size(), line->sizeHint());
            QVERIFY(QFontMetrics(line->font()).horizontalAdvance(text) <= line->width());
            // Inside the frame, as far from its right edge as from its left.
            QCOMPARE(line->x(), 8);
            QVERIFY2(line->geometry().right() < totals->width() - 8,
                qPrintable(QStringLiteral("%1 of %2").arg(line->geometry().right()).arg(totals->width())));
            QCOMPARE(line->toolTip(),
                QStringLiteral("Drive ") + volume.path() + QStringLiteral(": free space: 4 MB"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        });
        rig.action("About1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(rig.messages.errors.isEmpty());
    }

    // A mount point that fits is shown whole, without a tooltip of its own
    // in the About box.
    void shortMountPointIsShownWhole()
    {
        MainFormRig rig;
        TmpfsMount volume(rig.tmp.path(), 4 * 1024 * 1024, QStringLiteral("card"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        QVERIFY(writeFile(rig.settingsPath, "[Other]\nCurrent Directory=" + volume.path().toUtf8() + "\n"));
        rig.start();
        ModalScript script;
        script.on("AboutBox", [&](QDialog *d) {
            auto *line = child<QLabel>(d, "Label1");
            QCOMPARE(line->text(),
                QStringLiteral("Drive ") + volume.path() + QStringLiteral(": free space: 4 MB"));
            QCOMPARE(line->toolTip(), QString());
            d->close();
        });
        rig.action("About1")->trigger();
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        // The root, chosen from the selector with the keyboard.
        auto *drives = rig.control<controls::DriveComboBox>("DriveComboBox1");
        drives->setFocus(Qt::TabFocusReason);
        QTest::keyClick(drives, Qt::Key_Home);
        QCOMPARE(drives->drive(), QStringLiteral("/"));
        QCOMPARE(drives->shownText(), QStringLiteral("/"));
        QCOMPARE(drives->toolTip(), QStringLiteral("/"));
    }
};

VORNET_TEST(ElidedPathTest)
#include "tst_elidedpaths.moc"
