// SPDX-License-Identifier: MIT
#pragma once

#include "actions/FileActions.h"
#include "actions/MainWindowView.h"
#include "files/FileServices.h"
#include "files/Trash.h"
#include "mainwindow/MainFormUi.h"
#include "state/Counters.h"
#include "state/Journal.h"
#include "state/SettingsStore.h"
#include "state/TargetTable.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>

class QKeyEvent;

namespace vornet::actions {
class HelpService;
class MessageService;
} // namespace vornet::actions

namespace vornet {

class BusyState;
class FileListFollower;
class ReadAheadControl;
class TAboutBox;
class TBrowser;
class TLargeView;
class TOverForm;
class TRelocSetup;

// The main window. It owns the program state (settings, target table,
// counters) and the file services for the life of the process and hands them
// to the rest by reference. Its controls and menu commands, built by
// MainFormUi, it names as its own and connects to its handlers; the busy
// state is BusyState's, what the preview reads ahead ReadAheadControl's.
class TMainForm : public QMainWindow, public actions::MainWindowView, private MainFormUi
{
    Q_OBJECT
public:
    TMainForm(const QString &settingsFilePath, actions::MessageService &messages, actions::HelpService &help,
        QWidget *parent = nullptr);
    ~TMainForm() override;

    // The dialogs are created after the main window; they live as long as it does.
    void setDialogs(TAboutBox *aboutBox, TRelocSetup *relocSetup, TBrowser *browser, TOverForm *overForm);

    state::Counters &counters() { return mCounters; }
    state::TargetTable &targets() { return mTargets; }
    files::FileServices &fileServices() { return mFiles; }
    files::Trash &trash() { return mTrash; }
    // Busy while a shown picture decodes: the gauge shows.
    bool isBusy() const;
    // The input already waiting when a read-ahead picture showed is being
    // dropped (for a few turns of the event loop).
    bool dropsWaitingInput() const;
    bool usesTargets() const;
    TLargeView *largeView() const { return mLargeView; }
    // The large view of the selected picture; asked for while the picture
    // decodes, it opens at once and shows it once it is decoded.
    void openLargeView();
    // The number key of a target slot, pressed anywhere in the window or in
    // the large view.
    void fileByKey(int slot);
    // A folder or picture named when the program was started, as an
    // absolute path: opened in place of the saved folder when the window
    // first comes up, a picture selected in its folder.
    void openAtStart(const QString &path) { mStartPath = path; }
    // May a key that deletes or files act now? Only in the window the user
    // sees active: without a window manager keys also reach a window that is
    // not active (the one under the pointer), which may not be where the
    // user looks.
    static bool keyMayAct(const QWidget *receiver);

    // MainWindowView
    int selectedIndex() const override;
    void setSelectedIndex(int index) override;
    QString selectedFilePath() const override;
    int indexOfFile(const QString &name) const override;
    QString currentDirectory() const override;
    void rereadFileList() override;
    void focusFileList() override;
    imaging::ImageInfo previewInfo() const override;
    void setPreviewOverlayText(const QString &text) override;
    state::GridCell targetGridCurrentCell() const override;
    void setLabel4(const QString &text) override;
    void setLabel6(const QString &text) override;
    void setLabel7(const QString &text) override;
    void setUndoCommand(const QString &text, bool enabled) override;
    // The main window's close has begun.
    bool isTerminating() const { return mTerminating; }
    std::optional<files::FileStamp> shownFileStamp() const override { return mShownStamp; }
    std::optional<Partner> selectedPartner() const override;

public Q_SLOTS:
    void FileListBox1Change() override;
    void DeleteClick();
    void StringGrid1Click();
    void Refresh1Click();
    void Undo1Click();
    void ConfigureTargets1Click();
    void Exit1Click();
    void DeleteOnConvert1Click();
    void ShowStatistics1Click();
    void ExtendedFileFormats1Click();
    void UseTargets1Click();
    void DeleteToTrash1Click();
    void RawJpegAsOne1Click();
    void Contents1Click();
    void About1Click();
    void DirectoryListBox1DblClick();
    void FileListBox1KeyDown(QKeyEvent *event);
    // The progress of the shown pictures' decodings (LoaderService::
    // progressed()): moves the gauge, busy below 100.
    void LoadProgress(int percent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class OverFormResolver;

    void connectControls();
    void connectMenu();
    void FormCreate();
    void FormActivate();
    void FormClose();
    void applyMaskRule();
    void showTargetNames();
    // FileListBox1Change's jobs, in their order. showFigures fills the info
    // panel: the number of pictures, and the figures of the one shown (blank
    // while it has yet to decode). The rest follows once the picture shows.
    void showFigures(std::optional<imaging::ImageInfo> shown);
    void showCount();
    void beginShowing(const QString &path);
    void showSelectedPicture();
    void pictureShown();
    // The list changed on the disk and was read again, the selection kept.
    void fileListFollowed();
    void reportError(const QString &text);
    bool openDirectory(const QString &path);
    bool openStartPath(const QString &path);
    void followDirectory(const QString &path);
    void TargetsToDialog();
    void TargetDirsToDialog();
    void DialogToTargets();
    void DialogToTargetDirs();

    actions::MessageService &mMessages;
    actions::HelpService &mHelp;
    state::SettingsStore mStore;
    state::Counters mCounters;
    state::TargetTable mTargets;
    files::FileServices mFiles;
    files::Trash mTrash;
    state::Journal mJournal;
    std::unique_ptr<OverFormResolver> mResolver;
    std::unique_ptr<actions::FileActions> mActions;
    std::unique_ptr<BusyState> mBusy;
    std::unique_ptr<ReadAheadControl> mReadAhead;
    state::Settings mLoaded;
    QString mHelpFile;
    bool mActivated = false;
    std::optional<QString> mStartPath;
    QStringList mStartErrors;
    bool mTerminating = false;
    // The picture asked for last, its file as it was before it was read, and
    // as it was shown (nothing until then).
    QString mShowing;
    std::optional<files::FileStamp> mShowingStamp;
    std::optional<files::FileStamp> mShownStamp;
    // The RAW the shown entry stands for too, as it was when shown.
    Partner mShownPartner;
    FileListFollower *mFollower = nullptr;

    TAboutBox *mAboutBox = nullptr;
    TRelocSetup *mRelocSetup = nullptr;
    TBrowser *mBrowser = nullptr;
    TOverForm *mOverForm = nullptr;
    TLargeView *mLargeView = nullptr;
};

} // namespace vornet
