// SPDX-License-Identifier: MIT
#pragma once

#include "app/ProgramWindows.h"
#include "common/Fixtures.h"
#include "common/HeldDecodes.h"
#include "common/NamedChild.h"
#include "common/RecordingHelpService.h"
#include "common/RecordingMessageService.h"
#include "controls/FileListBox.h"
#include "controls/ImageView.h"
#include "controls/StringGrid.h"
#include "mainwindow/TLargeView.h"
#include "mainwindow/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vornet::test {

// The menu of the menu bar that holds the item; null when none does.
inline QMenu *menuOf(const QAction *item)
{
    const QList<QObject *> owners = item->associatedObjects();
    for (QObject *owner : owners) {
        if (auto *menu = qobject_cast<QMenu *>(owner))
            return menu;
    }
    return nullptr;
}

// The real program windows on a settings file in a temporary folder, with a
// folder of pictures to browse.
class MainFormRig
{
public:
    explicit MainFormRig(const QByteArray &settings = {}, bool withSettings = true)
    {
        pics = tmp.filePath(QStringLiteral("pics"));
        QDir().mkpath(pics);
        settingsPath = tmp.filePath(QStringLiteral("config/VORN32.INI"));
        QDir().mkpath(tmp.filePath(QStringLiteral("config")));
        if (withSettings)
            writeFile(settingsPath,
                settings.isNull() ? "[Other]\nCurrent Directory=" + pics.toUtf8() + "\n" : settings);
    }

    // Settings with Use Targets on, the picture folder open, and target 1
    // named `name` at a new folder `folder` of the temporary folder (filing
    // moves with moveFiles). The target's path; empty when it could not be
    // made.
    QString withOneTarget(const QString &folder, const QByteArray &name, bool moveFiles = false)
    {
        const QString target = tmp.filePath(folder);
        if (!QDir().mkpath(target))
            return {};
        const QByteArray move = moveFiles ? "Move Files=1\n" : "";
        if (!writeFile(settingsPath,
                "[Options]\nUse Targets=1\n[Other]\nCurrent Directory=" + pics.toUtf8() + "\n[Targets]\n"
                    + move + "Target 1 Name=" + name + "\nTarget 1 Directory=" + target.toUtf8() + "\n"))
            return {};
        return target;
    }

    // Settings with the picture folder open and four targets, "Keep",
    // "Family", "Print" and "Archive", at new folders of those names in the
    // temporary folder; filing copies. False when they could not be made.
    bool withFourTargets(bool useTargets = true)
    {
        QByteArray ini = "[Options]\nUse Targets=" + QByteArray(useTargets ? "1" : "0")
            + "\n[Other]\nCurrent Directory=" + pics.toUtf8() + "\n[Targets]\n";
        const char *names[] = { "Keep", "Family", "Print", "Archive" };
        for (int slot = 1; slot <= 4; ++slot) {
            const QString folder = tmp.filePath(QLatin1String(names[slot - 1]));
            if (!QDir().mkpath(folder))
                return false;
            const QByteArray n = QByteArray::number(slot);
            ini += "Target " + n + " Name=" + names[slot - 1] + "\nTarget " + n
                + " Directory=" + folder.toUtf8() + "\n";
        }
        return writeFile(settingsPath, ini);
    }

    // Creates the windows and shows the main one (which opens the saved folder).
    void start(bool show = true)
    {
        windows = std::make_unique<ProgramWindows>(settingsPath, messages, help);
        if (show) {
            form()->show();
            QVERIFY(QTest::qWaitForWindowExposed(form()));
        }
    }
    void stop() { windows.reset(); }

    TMainForm *form() const { return windows->mainForm; }
    // The main window's control or menu command of that objectName.
    template <class T> T *control(const char *name) const { return child<T>(form(), name); }
    QLabel *label(const char *name) const { return control<QLabel>(name); }
    QAction *action(const char *name) const { return control<QAction>(name); }
    controls::FileListBox *list() const { return control<controls::FileListBox>("FileListBox1"); }
    controls::StringGrid *grid() const { return control<controls::StringGrid>("StringGrid1"); }
    controls::ImageView *preview() const { return control<controls::ImageView>("PMultiImage1"); }
    QString picture(const QString &name) const { return pics + QLatin1Char('/') + name; }

    // A window system gives the keys to the active window, which is the main
    // window again once a menu has closed; the offscreen platform can go on
    // naming the closed menu as the active window. This does the window
    // system's part. False when the main window could not be made active.
    bool mainWindowActive() const
    {
        if (QApplication::activeWindow() != form())
            QApplication::setActiveWindow(form());
        return QApplication::activeWindow() == form();
    }

    // Where a key the window system gives the main window goes: the widget
    // with the focus, or the window itself when none has it.
    QWidget *keyReceiver() const
    {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused : form();
    }

