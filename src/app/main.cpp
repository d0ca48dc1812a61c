// SPDX-License-Identifier: MIT
#include "mainwindow/TMainForm.h"
#include "platform/Application.h"
#include "platform/widgets/QtMessageService.h"
#include "state/SettingsStore.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Not setApplicationDisplayName: on X11 it appends itself to every caption.
    QApplication::setApplicationName(vornet::platform::applicationTitle());

    vornet::platform::QtMessageService messages;
    vornet::TMainForm mainForm(vornet::state::SettingsStore::defaultFilePath(), messages);
    messages.setParent(&mainForm);
    mainForm.show();
    return app.exec();
}
