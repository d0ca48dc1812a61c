// SPDX-License-Identifier: MIT
#include "TMainForm.h"

#include "actions/DuplicateResolver.h"
#include "actions/HelpService.h"
#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "controls/FileListBox.h"
#include "controls/Fonts.h"
#include "controls/ImageView.h"
#include "controls/Labels.h"
#include "controls/StringGrid.h"
#include "dialogs/TAboutBox.h"
#include "dialogs/TBrowser.h"
#include "dialogs/TOverForm.h"
#include "dialogs/TRelocSetup.h"
#include "files/FileCompare.h"
#include "files/HomeFolder.h"
#include "files/Paths.h"
#include "files/RawJpegPairs.h"
#include "files/SystemError.h"
#include "imaging/ImageLoader.h"
#include "imaging/LoaderService.h"
#include "mainwindow/BusyState.h"
#include "mainwindow/FileListFollower.h"
#include "mainwindow/HelpText.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/ReadAheadControl.h"
#include "mainwindow/TLargeView.h"
#include "state/RealFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <cerrno>
#include <utility>

namespace vornet {

namespace {

const QString NarrowMask = QStringLiteral("*.jpg;*.gif");
// The formats of phones, the web and cameras come after the original six,
// which keep their order.
const QString ExtendedMask = QStringLiteral("*.jpg;*.gif;*.bmp;*.pcx;*.png;*.tif;*.webp;*.heic;*.heif;*.avif;"
                                            "*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*.pef;*.srw");

using controls::setLabelText;

} // namespace

// The duplicate-name dialog as the relocate operation sees it.
class TMainForm::OverFormResolver : public actions::DuplicateResolver
{
public:
    explicit OverFormResolver(TMainForm &form)
        : mForm(form)
    { }

