// SPDX-License-Identifier: MIT
#pragma once

#include "app/ProgramWindows.h"
#include "common/Fixtures.h"
#include "common/NamedChild.h"
#include "common/RecordingHelpService.h"
#include "common/RecordingMessageService.h"
#include "controls/FileListBox.h"
#include "controls/ImageView.h"
#include "controls/StringGrid.h"
#include "mainwindow/TMainForm.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vornet::test {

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

    // Selects the picture as a user does, by a click on its row in the file
    // list (scrolled into view first); the list then has the focus. False
    // when it is not listed or the click did not select it.
    bool select(const QString &name)
    {
        controls::FileListBox *files = list();
        const int index = int(files->names().indexOf(name));
        if (index < 0 || !files->isVisible())
            return false;
        const QModelIndex row = files->model()->index(index, 0);
        files->scrollTo(row);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(row).center());
        return selectedName() == name;
    }
    QString selectedName() const
    {
        const int index = list()->selectedIndex();
        return index < 0 ? QString() : list()->names().at(index);
    }
    QStringList filesIn(const QString &dir) const
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A click on a cell of the target grid, which files the selected picture
    // into that target.
    void clickTarget(int column, int row = 0) const
    {
        controls::StringGrid *targets = grid();
        const QRect cell = targets->visualRect(targets->model()->index(row, column));
        QTest::mouseClick(targets->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QTemporaryDir tmp;
    QString pics;
    QString settingsPath;
    RecordingMessageService messages;
    RecordingHelpService help;
    std::unique_ptr<ProgramWindows> windows;
};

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
