// SPDX-License-Identifier: MIT
#pragma once

namespace vornet::files {
class FileServices;
class Trash;
} // namespace vornet::files
namespace vornet::state {
class Counters;
} // namespace vornet::state

namespace vornet::actions {

class ActionWarnings;
class FileListSelection;
class MainWindowView;
class MessageService;
class SidecarCarrier;
class UndoOperation;

// The delete operation on the selected picture: the Delete button, Del,
// Escape, and the duplicate dialog's Delete.
class DeleteOperation
{
public:
    DeleteOperation(MainWindowView &view, state::Counters &counters, const files::FileServices &files,
        MessageService &messages, const files::Trash &trash, ActionWarnings &warnings,
        FileListSelection &selection, SidecarCarrier &sidecars, UndoOperation &undo);

    // Delete to Trash: every delete, and the file an Overwrite replaces,
    // goes to the trash instead of being removed for good.
    void setDeleteToTrash(bool on) { mDeleteToTrash = on; }
    bool deleteToTrash() const { return mDeleteToTrash; }

    // Deletes the selected file, counts it, and selects the file that followed.
    // A delete that fails is reported, not counted, and re-reads the list too.
    void DeleteClick();
    // After a file left the folder: re-read, focus, select the same position, preview it.
    void ReselectAfterRemoval(int index);

private:
    MainWindowView &mView;
    state::Counters &mCounters;
    const files::FileServices &mFiles;
    MessageService &mMessages;
    const files::Trash &mTrash;
    ActionWarnings &mWarnings;
    FileListSelection &mSelection;
    SidecarCarrier &mSidecars;
    UndoOperation &mUndo;
    bool mDeleteToTrash = false;
};

} // namespace vornet::actions