    void prepare(const QString &existingFile, const QString &targetDirectory) override
    {
        TOverForm *dialog = mForm.mOverForm;
        if (!dialog)
            return;
        dialog->takeIncoming(*mForm.PMultiImage1, actions::fileNamePart(mForm.selectedFilePath()));
        dialog->setIdentical(files::sameContents(mForm.selectedFilePath(), existingFile));
        dialog->loadExisting(existingFile);
        dialog->centreOn(mForm.mLargeView->isOpen() ? mForm.mLargeView->geometry() : mForm.frameGeometry());
        dialog->setTargetDirectory(targetDirectory);
    }
    actions::DuplicateOutcome show() override
    {
        TOverForm *dialog = mForm.mOverForm;
        if (!dialog)
            return actions::DuplicateOutcome::Cancel;
        // A dialog stays above the window it belongs to: while the large view
        // is open that is the view, or it would open behind it.
        QWidget *owner = dialog->parentWidget();
        const bool overView = mForm.mLargeView->isOpen();
        if (overView)
            dialog->setParent(mForm.mLargeView, dialog->windowFlags());
        const int result = dialog->exec();
        if (overView) {
            dialog->setParent(owner, dialog->windowFlags());
            mForm.mLargeView->activateWindow();
        }
        return actions::duplicateOutcomeOf(result);
    }
    QString newName() const override { return mForm.mOverForm ? mForm.mOverForm->newName() : QString(); }

private:
    TMainForm &mForm;
};

TMainForm::TMainForm(const QString &settingsFilePath, actions::MessageService &messages,
    actions::HelpService &help, QWidget *parent)
    : QMainWindow(parent)
    , mMessages(messages)
    , mHelp(help)
    , mStore(settingsFilePath, state::systemDecimalSeparator())
    , mCounters(state::systemDecimalSeparator())
    , mFiles(temporaryFilePrefix())
    , mJournal(state::Journal::defaultFilePath(files::homeFolder()))
    , mResolver(std::make_unique<OverFormResolver>(*this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vornet 1.25e-32"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(controls::formFont(11));
    setupUi(this);
    mBusy = std::make_unique<BusyState>(static_cast<const MainFormUi &>(*this));
    connectControls();
    connectMenu();
    mLargeView = new TLargeView(*this, *FileListBox1, *PMultiImage1);
    mReadAhead = std::make_unique<ReadAheadControl>(*FileListBox1, *PMultiImage1, *mLargeView);
    connect(mLargeView, &TLargeView::shown, this, &TMainForm::pictureShown);
    // The list follows its folder, but never under a decoding, a dialog or a
    // file action: the change is taken in after them.
    mFollower = new FileListFollower(
        *FileListBox1, [this] { return !mTerminating && !isBusy() && !QApplication::activeModalWidget(); },
        this);
    connect(mFollower, &FileListFollower::followed, this, &TMainForm::fileListFollowed);
    connect(
        mFollower, &FileListFollower::folderLost, this, [this](const QString &folder, const QString &reason) {
            reportError(folderLostMessage(folder, reason));
        });
    auto *largeViewKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
    largeViewKey->setContext(Qt::WindowShortcut);
    connect(largeViewKey, &QShortcut::activated, this, &TMainForm::openLargeView);
    // The double-clicks arrive also while a decoding started by the first
    // click keeps the list disabled, and open the large view at once.
    FileListBox1->viewport()->installEventFilter(this);
    PMultiImage1->installEventFilter(this);
    // The grid's arrow keys file, so they are let through only as keyMayAct() says.
    StringGrid1->installEventFilter(this);
    mActions = std::make_unique<actions::FileActions>(
        *this, mCounters, mTargets, mFiles, mMessages, *mResolver, mTrash, mJournal);
    // Every format the program knows counts as a picture for the sidecars a
    // RAW+JPEG pair shares, whether the list shows it or not.
    mActions->setPictureMask(files::FileMask(ExtendedMask));
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The decodings its views drop as they go report their end to no one:
    // this window is no longer whole.
    QObject::disconnect(&imaging::LoaderService::shared(), nullptr, this, nullptr);
}

void TMainForm::setDialogs(
    TAboutBox *aboutBox, TRelocSetup *relocSetup, TBrowser *browser, TOverForm *overForm)
{
    mAboutBox = aboutBox;
    mRelocSetup = relocSetup;
    mBrowser = browser;
    mOverForm = overForm;
}

void TMainForm::connectControls()
{
    connect(PMultiImage1, &controls::ImageView::readFailed, this,
        [this](const QString &formatName, imaging::LoadStatus status, const QString &errorText) {
            mMessages.showInformation(readFailedMessage(formatName, status, errorText));
        });
    connect(PMultiImage1, &controls::ImageView::loaded, this, &TMainForm::pictureShown);
    connect(Delete, &QPushButton::clicked, this, &TMainForm::DeleteClick);
    connect(StringGrid1, &controls::StringGrid::cellChosen, this, &TMainForm::StringGrid1Click);
    connect(FileListBox1, &controls::FileListBox::selectedFileChanged, this, &TMainForm::FileListBox1Change);
    connect(FileListBox1, &controls::FileListBox::keyPressed, this, &TMainForm::FileListBox1KeyDown);
    connect(DirectoryListBox1, &controls::DirectoryListBox::aboutToOpenByDoubleClick, this,
        &TMainForm::DirectoryListBox1DblClick);
    connect(
        DirectoryListBox1, &controls::DirectoryListBox::directoryChanged, this, &TMainForm::followDirectory);
    connect(DirectoryListBox1, &controls::DirectoryListBox::openFailed, this,
        [this](const QString &errorText) { mMessages.showError(errorText); });
    connect(DriveComboBox1, &controls::DriveComboBox::driveChanged, this, &TMainForm::openDirectory);

    // Each number key files into the target of its slot.
    for (QShortcut *shortcut : std::as_const(mTargetKeys)) {
        const int slot = shortcut->key()[0].key() - Qt::Key_0;
        connect(shortcut, &QShortcut::activated, this, [this, slot] {
            if (keyMayAct(this))
                fileByKey(slot);
        });
    }
}

bool TMainForm::keyMayAct(const QWidget *receiver)
{
    return receiver && receiver->window() == QApplication::activeWindow();
}

void TMainForm::fileByKey(int slot)
{
    if (isBusy() || !UseTargets1->isChecked())
        return;
    // As a click on the target's cell: the cell becomes the current one.
    const state::GridCell cell = state::TargetNameCell(slot);
    StringGrid1->setCurrentCell(cell.row, cell.column);
    StringGrid1Click();
}

void TMainForm::connectMenu()
{
    for (auto [action, handler] :
        { std::pair { Refresh1, &TMainForm::Refresh1Click }, std::pair { Undo1, &TMainForm::Undo1Click },
            std::pair { ConfigureTargets1, &TMainForm::ConfigureTargets1Click },
            std::pair { Exit1, &TMainForm::Exit1Click },
            std::pair { DeleteOnConvert1, &TMainForm::DeleteOnConvert1Click },
            std::pair { ShowStatistics1, &TMainForm::ShowStatistics1Click },
            std::pair { ExtendedFileFormats1, &TMainForm::ExtendedFileFormats1Click },
            std::pair { UseTargets1, &TMainForm::UseTargets1Click },
            std::pair { DeleteToTrash1, &TMainForm::DeleteToTrash1Click },
            std::pair { RawJpegAsOne1, &TMainForm::RawJpegAsOne1Click },
            std::pair { Contents1, &TMainForm::Contents1Click },
            std::pair { About1, &TMainForm::About1Click } })
        connect(action, &QAction::triggered, this, handler);
}

void TMainForm::FormCreate()
{
    mHelpFile = QCoreApplication::applicationDirPath() + QLatin1Char('/') + helpFileName();
    // Every decoding of a shown picture drives the gauge and the busy state,
    // the duplicate dialog's included.
    connect(&imaging::LoaderService::shared(), &imaging::LoaderService::progressed, this,
        &TMainForm::LoadProgress);

    // The lists start on the folder the program was started in.
    openDirectory(files::currentFolder());

    state::SettingsStore::LoadResult loaded = mStore.load();
    mLoaded = loaded.settings;
    const state::Settings &s = mLoaded;

    // A saved position that lies wholly outside every screen opens at (100, 100).
    QRect frame(QPoint(s.Left, s.Top), clientSize());
    bool onScreen = QGuiApplication::screens().isEmpty();
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->virtualGeometry().intersects(frame);
    move(onScreen ? frame.topLeft() : QPoint(100, 100));

    DeleteOnConvert1->setChecked(s.DeleteOnConvert);
    mCounters.setTotals(s.Totals);
    for (auto [action, on] :
        { std::pair { ShowStatistics1, s.ShowStatistics }, std::pair { UseTargets1, s.UseTargets },
            std::pair { ExtendedFileFormats1, s.ExtendedFileFormats },
            std::pair { DeleteToTrash1, s.DeleteToTrash }, std::pair { RawJpegAsOne1, s.RawJpegAsOne } })
        action->setChecked(on);
    mActions->setDeleteToTrash(s.DeleteToTrash);
    applyMaskRule();
    applyHeightRule();
    applyWidthRule();
    StringGrid1->setDefaultCellSize((StringGrid1->width() - 5) / 2, (StringGrid1->height() - 5) / 2);
    mTargets.loadFrom(s);
    showTargetNames();

    if (loaded.problem != state::SettingsFileProblem::None)
        reportError(
            settingsFileProblemMessage(loaded.problem, mStore.filePath(), loaded.problemReason, false));
    for (const QString &error : loaded.errors)
        reportError(error);
}

void TMainForm::FormActivate()
{
    if (mActivated)
        return;
    mActivated = true;
    for (const QString &error : std::exchange(mStartErrors, {}))
        mMessages.showError(error);
    const std::optional<QString> startPath = std::exchange(mStartPath, std::nullopt);
    if (!startPath || !openStartPath(*startPath))
        openDirectory(mStore.savedCurrentDirectory());
}

bool TMainForm::openStartPath(const QString &path)
{
    // Cleaned first, as the folder list cleans what it opens, so that what is
    // looked at is what is opened.
    const QString cleaned = path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : path;
    const files::PathLookup found = cleaned.startsWith(QLatin1Char('/'))
        ? files::lookUpPath(cleaned)
        : files::PathLookup { files::PathKind::Nothing, files::systemErrorText(ENOENT) };
    if (found.kind == files::PathKind::Nothing) {
        mMessages.showError(startNameNotFoundMessage(cleaned, found.errorText));
        return false;
    }
    // As a folder chosen in the folder list.
    if (found.kind == files::PathKind::Folder)
        return openDirectory(cleaned);
    // A picture is a file the list shows in its folder.
    const QString name = actions::fileNamePart(cleaned);
    const bool extendedOnly = !files::FileMask(NarrowMask).matches(name);
    if (found.kind == files::PathKind::Other || name.startsWith(QLatin1Char('.'))
        || (extendedOnly && !files::FileMask(ExtendedMask).matches(name))) {
        mMessages.showError(startNameNotPictureMessage(cleaned));
        return false;
    }
    if (!openDirectory(files::folderOf(cleaned)))
        return false;
    // As chosen from the menu; the list is read again with the wider mask.
    if (extendedOnly && !ExtendedFileFormats1->isChecked())
        ExtendedFileFormats1->trigger();
    // Not listed only when it went away meanwhile: the folder shows as it is.
    const int index = indexOfFile(name);
    if (index >= 0) {
        setSelectedIndex(index);
        focusFileList();
        FileListBox1Change();
    }
    return true;
}

void TMainForm::FormClose()
{
    if (mTerminating)
        return;
    mTerminating = true;
    // A picture still decoding is no longer wanted.
    PMultiImage1->stopLoading();
    mLargeView->stopDecoding();
    state::Settings out = mLoaded;
    // Wayland reports no window position; the loaded one is then kept.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        out.Top = frameGeometry().top();
        out.Left = frameGeometry().left();
    }
    out.DeleteOnConvert = DeleteOnConvert1->isChecked();
    out.ShowStatistics = ShowStatistics1->isChecked();
    out.UseTargets = UseTargets1->isChecked();
    out.ExtendedFileFormats = ExtendedFileFormats1->isChecked();
    out.DeleteToTrash = DeleteToTrash1->isChecked();
    out.RawJpegAsOne = RawJpegAsOne1->isChecked();
    // Ended before it first came up (a signal to end), the window never
    // opened the saved folder: the folder the lists are on is not the user's.
    out.CurrentDirectory = mActivated ? DirectoryListBox1->directory() : mStore.savedCurrentDirectory();
    mTargets.saveTo(out);
    out.Totals = mCounters.totals();
    const state::SettingsStore::SaveOutcome saved = mStore.save(out, mCounters.counted());
    if (saved.problem != state::SettingsFileProblem::None)
        mMessages.showError(
            settingsFileProblemMessage(saved.problem, mStore.filePath(), saved.problemReason, true));
    else if (saved.result == state::SettingsStore::SaveResult::Failed)
        mMessages.showError(saved.message);
    if (!saved.refusedKeys.isEmpty())
        mMessages.showError(lineBreakNotSavedMessage(saved.refusedKeys));
}

void TMainForm::reportError(const QString &text)
{
    // Until the window is on the screen an error box would stand alone, with
    // nothing behind it to say whose it is: it waits for the first showing.
    if (mActivated)
        mMessages.showError(text);
    else
        mStartErrors << text;
}

bool TMainForm::openDirectory(const QString &path)
{
    const controls::DirectoryListBox::OpenOutcome opened = DirectoryListBox1->setDirectory(path);
    if (opened.result == controls::DirectoryListBox::OpenResult::Failed)
        reportError(opened.errorText);
    // The selector always shows the volume of the folder the lists are on; a
    // folder just opened has set it already (followDirectory).
    if (opened.result != controls::DirectoryListBox::OpenResult::Opened)
        DriveComboBox1->setDirectory(DirectoryListBox1->directory());
    return opened.result != controls::DirectoryListBox::OpenResult::Failed;
}

void TMainForm::followDirectory(const QString &path)
{
    const controls::FileListBox::ReadOutcome read = FileListBox1->setDirectory(path);
    if (read.result == controls::FileListBox::ReadResult::Failed)
        reportError(read.errorText);
    DriveComboBox1->setDirectory(path);
}

void TMainForm::applyMaskRule()
{
    const controls::FileListBox::ReadOutcome read
        = FileListBox1->setMask(ExtendedFileFormats1->isChecked() ? ExtendedMask : NarrowMask);
    if (read.result == controls::FileListBox::ReadResult::Failed)
        reportError(read.errorText);
    // RAW files are listed only with the extended formats, so only then are
    // there pairs to list as one.
    const bool pairs = RawJpegAsOne1->isChecked() && ExtendedFileFormats1->isChecked();
    if (pairs != FileListBox1->isGrouped()) {
        const controls::FileListBox::ReadOutcome grouped
            = FileListBox1->setGrouping(pairs ? controls::FileListBox::Grouping(&files::RawJpegPairs::of)
                                              : controls::FileListBox::Grouping());
        if (grouped.result == controls::FileListBox::ReadResult::Failed)
            reportError(grouped.errorText);
    }
}

void TMainForm::showTargetNames()
{
    for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot) {
        const state::GridCell cell = state::TargetNameCell(slot);
        StringGrid1->setCellText(cell.column, cell.row, mTargets.name(slot));
        StringGrid1->setCellToolTip(cell.column, cell.row, targetKeyToolTip(slot, mTargets.name(slot)));
    }
}

