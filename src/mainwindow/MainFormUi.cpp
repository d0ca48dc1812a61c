// SPDX-License-Identifier: MIT
#include "MainFormUi.h"

#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "controls/FileListBox.h"
#include "controls/Fonts.h"
#include "controls/Gauge.h"
#include "controls/ImageView.h"
#include "controls/Labels.h"
#include "controls/StringGrid.h"
#include "state/TargetTable.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include <utility>

namespace vornet {

namespace {

using controls::makeLabel;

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

void MainFormUi::setupUi(QMainWindow *window)
{
    mWindow = window;
    createControls();
    createMenu();
}

void MainFormUi::createControls()
{
    auto *client = new QWidget(mWindow);
    client->setObjectName(QStringLiteral("ClientArea"));
    mWindow->setCentralWidget(client);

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

    Delete
        = new QPushButton(deleteGlyph(), QCoreApplication::translate("vornet::TMainForm", "Delete"), client);
    Delete->setObjectName(QStringLiteral("Delete"));
    Delete->setGeometry(152, 225, 199, 26);
    Delete->setIconSize(QSize(18, 18));
    Delete->setAutoDefault(false);

    const QFont labelFont = controls::formFont(11, true);
    Panel2 = makePanel(client, "Panel2", QRect(2, 255, 351, 43), QFrame::Raised);
    Label1 = makeLabel(
        Panel2, "Label1", QCoreApplication::translate("vornet::TMainForm", "Total images:"), 5, 5, labelFont);
    Label4 = makeLabel(
        Panel2, "Label4", QCoreApplication::translate("vornet::TMainForm", "Space Saved:"), 5, 22, labelFont);
    Label2 = makeLabel(
        Panel2, "Label2", QCoreApplication::translate("vornet::TMainForm", "Image size:"), 163, 5, labelFont);
    Label3 = makeLabel(Panel2, "Label3",
        QCoreApplication::translate("vornet::TMainForm", "Image resolution:"), 163, 22, labelFont);

    Label5 = makeLabel(
        client, "Label5", QCoreApplication::translate("vornet::TMainForm", "Targets"), 414, 71, labelFont);

    StringGrid1 = new controls::StringGrid(2, 2, client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(356, 88, 165, 41);

    Panel3 = makePanel(client, "Panel3", QRect(357, 255, 164, 43), QFrame::Raised);
    Label7 = makeLabel(
        Panel3, "Label7", QCoreApplication::translate("vornet::TMainForm", "# Transfered:"), 7, 5, labelFont);
    Label6 = makeLabel(Panel3, "Label6", QCoreApplication::translate("vornet::TMainForm", "K Transfered:"), 7,
        22, labelFont);

    for (QWidget *w : std::initializer_list<QWidget *> { Panel1, PMultiImage1, Panel2, Panel3, Gauge1 })
        w->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(DriveComboBox1, DirectoryListBox1);
    QWidget::setTabOrder(DirectoryListBox1, FileListBox1);
    QWidget::setTabOrder(FileListBox1, Delete);
    QWidget::setTabOrder(Delete, StringGrid1);

    // 1 to 4 file into the target of that slot, wherever the focus is in the
    // window, ahead of the lists' type-ahead search. A shortcut is the right
    // tool here: a text field takes its own digits first, and an open popup
    // or a modal dialog is a window of its own that these never reach.
    for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot) {
        const auto key = Qt::Key(Qt::Key_0 + slot);
        for (const QKeyCombination combination :
            { QKeyCombination(key), QKeyCombination(Qt::KeypadModifier, key) }) {
            auto *shortcut = new QShortcut(QKeySequence(combination), mWindow);
            shortcut->setContext(Qt::WindowShortcut);
            shortcut->setAutoRepeat(false);
            mTargetKeys.append(shortcut);
        }
    }
}

void MainFormUi::createMenu()
{
    QMenuBar *menuBar = mWindow->menuBar();
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    auto addItem = [](QMenu *menu, const QString &caption, const char *name) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QMenu *file = menuBar->addMenu(QCoreApplication::translate("vornet::TMainForm", "&File"));
    Refresh1 = addItem(file, QCoreApplication::translate("vornet::TMainForm", "Refresh"), "Refresh1");
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    Undo1 = addItem(file, QCoreApplication::translate("vornet::TMainForm", "Undo"), "Undo1");
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Undo1->setEnabled(false);
    ConfigureTargets1 = addItem(
        file, QCoreApplication::translate("vornet::TMainForm", "Configure Targets..."), "ConfigureTargets1");
    file->addSeparator();
    Exit1 = addItem(file, QCoreApplication::translate("vornet::TMainForm", "E&xit"), "Exit1");
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

    QMenu *options = menuBar->addMenu(QCoreApplication::translate("vornet::TMainForm", "&Options"));
    DeleteOnConvert1 = addItem(
        options, QCoreApplication::translate("vornet::TMainForm", "Delete On Convert"), "DeleteOnConvert1");
    ShowStatistics1 = addItem(
        options, QCoreApplication::translate("vornet::TMainForm", "Show Statistics"), "ShowStatistics1");
    ExtendedFileFormats1 = addItem(options,
        QCoreApplication::translate("vornet::TMainForm", "Extended File Formats"), "ExtendedFileFormats1");
    UseTargets1
        = addItem(options, QCoreApplication::translate("vornet::TMainForm", "Use Targets"), "UseTargets1");
    DeleteToTrash1 = addItem(
        options, QCoreApplication::translate("vornet::TMainForm", "Delete to Trash"), "DeleteToTrash1");
    RawJpegAsOne1 = addItem(
        options, QCoreApplication::translate("vornet::TMainForm", "RAW+JPEG as One"), "RawJpegAsOne1");
    // Qt sets the check mark before it calls the handler; the handlers apply
    // the mark as they find it.
    for (QAction *option : { DeleteOnConvert1, ShowStatistics1, ExtendedFileFormats1, UseTargets1,
             DeleteToTrash1, RawJpegAsOne1 })
        option->setCheckable(true);

    QMenu *help = menuBar->addMenu(QCoreApplication::translate("vornet::TMainForm", "&Help"));
    Contents1 = addItem(help, QCoreApplication::translate("vornet::TMainForm", "Contents"), "Contents1");
    help->addSeparator();
    About1 = addItem(help, QCoreApplication::translate("vornet::TMainForm", "About..."), "About1");
}

void MainFormUi::applyHeightRule()
{
    mClientHeight = ShowStatistics1->isChecked() ? Panel2->y() + Panel2->height() + 2 : Panel2->y() - 2;
    applyClientSize();
}

void MainFormUi::applyWidthRule()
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

void MainFormUi::applyClientSize()
{
    mWindow->centralWidget()->setFixedSize(mClientWidth, mClientHeight);
    mWindow->setFixedSize(mClientWidth, mClientHeight + mWindow->menuBar()->sizeHint().height());
}

} // namespace vornet
