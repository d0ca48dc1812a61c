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
#include "controls/Gauge.h"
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
#include "files/SystemError.h"
#include "imaging/ImageLoader.h"
#include "imaging/LoaderService.h"
#include "mainwindow/HelpText.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/TLargeView.h"
#include "state/RealFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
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

using controls::makeLabel;
using controls::setLabelText;

QFrame *makePanel(QWidget *parent, const char *name, const QRect &geometry, QFrame::Shadow shadow)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(1);
    panel->setGeometry(geometry);
    return panel;
}

QIcon deleteGlyph()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xc0, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(4, 4, 14, 14);
    painter.drawLine(14, 4, 4, 14);
    return QIcon(pixmap);
}

} // namespace

// Drops the input that is already waiting when a picture shows at once, read
// ahead, without the busy state that would have refused it: it was given
// before the picture could be seen (the second Del of a quick double press).
// Waiting are the events posted before the picture showed, and the window
// system's, which reach the application between two passes over the posted
// ones; the drop ends with the second pass after the picture showed.
class TMainForm::WaitingInputDrop : public QObject
{
public:
    void start()
    {
        if (!mActive) {
            qApp->installEventFilter(this);
            mActive = true;
        }
        const quint64 round = ++mRound;
        QMetaObject::invokeMethod(
            this,
            [this, round] {
                QMetaObject::invokeMethod(
                    this,
                    [this, round] {
                        if (round == mRound)
                            stop();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    bool isActive() const { return mActive; }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        // A release ends a press delivered before (on the list or the grid,
        // the press that made this change); without it that control would
        // keep the mouse. It acts on nothing of its own, nor does the mouse
        // coming and going without a button held.
        case QEvent::MouseButtonRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
            return false;
        case QEvent::MouseMove:
            return static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        // Key presses from the window system trigger shortcuts on their own.
        case QEvent::Shortcut:
            return true;
        default:
            return event->isInputEvent();
        }
    }

private:
    void stop()
    {
        qApp->removeEventFilter(this);
        mActive = false;
    }

    bool mActive = false;
    quint64 mRound = 0;
};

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
    , mInputDrop(std::make_unique<WaitingInputDrop>())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vornet 1.25e-32"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(controls::formFont(11));
    createControls();
    createMenu();
    mLargeView = new TLargeView(*this, *FileListBox1, *PMultiImage1);
    connect(mLargeView, &TLargeView::shown, this, &TMainForm::pictureShown);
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
    if (mBusyCursor)
        QApplication::restoreOverrideCursor();
}

void TMainForm::setDialogs(
    TAboutBox *aboutBox, TRelocSetup *relocSetup, TBrowser *browser, TOverForm *overForm)
{
    mAboutBox = aboutBox;
    mRelocSetup = relocSetup;
    mBrowser = browser;
    mOverForm = overForm;
}

void TMainForm::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    DriveComboBox1 = new controls::DriveComboBox(client);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(0, 2, 145, 21);

    DirectoryListBox1 = new controls::DirectoryListBox(client);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(0, 24, 145, 95);

    FileListBox1 = new controls::FileListBox(client);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setGeometry(0, 120, 145, 129);

    Gauge1 = new controls::Gauge(client);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(150, 4, 199, 18);
    Gauge1->hide();

    Panel1 = makePanel(client, "Panel1", QRect(150, 24, 201, 197), QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);

    PMultiImage1 = new controls::ImageView(Panel1);
    PMultiImage1->setObjectName(QStringLiteral("PMultiImage1"));
    PMultiImage1->setGeometry(4, 5, 191, 188);
    connect(PMultiImage1, &controls::ImageView::readFailed, this,
        [this](const QString &formatName, imaging::LoadStatus status, const QString &errorText) {
            mMessages.showInformation(readFailedMessage(formatName, status, errorText));
        });
    connect(PMultiImage1, &controls::ImageView::loaded, this, &TMainForm::pictureShown);
    PMultiImage1->setReadAheadEnabled(true);

    Delete = new QPushButton(deleteGlyph(), tr("Delete"), client);
    Delete->setObjectName(QStringLiteral("Delete"));
    Delete->setGeometry(152, 225, 199, 26);
    Delete->setIconSize(QSize(18, 18));
    Delete->setAutoDefault(false);

    const QFont labelFont = controls::formFont(11, true);
    Panel2 = makePanel(client, "Panel2", QRect(2, 255, 351, 43), QFrame::Raised);
    Label1 = makeLabel(Panel2, "Label1", tr("Total images:"), 5, 5, labelFont);
    Label4 = makeLabel(Panel2, "Label4", tr("Space Saved:"), 5, 22, labelFont);
    Label2 = makeLabel(Panel2, "Label2", tr("Image size:"), 163, 5, labelFont);
    Label3 = makeLabel(Panel2, "Label3", tr("Image resolution:"), 163, 22, labelFont);

    Label5 = makeLabel(client, "Label5", tr("Targets"), 414, 71, labelFont);

    StringGrid1 = new controls::StringGrid(2, 2, client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(356, 88, 165, 41);

    Panel3 = makePanel(client, "Panel3", QRect(357, 255, 164, 43), QFrame::Raised);
    Label7 = makeLabel(Panel3, "Label7", tr("# Transfered:"), 7, 5, labelFont);
    Label6 = makeLabel(Panel3, "Label6", tr("K Transfered:"), 7, 22, labelFont);

    for (QWidget *w : std::initializer_list<QWidget *> { Panel1, PMultiImage1, Panel2, Panel3, Gauge1 })
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, FileListBox1);
    setTabOrder(FileListBox1, Delete);
    setTabOrder(Delete, StringGrid1);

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

    // 1 to 4 file into the target of that slot, wherever the focus is in the
    // window, ahead of the lists' type-ahead search. A shortcut is the right
    // tool here: a text field takes its own digits first, and an open popup
    // or a modal dialog is a window of its own that these never reach.
    for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot) {
        const auto key = Qt::Key(Qt::Key_0 + slot);
        for (const QKeyCombination combination :
            { QKeyCombination(key), QKeyCombination(Qt::KeypadModifier, key) }) {
            auto *shortcut = new QShortcut(QKeySequence(combination), this);
            shortcut->setContext(Qt::WindowShortcut);
            shortcut->setAutoRepeat(false);
            connect(shortcut, &QShortcut::activated, this, [this, slot] {
                if (keyMayAct(this))
                    fileByKey(slot);
            });
            mTargetKeys.append(shortcut);
        }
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

void TMainForm::createMenu()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    auto addItem
        = [this](QMenu *menu, const QString &caption, const char *name, void (TMainForm::*handler)()) {
              QAction *action = menu->addAction(caption);
              action->setObjectName(QLatin1String(name));
              connect(action, &QAction::triggered, this, handler);
              return action;
          };
    QMenu *file = menuBar()->addMenu(tr("&File"));
    Refresh1 = addItem(file, tr("Refresh"), "Refresh1", &TMainForm::Refresh1Click);
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    Undo1 = addItem(file, tr("Undo"), "Undo1", &TMainForm::Undo1Click);
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Undo1->setEnabled(false);
    ConfigureTargets1
        = addItem(file, tr("Configure Targets..."), "ConfigureTargets1", &TMainForm::ConfigureTargets1Click);
    file->addSeparator();
    Exit1 = addItem(file, tr("E&xit"), "Exit1", &TMainForm::Exit1Click);
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

    QMenu *options = menuBar()->addMenu(tr("&Options"));
    DeleteOnConvert1
        = addItem(options, tr("Delete On Convert"), "DeleteOnConvert1", &TMainForm::DeleteOnConvert1Click);
    ShowStatistics1
        = addItem(options, tr("Show Statistics"), "ShowStatistics1", &TMainForm::ShowStatistics1Click);
    ExtendedFileFormats1 = addItem(
        options, tr("Extended File Formats"), "ExtendedFileFormats1", &TMainForm::ExtendedFileFormats1Click);
    UseTargets1 = addItem(options, tr("Use Targets"), "UseTargets1", &TMainForm::UseTargets1Click);
    DeleteToTrash1
        = addItem(options, tr("Delete to Trash"), "DeleteToTrash1", &TMainForm::DeleteToTrash1Click);
    // Qt sets the check mark before it calls the handler; the handlers apply
    // the mark as they find it.
    for (QAction *option :
        { DeleteOnConvert1, ShowStatistics1, ExtendedFileFormats1, UseTargets1, DeleteToTrash1 })
        option->setCheckable(true);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    Contents1 = addItem(help, tr("Contents"), "Contents1", &TMainForm::Contents1Click);
    help->addSeparator();
    About1 = addItem(help, tr("About..."), "About1", &TMainForm::About1Click);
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
    QRect frame(QPoint(s.Left, s.Top), QSize(mClientWidth, mClientHeight));
    bool onScreen = QGuiApplication::screens().isEmpty();
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->virtualGeometry().intersects(frame);
    move(onScreen ? frame.topLeft() : QPoint(100, 100));

    DeleteOnConvert1->setChecked(s.DeleteOnConvert);
    mCounters.setTotals(s.Totals);
    for (auto [action, on] :
        { std::pair { ShowStatistics1, s.ShowStatistics }, std::pair { UseTargets1, s.UseTargets },
            std::pair { ExtendedFileFormats1, s.ExtendedFileFormats },
            std::pair { DeleteToTrash1, s.DeleteToTrash } })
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
}

void TMainForm::applyHeightRule()
{
    mClientHeight = ShowStatistics1->isChecked() ? Panel2->y() + Panel2->height() + 2 : Panel2->y() - 2;
    applyClientSize();
}

void TMainForm::applyWidthRule()
{
    // The outer widths 529 and 360 were drawn for a 3-pixel frame on each
    // side; the window manager draws its own frame around this client area.
    mClientWidth = UseTargets1->isChecked() ? StringGrid1->x() + StringGrid1->width() + 8 - 6
                                            : StringGrid1->x() + 4 - 6;
    // A grid cut off the window would still be a Tab stop whose arrow keys
    // file into a target the user cannot see. Hidden, it takes no focus and
    // no input (and gives up the focus it has); shown again, it is back in
    // its place in the Tab order.
    StringGrid1->setVisible(UseTargets1->isChecked());
    // Without targets the digits are the lists' again.
    for (QShortcut *shortcut : std::as_const(mTargetKeys))
        shortcut->setEnabled(UseTargets1->isChecked());
    applyClientSize();
}

void TMainForm::applyClientSize()
{
    centralWidget()->setFixedSize(mClientWidth, mClientHeight);
    setFixedSize(mClientWidth, mClientHeight + menuBar()->sizeHint().height());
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
    return !Gauge1->isHidden();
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

void TMainForm::showFigures(std::optional<imaging::ImageInfo> shown)
{
    setLabelText(Label1, tr("Total images: ") + QString::number(FileListBox1->count()));
    setLabelText(Label2,
        tr("Image size        : ")
            + (shown ? QString::number(state::Counters::kilobytes(shown->fileSize)) + QStringLiteral(" k")
                     : QString()));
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
    readAheadAfterSelected();
    dropInputGivenBeforeThePicture();
}

bool TMainForm::dropsWaitingInput() const
{
    return mInputDrop->isActive();
}

void TMainForm::readAheadAfterSelected()
{
    // Deleting or filing this picture shows the next entry, and each
    // decision after that the one after it; how many of them are decoded
    // follows the user's pace.
    const int selected = FileListBox1->selectedIndex();
    if (selected < 0)
        return;
    // The large view reads ahead at its own size; pictures of the preview's
    // size would only take its room in the decode budget.
    if (mLargeView->isOpen()) {
        PMultiImage1->readAhead({});
        return;
    }
    const QStringList names = FileListBox1->names();
    QStringList next;
    const int depth = PMultiImage1->readAheadDepth();
    for (int i = selected + 1; i < names.size() && i <= selected + depth; ++i)
        next << actions::joinPath(FileListBox1->directory(), names.at(i));
    PMultiImage1->readAhead(next);
}

void TMainForm::dropInputGivenBeforeThePicture()
{
    // A read-ahead picture shows without decoding, so no busy state refused
    // the input given meanwhile; what is already waiting was given before
    // this picture could be seen (a second Del of a double press) and must
    // not act on it.
    if (mLargeView->isOpen() ? mLargeView->shownFromReadAhead() : PMultiImage1->shownFromReadAhead())
        mInputDrop->start();
}

void TMainForm::DeleteClick()
{
    mActions->DeleteClick();
}

void TMainForm::StringGrid1Click()
{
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
    Gauge1->setProgress(percent);
    if (Gauge1->progress() >= 100) {
        Gauge1->hide();
        EndBusy();
    } else {
        BeginBusy();
        Gauge1->show();
    }
}

void TMainForm::BeginBusy()
{
    DirectoryListBox1->setEnabled(false);
    DriveComboBox1->setEnabled(false);
    StringGrid1->setEnabled(false);
    Delete->setEnabled(false);
    FileListBox1->setEnabled(false);
    if (!mBusyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        mBusyCursor = true;
    }
}

void TMainForm::EndBusy()
{
    FileListBox1->setEnabled(true);
    DirectoryListBox1->setEnabled(true);
    DriveComboBox1->setEnabled(true);
    StringGrid1->setEnabled(true);
    Delete->setEnabled(true);
    FileListBox1->setFocus();
    if (mBusyCursor) {
        QApplication::restoreOverrideCursor();
        mBusyCursor = false;
    }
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