bool TMainForm::isBusy() const
{
    return mBusy->isBusy();
}

bool TMainForm::usesTargets() const
{
    return UseTargets1->isChecked();
}

void TMainForm::openLargeView()
{
    if (mTerminating || mLargeView->isOpen())
        return;
    // A box that came up meanwhile (the picture was damaged) has the user's
    // attention; the request lapses.
    if (QApplication::activeModalWidget())
        return;
    const QString path = FileListBox1->fullPathOfSelected();
    if (path.isEmpty())
        return;
    // Also while the preview still decodes the picture: the view decodes it
    // at its own size, shows it as soon as it is there, and the preview then
    // takes a copy.
    beginShowing(path);
    mLargeView->open();
    PMultiImage1->stopLoading();
}

// MainWindowView ---------------------------------------------------------

int TMainForm::selectedIndex() const
{
    return FileListBox1->selectedIndex();
}

void TMainForm::setSelectedIndex(int index)
{
    FileListBox1->setSelectedIndex(index);
}

QString TMainForm::selectedFilePath() const
{
    return FileListBox1->fullPathOfSelected();
}

std::optional<actions::MainWindowView::Partner> TMainForm::selectedPartner() const
{
    const QString path = FileListBox1->fullPathOfSelectedPartner();
    if (path.isEmpty())
        return std::nullopt;
    // Stamped as it was when its entry was shown; one not shown yet has none.
    return Partner { path, path == mShownPartner.path ? mShownPartner.shownStamp : std::nullopt };
}

