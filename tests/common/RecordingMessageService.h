// SPDX-License-Identifier: MIT
#pragma once

#include "actions/MessageService.h"

#include <QStringList>

namespace vornet::test {

// Records every message box instead of showing it.
class RecordingMessageService : public actions::MessageService
{
public:
    void showError(const QString &message) override { errors << message; }
    void showWarning(const QString &text, WarningButtons buttons) override
    {
        // The two lists grow in step: warnings[i] was asked with warningButtons[i].
        warnings << text;
        warningButtons << buttons;
    }
    void showInformation(const QString &text) override { informations << text; }

    // Empties all four lists, so that a test can check only what comes after. Both warning lists
    // must be emptied together, or their indexes would no longer match.
    void clear()
    {
        errors.clear();
        warnings.clear();
        warningButtons.clear();
        informations.clear();
    }

    QStringList errors;
    QStringList warnings;
    QList<WarningButtons> warningButtons;
    QStringList informations;
};

} // namespace vornet::test
