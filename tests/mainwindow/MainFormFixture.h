// SPDX-License-Identifier: MIT
#pragma once

#include "app/ProgramWindows.h"
#include "common/Fixtures.h"
#include "common/RecordingHelpService.h"
#include "common/RecordingMessageService.h"
#include "controls/FileListBox.h"
#include "mainwindow/TMainForm.h"

#include <QDir>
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
    controls::FileListBox *list() const { return form()->FileListBox1; }
    QString picture(const QString &name) const { return pics + QLatin1Char('/') + name; }

    bool select(const QString &name)
    {
        const int index = int(list()->names().indexOf(name));
        if (index < 0)
            return false;
        list()->setSelectedIndex(index);
        form()->FileListBox1Change();
        return true;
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

    QTemporaryDir tmp;
    QString pics;
    QString settingsPath;
    RecordingMessageService messages;
    RecordingHelpService help;
    std::unique_ptr<ProgramWindows> windows;
};

} // namespace vornet::test