int TMainForm::indexOfFile(const QString &name) const
{
    return int(FileListBox1->names().indexOf(name));
}

QString TMainForm::currentDirectory() const
{
    return DirectoryListBox1->directory();
}

void TMainForm::rereadFileList()
{
    const controls::FileListBox::ReadOutcome read = FileListBox1->reread();
    if (read.result == controls::FileListBox::ReadResult::Failed)
        mMessages.showError(read.errorText);
}

void TMainForm::focusFileList()
{
    FileListBox1->setFocus();
}

imaging::ImageInfo TMainForm::previewInfo() const
{
    return PMultiImage1->info();
}

void TMainForm::setPreviewOverlayText(const QString &text)
{
    PMultiImage1->setOverlayText(text);
}

state::GridCell TMainForm::targetGridCurrentCell() const
{
    return { qMax(0, StringGrid1->currentColumn()), qMax(0, StringGrid1->currentRow()) };
}

void TMainForm::setLabel4(const QString &text)
{
    setLabelText(Label4, text);
}

void TMainForm::setLabel6(const QString &text)
{
    setLabelText(Label6, text);
}

void TMainForm::setLabel7(const QString &text)
{
    setLabelText(Label7, text);
}

// Handlers ---------------------------------------------------------------

void TMainForm::FileListBox1Change()
{
    showFigures(std::nullopt);
    showSelectedPicture();
}

