// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::actions {

// The message boxes the program shows. The widget implementation lives in
// mainwindow/; tests record the messages instead of blocking on them.
class MessageService
{
public:
    enum class WarningButtons { Ok, Abort };

    virtual ~MessageService() = default;

    // The standard error box: the message and a full stop, the application
    // title as caption, a stop icon, OK.
    virtual void showError(const QString &message) = 0;
    // A warning message: caption "Warning", a warning icon, the given button.
    virtual void showWarning(const QString &text, WarningButtons buttons) = 0;
    // An information box with OK (a picture that could not be read).
    virtual void showInformation(const QString &text) = 0;
};

} // namespace vornet::actions
