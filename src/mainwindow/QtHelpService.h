// SPDX-License-Identifier: MIT
#pragma once

#include "actions/HelpService.h"

#include <QPointer>

class QWidget;

namespace vornet {

class HelpWindow;

// Shows the built-in help in one HelpWindow, made at the first request and
// reused after that. The help file named by the caller is not read: the text
// is compiled into the program, so a missing file changes nothing.
class QtHelpService : public actions::HelpService
{
public:
    // The window is a child window of parent, so it stays above it and goes
    // with it; without a parent the service owns it alone.
    explicit QtHelpService(QWidget *parent = nullptr);
    ~QtHelpService() override;
    QtHelpService(const QtHelpService &) = delete;
    QtHelpService &operator=(const QtHelpService &) = delete;

    void showHelp(const QString &helpFilePath, int context) override;

    // The help window, or nullptr before the first request.
    HelpWindow *window() const { return mWindow; }

private:
    QPointer<QWidget> mParent;
    QPointer<HelpWindow> mWindow;
};

} // namespace vornet