void TMainForm::showCount()
{
    setLabelText(Label1, tr("Total images: ") + QString::number(FileListBox1->count()));
}

void TMainForm::showFigures(std::optional<imaging::ImageInfo> shown)
{
    showCount();
    // An entry that stands for a RAW+JPEG pair: the size of both files. The
    // spaces that line the colon up with the resolution's give way to
    // " + RAW", or five digits and it would run past the panel.
    const QString partner = FileListBox1->fullPathOfSelectedPartner();
    if (shown && !partner.isEmpty()) {
        const std::optional<files::FileStamp> partnerStamp = mFiles.stampOf(partner);
        const qint64 both = shown->fileSize + (partnerStamp ? partnerStamp->size : 0);
        setLabelText(Label2,
            tr("Image size: %1 k + RAW").arg(state::Counters::kilobytes(both)));
    } else {
        setLabelText(Label2,
            tr("Image size        : ")
                + (shown ? QString::number(state::Counters::kilobytes(shown->fileSize)) + QStringLiteral(" k")
                         : QString()));
    }
    setLabelText(Label3,
        tr("Image resolution: ")
            + (shown ? QString::number(shown->width) + QStringLiteral(" x ") + QString::number(shown->height)
                     : QString()));
}

void TMainForm::beginShowing(const QString &path)
{
    // Taken before the picture is read and checked once it shows, so that it
    // describes the file whose picture shows; a delete or filing acts only
    // on that file, and on none while it decodes.
    mShowing = path;
    mShowingStamp = mFiles.stampOf(path);
    mShownStamp.reset();
}

