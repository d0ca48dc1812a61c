// SPDX-License-Identifier: MIT
#pragma once

#include "actions/ActionJournal.h"
#include "actions/ActionWarnings.h"
#include "actions/DeleteOperation.h"
#include "actions/FileListSelection.h"
#include "actions/PairMessages.h"
#include "actions/PairOperation.h"
#include "actions/PairResolver.h"
#include "actions/PairView.h"
#include "actions/RelocateOperation.h"
#include "actions/SidecarCarrier.h"
#include "actions/UndoHistory.h"
#include "actions/UndoOperation.h"
#include "files/FileMask.h"

#include <QString>

namespace vornet::files {
class FileServices;
class Trash;
} // namespace vornet::files
namespace vornet::state {
class Counters;
class Journal;
class TargetTable;
} // namespace vornet::state

namespace vornet::actions {

class DuplicateResolver;
class MainWindowView;
class MessageService;

// The file actions on the selected picture, as the main window calls them:
// the delete and relocate operations and Undo. They reach the window only
// through MainWindowView and the file system only through the file
// services; every file operation's result is examined, and an action that
// failed is reported and never counted. Every change to a file is written
// to the journal once it has happened, and every action takes the
// picture's sidecars along.
class FileActions
{
public:
    FileActions(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
        const files::FileServices &files, actions::MessageService &messages, DuplicateResolver &duplicates,
        const files::Trash &trash, state::Journal &journal);

    // Delete to Trash: every delete, and the file an Overwrite replaces,
    // goes to the trash instead of being removed for good.
    void setDeleteToTrash(bool on) { mDelete.setDeleteToTrash(on); }
    bool deleteToTrash() const { return mDelete.deleteToTrash(); }
    // The files that count as pictures, for the "<base>.xmp" that a RAW+JPEG
    // pair shares; every file does until it is set.
    void setPictureMask(const files::FileMask &mask) { mSidecars.setPictureMask(mask); }

    // Deletes the selected file, counts it, and selects the file that followed.
    // A delete that fails is reported, not counted, and re-reads the list too.
    // An entry that stands for a RAW+JPEG pair deletes both files.
    void DeleteClick() { mPairs.DeleteClick(); }
    // Files the selected file (a pair: both) into the slot of the grid's current cell.
    void StringGrid1Click() { mPairs.StringGrid1Click(); }
    // After a file left the folder: re-read, focus, select the same position, preview it.
    void ReselectAfterRemoval(int index) { mDelete.ReselectAfterRemoval(index); }
    // File › Undo: takes back the last action of this run that is not yet
    // undone, or says why it cannot; the counters go back to what they were
    // before that action.
    void Undo() { mUndo.Undo(); }

private:
    // Made in this order: each refers only to those above it. The
    // operations see the window, the boxes and the duplicate dialog as a
    // pair's actions need them.
    PairView mView;
    PairMessages mMessages;
    PairResolver mResolver;
    ActionJournal mJournal;
    ActionWarnings mWarnings;
    UndoHistory mHistory;
    FileListSelection mSelection;
    SidecarCarrier mSidecars;
    UndoOperation mUndo;
    DeleteOperation mDelete;
    RelocateOperation mRelocate;
    PairOperation mPairs;
};

} // namespace vornet::actions
