// SPDX-License-Identifier: MIT
#pragma once

#include "actions/MessageService.h"

#include <QStringList>

namespace vornet::actions {

// The file actions' boxes. While the second file of a RAW+JPEG pair is
// acted on, its warnings are kept back: if it stayed behind, they are shown
// in one box that names it first, so that the user learns which file of the
// pair stayed and why.
class PairMessages : public MessageService
{
public:
    explicit PairMessages(MessageService &messages)
        : mMessages(messages)
    { }

    void keepWarnings() { mKeeping = true; }
    // The warnings kept back, each in its own box as it came, or, when
    // heading is not empty, all in one box under it (with silent for the
    // reason when none was kept).
    void showKept(const QString &heading = {}, const QString &silent = {});

    void showError(const QString &message) override { mMessages.showError(message); }
    void showWarning(const QString &text, WarningButtons buttons) override;
    void showInformation(const QString &text) override { mMessages.showInformation(text); }

private:
    MessageService &mMessages;
    bool mKeeping = false;
    QStringList mKept;
};

} // namespace vornet::actions
