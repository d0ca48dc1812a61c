// SPDX-License-Identifier: MIT
#include "TMainForm.h"

#include "platform/MessageService.h"
#include "state/RealFormat.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenuBar>

namespace vornet {

TMainForm::TMainForm(const QString &settingsFilePath, platform::MessageService &messages, QWidget *parent)
    : QMainWindow(parent)
    , mMessages(messages)
    , mStore(settingsFilePath, state::systemDecimalSeparator())
    , mCounters(state::systemDecimalSeparator())
    , mCurrentDirectory(QDir::homePath())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vornet 1.25e-32"));
    createMenu();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::createMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(exit, &QAction::triggered, this, &TMainForm::Exit1Click);

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    auto addCheck = [&](const QString &caption, const char *name) {
        QAction *action = options->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        return action;
    };
    mDeleteOnConvert1 = addCheck(QStringLiteral("Delete On Convert"), "DeleteOnConvert1");
    mShowStatistics1 = addCheck(QStringLiteral("Show Statistics"), "ShowStatistics1");
    mExtendedFileFormats1 = addCheck(QStringLiteral("Extended File Formats"), "ExtendedFileFormats1");
    mUseTargets1 = addCheck(QStringLiteral("Use Targets"), "UseTargets1");
}

void TMainForm::FormCreate()
{
    state::SettingsStore::LoadResult loaded = mStore.load();
    mSettings = loaded.settings;
    move(mSettings.Left, mSettings.Top);
    mDeleteOnConvert1->setChecked(mSettings.DeleteOnConvert);
    mCounters.setTotals(mSettings.Totals);
    mShowStatistics1->setChecked(mSettings.ShowStatistics);
    mUseTargets1->setChecked(mSettings.UseTargets);
    mExtendedFileFormats1->setChecked(mSettings.ExtendedFileFormats);
    for (const QString &error : loaded.errors)
        mMessages.showError(error);
}

void TMainForm::FormActivate()
{
    if (mActivated)
        return;
    mActivated = true;
    mCurrentDirectory = mStore.savedCurrentDirectory();
}

void TMainForm::FormClose()
{
    if (mSaved)
        return;
    mSaved = true;
    state::Settings out = mSettings;
    // Wayland reports no window position; the loaded one is then kept.
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        out.Top = frameGeometry().top();
        out.Left = frameGeometry().left();
    }
    out.DeleteOnConvert = mDeleteOnConvert1->isChecked();
    out.ShowStatistics = mShowStatistics1->isChecked();
    out.UseTargets = mUseTargets1->isChecked();
    out.ExtendedFileFormats = mExtendedFileFormats1->isChecked();
    out.CurrentDirectory = mCurrentDirectory;
    out.Totals = mCounters.totals();
    const state::SettingsStore::SaveOutcome saved = mStore.save(out);
    if (saved.result == state::SettingsStore::SaveResult::Failed)
        mMessages.showError(saved.message);
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Some window systems never activate a new window: the first show counts too.
    FormActivate();
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

} // namespace vornet
