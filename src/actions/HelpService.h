// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::actions {

// Opens the program's help. The caller names the help file (the program's
// folder + "/vornet32.hlp") and the context number of the topic to show; the
// widget implementation lives in mainwindow/, tests record the calls.
class HelpService
{
public:
    virtual ~HelpService();
    virtual void showHelp(const QString &helpFilePath, int context) = 0;
};

} // namespace vornet::actions
