// SPDX-License-Identifier: MIT
#pragma once

#include "actions/UndoStep.h"

#include <QString>

#include <optional>

namespace vornet::files {
class FileServices;
class Trash;
struct TrashedFile;
} // namespace vornet::files
namespace vornet::state {
class Counters;
struct JournalEntry;
} // namespace vornet::state

namespace vornet::actions {

class ActionJournal;
class FileListSelection;
class MainWindowView;
class MessageService;
class SidecarCarrier;
class UndoHistory;

// File › Undo, and the record of every action it can take back.
class UndoOperation
{
public:
    UndoOperation(MainWindowView &view, state::Counters &counters, const files::FileServices &files,
        const files::Trash &trash, MessageService &messages, ActionJournal &journal, UndoHistory &history,
        SidecarCarrier &sidecars, FileListSelection &selection);

    // Journals a change that happened and remembers it for Undo, with the
    // counters as they were before it (before) and the grid name of the
    // target it went to.
    void record(const state::JournalEntry &entry, UndoStep::Kind kind, const state::Counters &before,
        const QString &targetName, const std::optional<files::TrashedFile> &trashed = {}, bool moved = false);
    // Takes back the last action of this run that is not yet undone, or
    // says why it cannot; the counters go back to what they were before
    // that action.
    void Undo();

private:
    void showUndoCommand();
    void showCounters();
    // A RAW+JPEG pair's step: the RAW's file back, then the picture's; where
    // only one comes back, the other's step stays (or leaves the list, when
    // it never can come back) and stays counted.
    void undoPair(PairStep &pair);
    // After a step was taken back: the pictures of the open folder shown as they are now.
    void showUndone(const UndoStep &step);
    // After an undo put the picture back at path: listed, selected and shown
    // when it is in the open folder.
    void showRestored(const QString &path);

    MainWindowView &mView;
    state::Counters &mCounters;
    const files::FileServices &mFiles;
    const files::Trash &mTrash;
    MessageService &mMessages;
    ActionJournal &mJournal;
    UndoHistory &mHistory;
    SidecarCarrier &mSidecars;
    FileListSelection &mSelection;
};

} // namespace vornet::actions