void TMainForm::showSelectedPicture()
{
    beginShowing(FileListBox1->fullPathOfSelected());
    // The RAW the entry stands for too, as it is when its entry is shown.
    const QString partner = FileListBox1->fullPathOfSelectedPartner();
    mShownPartner = { partner, partner.isEmpty() ? std::nullopt : mFiles.stampOf(partner) };
    // While the large view is open it decodes the picture and the preview
    // takes a copy. Either says when the picture shows (pictureShown): at
    // once when it was read ahead, or once a worker has decoded it, the
    // window busy meanwhile.
    if (mLargeView->isOpen())
        mLargeView->showFile(mShowing);
    else
        PMultiImage1->setFileName(mShowing);
}

void TMainForm::pictureShown()
{
    mShownStamp = mShowingStamp == mFiles.stampOf(mShowing) ? mShowingStamp : std::nullopt;
    // An entry that could not be opened has no figures to show (its info is
    // 0 x 0); a delete still counts the length stat gave for it. With
    // nothing selected, or the file gone, the view keeps the figures of the
    // picture before, which describe nothing shown.
    const imaging::LoadStatus status = PMultiImage1->loadStatus();
    const bool opened = status != imaging::LoadStatus::Unreadable && status != imaging::LoadStatus::NoFile;
    showFigures(opened ? std::optional(PMultiImage1->info()) : std::nullopt);
    mReadAhead->readAheadAfterSelected();
    // What is already waiting was given before a read-ahead picture could
    // be seen (a second Del of a double press), and no busy state refused it:
    // it must not act on this picture.
    if (mReadAhead->shownFromReadAhead())
        mBusy->dropWaitingInput();
}

bool TMainForm::dropsWaitingInput() const
{
    return mBusy->dropsWaitingInput();
}

void TMainForm::fileListFollowed()
{
    showCount();
    // The large view shows the list's selection; with none left it has
    // nothing to show, as after the last picture was deleted there.
    if (mLargeView->isOpen()) {
        if (FileListBox1->selectedIndex() < 0)
            mLargeView->leave();
        else
            mLargeView->update();
    }
    // A picture the selection moved to reads ahead once it shows.
    if (!isBusy())
        mReadAhead->readAheadAfterSelected();
}

void TMainForm::DeleteClick()
{
    const FileListFollower::Hold held(*mFollower);
    mActions->DeleteClick();
}

void TMainForm::StringGrid1Click()
{
    const FileListFollower::Hold held(*mFollower);
    mActions->StringGrid1Click();
}

void TMainForm::FileListBox1KeyDown(QKeyEvent *event)
{
    if (isBusy())
        return;
    if (event->key() == Qt::Key_Delete) {
        if (keyMayAct(FileListBox1))
            DeleteClick();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        openLargeView();
    }
}

void TMainForm::Refresh1Click()
{
    // Menu commands that start work of their own are refused while a
    // picture decodes, as they were when the decoding ran on this thread.
    if (isBusy())
        return;
    rereadFileList();
}

void TMainForm::Undo1Click()
{
    if (isBusy())
        return;
    const FileListFollower::Hold held(*mFollower);
    mActions->Undo();
}

void TMainForm::setUndoCommand(const QString &text, bool enabled)
{
    // A "&" in a file name is a letter of the name, not a mnemonic.
    Undo1->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    Undo1->setEnabled(enabled);
}

