// SPDX-License-Identifier: MIT
#pragma once

#include "actions/HelpService.h"

#include <QList>
#include <QPair>

namespace vornet::test {

// Keeps each help request as a pair of path and context, in call order, for a test to compare
// afterwards.
class RecordingHelpService : public actions::HelpService
{
public:
    void showHelp(const QString &helpFilePath, int context) override
    {
        requests << qMakePair(helpFilePath, context);
    }
    QList<QPair<QString, int>> requests;
};

} // namespace vornet::test
