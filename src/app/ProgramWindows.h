// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::actions {
class HelpService;
class MessageService;
} // namespace vornet::actions

namespace vornet {

class TAboutBox;
class TBrowser;
class TMainForm;
class TOverForm;
class TRelocSetup;

// The program's five windows, created in their fixed order: the main window,
// then the statistics box, the target configuration dialog, the directory
// browser and the duplicate-name dialog. The dialogs are children of the main
// window and live as long as it does; only the main window is shown.
struct ProgramWindows
{
    ProgramWindows(
        const QString &settingsFilePath, actions::MessageService &messages, actions::HelpService &help);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    TMainForm *mainForm;
    TAboutBox *aboutBox;
    TRelocSetup *relocSetup;
    TBrowser *browser;
    TOverForm *overForm;
};

} // namespace vornet
