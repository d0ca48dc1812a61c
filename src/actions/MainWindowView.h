// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileStamp.h"
#include "imaging/ImageInfo.h"
#include "state/TargetTable.h"

#include <QString>

#include <optional>

namespace vornet::actions {

// What the delete and relocate operations need of the main window.
class MainWindowView
{
public:
    virtual ~MainWindowView() = default;

    // The file list: -1 when nothing is selected. Setting the index from
    // here does not signal a change; FileListBox1Change is called explicitly.
    virtual int selectedIndex() const = 0;
    virtual void setSelectedIndex(int index) = 0;
    // Folder and name joined by "/"; empty when nothing is selected.
    virtual QString selectedFilePath() const = 0;
    // The index of the entry of that name (not a path); -1 when it is not listed.
    virtual int indexOfFile(const QString &name) const = 0;
    // The folder whose files the file list shows.
    virtual QString currentDirectory() const = 0;
    // Re-reads the list from disk; clears the selection and signals a change.
    virtual void rereadFileList() = 0;
    virtual void focusFileList() = 0;
    // Loads the selected picture into the preview and refreshes the info
    // panel; the picture and its figures may show only later (it is decoded
    // on a worker, the window busy meanwhile).
    virtual void FileListBox1Change() = 0;
    // The selected file as it was when FileListBox1Change showed it; nothing
    // when there was none, it changed while its picture was read, or its
    // picture has yet to show.
    virtual std::optional<files::FileStamp> shownFileStamp() const = 0;

    // With RAW+JPEG as one, the RAW file the selected entry stands for beside
    // its picture: its path, and the file as it was when the entry was shown.
    struct Partner
    {
        QString path;
        std::optional<files::FileStamp> shownStamp;
    };
    virtual std::optional<Partner> selectedPartner() const { return std::nullopt; }

    virtual imaging::ImageInfo previewInfo() const = 0;
    virtual void setPreviewOverlayText(const QString &text) = 0;

    virtual state::GridCell targetGridCurrentCell() const = 0;

    virtual void setLabel4(const QString &text) = 0;
    virtual void setLabel6(const QString &text) = 0;
    virtual void setLabel7(const QString &text) = 0;
    // File › Undo: what it would undo, and whether there is anything.
    virtual void setUndoCommand(const QString &text, bool enabled) = 0;
};

} // namespace vornet::actions
