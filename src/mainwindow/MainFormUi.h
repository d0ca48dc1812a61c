// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QSize>

class QAction;
class QFrame;
class QLabel;
class QMainWindow;
class QPushButton;
class QShortcut;

namespace vornet::controls {
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class Gauge;
class ImageView;
class StringGrid;
} // namespace vornet::controls

namespace vornet {

// The main window's controls and menu commands, built at their fixed places,
// and the rules that size the window to the marks of its options. The window
// takes them in by private inheritance, as a form class takes in the form a
// designer file generates, and names the controls as its own; it connects
// them to its handlers.
class MainFormUi
{
public:
    // Client sizes that the layout rules choose between.
    static constexpr int NarrowClientWidth = 354;
    static constexpr int WideClientWidth = 523;
    static constexpr int ShortClientHeight = 253;
    static constexpr int TallClientHeight = 300;

    // Builds the controls and the menu into the window, which owns them.
    void setupUi(QMainWindow *window);

    // The client height as Show Statistics is marked, the width as Use
    // Targets is.
    void applyHeightRule();
    void applyWidthRule();
    QSize clientSize() const { return QSize(mClientWidth, mClientHeight); }

    // The controls, by their names (also their objectNames).
    controls::DriveComboBox *DriveComboBox1 = nullptr;
    controls::DirectoryListBox *DirectoryListBox1 = nullptr;
    controls::FileListBox *FileListBox1 = nullptr;
    controls::Gauge *Gauge1 = nullptr;
    QFrame *Panel1 = nullptr;
    controls::ImageView *PMultiImage1 = nullptr;
    QPushButton *Delete = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    controls::StringGrid *StringGrid1 = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;

    QAction *Refresh1 = nullptr;
    QAction *Undo1 = nullptr;
    QAction *ConfigureTargets1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *DeleteOnConvert1 = nullptr;
    QAction *ShowStatistics1 = nullptr;
    QAction *ExtendedFileFormats1 = nullptr;
    QAction *UseTargets1 = nullptr;
    QAction *DeleteToTrash1 = nullptr;
    QAction *RawJpegAsOne1 = nullptr;
    QAction *Contents1 = nullptr;
    QAction *About1 = nullptr;

    QList<QShortcut *> mTargetKeys; // 1 to 4, on the main row and the keypad

private:
    void createControls();
    void createMenu();
    void applyClientSize();

    QMainWindow *mWindow = nullptr;
    int mClientWidth = NarrowClientWidth;
    int mClientHeight = ShortClientHeight;
};

} // namespace vornet
