// SPDX-License-Identifier: MIT
#pragma once

#include "actions/MessageService.h"

class QWidget;

namespace vornet {

// Message boxes as QMessageBox, modal over the given parent (over the
// main window's large view while that is open).
class QtMessageService : public actions::MessageService
{
public:
    explicit QtMessageService(QWidget *parent = nullptr);
    void setParent(QWidget *parent) { mParent = parent; }

    void showError(const QString &message) override;
    void showWarning(const QString &text, WarningButtons buttons) override;
    void showInformation(const QString &text) override;

private:
    QWidget *mParent;
};

} // namespace vornet
