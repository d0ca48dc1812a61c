// SPDX-License-Identifier: MIT
#pragma once

#include "state/Counters.h"
#include "state/SettingsStore.h"

#include <QMainWindow>

#include <memory>

class QAction;

namespace vornet::platform {
class MessageService;
}

namespace vornet {

// The main window. It owns the program state (settings, counters) for the
// life of the process and hands it to the rest by reference.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    TMainForm(const QString &settingsFilePath, platform::MessageService &messages, QWidget *parent = nullptr);
    ~TMainForm() override;

    state::Counters &counters() { return mCounters; }
    const state::Settings &settings() const { return mSettings; }
    // The folder the program is browsing (the directory list's directory).
    QString currentDirectory() const { return mCurrentDirectory; }
    bool firstActivationDone() const { return mActivated; }

public Q_SLOTS:
    void Exit1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormClose();
    void createMenu();

    platform::MessageService &mMessages;
    state::SettingsStore mStore;
    state::Settings mSettings;
    state::Counters mCounters;
    QString mCurrentDirectory;
    bool mActivated = false;
    bool mSaved = false;

    QAction *mDeleteOnConvert1 = nullptr;
    QAction *mShowStatistics1 = nullptr;
    QAction *mExtendedFileFormats1 = nullptr;
    QAction *mUseTargets1 = nullptr;
};

} // namespace vornet