    // Chooses a menu command as a user does with the mouse: a click on its
    // menu's title in the menu bar opens the menu, a click on the item
    // chooses it. A dialog the command opens runs inside that click. False
    // when the menu did not open, or did not close.
    bool chooseByMouse(const char *item) const
    {
        QAction *command = action(item);
        QMenu *menu = menuOf(command);
        if (!menu)
            return false;
        QMenuBar *bar = form()->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
        return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000);
    }

    // The same with the keyboard: Alt and the menu's underlined letter, sent
    // where keys go, open the menu; Down, sent to the open menu, moves to the
    // item and Enter chooses it.
    bool chooseByKeys(const char *item) const
    {
        QAction *command = action(item);
        QMenu *menu = menuOf(command);
        if (!menu)
            return false;
        const QString title = menu->title();
        const qsizetype mnemonic = title.indexOf(QLatin1Char('&')) + 1;
        if (mnemonic <= 0 || mnemonic >= title.size())
            return false;
        QTest::keyClick(keyReceiver(), Qt::Key(title.at(mnemonic).toUpper().unicode()), Qt::AltModifier);
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)
            || QApplication::activePopupWidget() != menu)
            return false;
        for (qsizetype step = 0; menu->activeAction() != command && step < menu->actions().size(); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() != command)
            return false;
        QTest::keyClick(menu, Qt::Key_Return);
        return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000);
    }

    // Until the window shows the picture asked for last: its decoding (in
    // the preview or the large view) is over, and the input waiting when a
    // read-ahead picture showed has been dropped. False when msecs ran out.
    bool waitUntilShown(int msecs = 20000) const
    {
        return QTest::qWaitFor(
            [this] {
                return !form()->isBusy() && !preview()->isLoading() && !form()->largeView()->isDecoding()
                    && !form()->dropsWaitingInput();
            },
            msecs);
    }

    // Selects the picture as a user does, by a click on its row in the file
    // list (scrolled into view first), and waits until it shows (unless
    // told not to); the list then has the focus. False when it is not
    // listed, the click did not select it, or it did not show.
    bool select(const QString &name, bool wait = true)
    {
        // A user clicks once the picture shown before is there.
        if (wait && !waitUntilShown())
            return false;
        controls::FileListBox *files = list();
        const int index = int(files->names().indexOf(name));
        if (index < 0 || !files->isVisible())
            return false;
        const QModelIndex row = files->model()->index(index, 0);
        files->scrollTo(row);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(row).center());
        return selectedName() == name && (!wait || waitUntilShown());
    }
    QString selectedName() const
    {
        const int index = list()->selectedIndex();
        return index < 0 ? QString() : list()->names().at(index);
    }
    // No deletion and no filing counted in the run or the totals, and the
    // counter labels as they were at start.
    bool nothingCounted() const
    {
        const state::LifetimeTotals totals = form()->counters().totals();
        return totals.TotalFilesDeleted == 0 && totals.TotalFilesTransferred == 0
            && form()->counters().run().SpaceSavedK == 0
            && label("Label4")->text() == QLatin1String("Space Saved:")
            && label("Label6")->text() == QLatin1String("K Transfered:")
            && label("Label7")->text() == QLatin1String("# Transfered:");
    }
    QStringList filesIn(const QString &dir) const
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A click on a cell of the target grid, which files the selected picture
    // into that target; then the wait for the picture it shows next, unless
    // told not to.
    void clickTarget(int column, int row = 0, bool wait = true) const
    {
        if (wait)
            waitUntilShown();
        controls::StringGrid *targets = grid();
        const QRect cell = targets->visualRect(targets->model()->index(row, column));
        QTest::mouseClick(targets->viewport(), Qt::LeftButton, {}, cell.center());
        if (wait)
            waitUntilShown();
    }

    QTemporaryDir tmp;
    // The program's home trash and its journal, in the scratch folder: the
    // tests never reach the trash or the journal of the user running them.
    QString dataHome = tmp.filePath(QStringLiteral("data"));
    QString journalPath = tmp.filePath(QStringLiteral("state/vornet/journal.jsonl"));
    ScopedEnvironment dataHomeVariable { "XDG_DATA_HOME", dataHome.toUtf8() };
    ScopedEnvironment stateHomeVariable { "XDG_STATE_HOME", tmp.filePath(QStringLiteral("state")).toUtf8() };
    QString pics;
    QString settingsPath;
    RecordingMessageService messages;
    RecordingHelpService help;
    std::unique_ptr<ProgramWindows> windows;
};

// A click on the row of that name in the file list, as a user picks a
// picture, until it shows.
inline bool clickRow(MainFormRig &rig, const QString &name)
{
    controls::FileListBox *list = rig.list();
    const int row = int(list->names().indexOf(name));
    if (row < 0 || !rig.waitUntilShown())
        return false;
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    return rig.selectedName() == name && rig.waitUntilShown() && QApplication::focusWidget() == list;
}

// Picks the picture by a click on its row while its decoding is held
// (HeldDecodes::holdShown()): the window is busy until decodes.release().
// It must not have been read ahead. False when the window did not go busy.
inline bool pickWhileHeld(MainFormRig &rig, HeldDecodes &decodes, const QString &name)
{
    decodes.holdShown(rig.picture(name));
    return rig.select(name, false) && decodes.waitUntilHolding(1) && rig.form()->isBusy();
}

// A window on a folder of a.jpg, b.jpg and c.jpg, with b.jpg picked.
inline bool startOnB(MainFormRig &rig)
{
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
        if (!writeImage(rig.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg"))
            return false;
    }
    rig.start();
    return QTest::qWaitForWindowActive(rig.form()) && clickRow(rig, QStringLiteral("b.jpg"));
}

// The ways a user deletes the picture shown; then the wait for the picture
// it shows next.
inline void pressDelete(MainFormRig &rig, const QString &how)
{
    rig.waitUntilShown();
    if (how != QLatin1String("button") && !rig.mainWindowActive())
        return;
    if (how == QLatin1String("Del"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(rig.control<QPushButton>("Delete"), Qt::LeftButton);
    rig.waitUntilShown();
}

inline void addDeleteRows()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Del") << "Del";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Delete button") << "button";
}

// Records, in order, how the watched widgets change: "Delete-" when one is
// disabled, "Delete+" when enabled, "Gauge1 shown" when it appears.
class WidgetChanges : public QObject
{
public:
    void watch(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *w : widgets)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            seen << watched->objectName() + (static_cast<QWidget *>(watched)->isEnabled() ? "+" : "-");
        else if (event->type() == QEvent::Show)
            seen << watched->objectName() + QStringLiteral(" shown");
        return false;
    }
    QStringList seen;
};

} // namespace vornet::test