void TMainForm::ConfigureTargets1Click()
{
    if (isBusy() || !mRelocSetup)
        return;
    TargetsToDialog();
    TargetDirsToDialog();
    mRelocSetup->exec();
    DialogToTargets();
    DialogToTargetDirs();
}

void TMainForm::TargetsToDialog()
{
    for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot)
        mRelocSetup->setCategory(slot, mTargets.name(slot));
    mRelocSetup->setCopyOrMove(mTargets.MoveFiles() ? 1 : 0);
}

void TMainForm::TargetDirsToDialog()
{
    for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot)
        mRelocSetup->setCatDir(slot, mTargets.TargetDir(slot));
}

void TMainForm::DialogToTargets()
{
    for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot)
        mTargets.setName(slot, mRelocSetup->category(slot));
    mTargets.setMoveFiles(mRelocSetup->copyOrMove() != 0);
    showTargetNames();
}

void TMainForm::DialogToTargetDirs()
{
    for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot)
        mTargets.setTargetDir(slot, mRelocSetup->catDir(slot));
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::DeleteOnConvert1Click()
{
    // The mark is the setting; it is read when the settings are saved.
}

void TMainForm::ShowStatistics1Click()
{
    applyHeightRule();
}

void TMainForm::ExtendedFileFormats1Click()
{
    // Refused while a picture decodes: the mark goes back to the mask the
    // list still shows.
    if (isBusy()) {
        ExtendedFileFormats1->setChecked(FileListBox1->mask() == ExtendedMask);
        return;
    }
    applyMaskRule();
}

void TMainForm::UseTargets1Click()
{
    applyWidthRule();
}

void TMainForm::DeleteToTrash1Click()
{
    mActions->setDeleteToTrash(DeleteToTrash1->isChecked());
}

void TMainForm::RawJpegAsOne1Click()
{
    // Refused while a picture decodes, as the formats are.
    if (isBusy()) {
        RawJpegAsOne1->setChecked(!RawJpegAsOne1->isChecked());
        return;
    }
    applyMaskRule();
}

void TMainForm::Contents1Click()
{
    if (isBusy())
        return;
    mHelp.showHelp(mHelpFile, ContentsHelpContext);
}

void TMainForm::About1Click()
{
    if (isBusy() || !mAboutBox)
        return;
    mAboutBox->fill(mCounters, DriveComboBox1->drive(), mFiles.freeSpace(currentDirectory()));
    mAboutBox->exec();
}

void TMainForm::DirectoryListBox1DblClick()
{
    FileListBox1->setFocus();
}

// Busy state -------------------------------------------------------------

void TMainForm::LoadProgress(int percent)
{
    // Closing, the window shows nothing more.
    if (mTerminating)
        return;
    mBusy->showProgress(percent);
}

// Events -----------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    // The Delete button is the window's cancel button: Escape without
    // modifiers presses it while it is enabled. The key is taken here, where
    // the keys the controls leave alone arrive, not by a window shortcut: Qt
    // hides a combo box's open list while it asks the list whether it wants
    // the Escape, and a shortcut tried after that sees no popup and deletes.
    // A popup is a window of its own, so its keys never come here.
    const bool unmodified = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Escape && unmodified) {
        event->accept();
        if (Delete->isEnabled() && keyMayAct(this))
            Delete->click();
        return;
    }
    // While a picture decodes the disabled file list has given up the focus,
    // and its Enter comes here: the large view opens and shows the picture
    // once it is decoded.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && unmodified && isBusy()) {
        event->accept();
        openLargeView();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Some window systems never activate a new window: the first show counts
    // too. The window system shows the window only after this returns, so
    // the saved folder is opened from the event loop: an error about it then
    // comes up over the main window, not before it with nothing behind.
    if (!mActivated)
        QTimer::singleShot(0, this, &TMainForm::FormActivate);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's arrow keys file into the next target.
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress && !keyMayAct(StringGrid1))
        return true;
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == PMultiImage1) {
            openLargeView();
        } else if (watched == FileListBox1->viewport()) {
            const QModelIndex row
                = FileListBox1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (row.isValid() && row.row() == FileListBox1->selectedIndex())
                openLargeView();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

} // namespace vornet
