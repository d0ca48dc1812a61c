// SPDX-License-Identifier: MIT
#include "ProgramWindows.h"

#include "dialogs/TAboutBox.h"
#include "dialogs/TBrowser.h"
#include "dialogs/TOverForm.h"
#include "dialogs/TRelocSetup.h"
#include "mainwindow/TMainForm.h"

namespace vornet {

// Creates the main window first because the four dialogs take it as parent and two also take its
// file services, then links the dialogs once all exist; mainForm must therefore stay the first
// member declared.
ProgramWindows::ProgramWindows(
    const QString &settingsFilePath, actions::MessageService &messages, actions::HelpService &help)
    : mainForm(new TMainForm(settingsFilePath, messages, help))
    , aboutBox(new TAboutBox(mainForm))
    , relocSetup(new TRelocSetup(mainForm->fileServices(), mainForm))
    , browser(new TBrowser(mainForm))
    , overForm(new TOverForm(mainForm->fileServices(), mainForm))
{
    relocSetup->setBrowser(browser);
    relocSetup->setMessageService(&messages);
    browser->setMessageService(&messages);
    mainForm->setDialogs(aboutBox, relocSetup, browser, overForm);
}

ProgramWindows::~ProgramWindows()
{
    // The dialogs are its children and go with it.
    delete mainForm;
}

} // namespace vornet
