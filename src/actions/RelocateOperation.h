// SPDX-License-Identifier: MIT
#pragma once

#include "actions/DuplicateResolver.h"
#include "actions/SidecarCarrier.h"
#include "actions/UndoStep.h"
#include "state/Counters.h"

#include <QString>

#include <optional>

namespace vornet::files {
struct FileOutcome;
class FileServices;
class Trash;
struct TrashedFile;
} // namespace vornet::files
namespace vornet::state {
struct JournalEntry;
class TargetTable;
} // namespace vornet::state

namespace vornet::actions {

class ActionWarnings;
class DeleteOperation;
class DuplicateResolver;
class FileListSelection;
class MainWindowView;
class MessageService;
class UndoOperation;

// The relocate operation: the selected picture filed into a target by copy
// or by move, and a duplicate name resolved through the duplicate dialog.
class RelocateOperation
{
public:
    RelocateOperation(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
        const files::FileServices &files, MessageService &messages, DuplicateResolver &duplicates,
        const files::Trash &trash, ActionWarnings &warnings, FileListSelection &selection,
        SidecarCarrier &sidecars, UndoOperation &undo, DeleteOperation &deletion);

    // Files the selected file into the slot of the grid's current cell.
    void StringGrid1Click();

    // The folder of the slot of the grid's current cell when a file can be
    // filed there (an existing folder other than the open one); empty when
    // not, which StringGrid1Click then says.
    QString usableTargetDir() const;
    // Shows the duplicate dialog for the selected file against dest in dir
    // and gives its choice; nothing when it was not shown to the end (the
    // two are one file, or the window closed meanwhile).
    std::optional<DuplicateOutcome> askDuplicate(const QString &dir, const QString &dest);
    // Moves the selected file into dir under the dialog's new name, as its
    // Rename does.
    void renameSelectedInto(const QString &dir);

private:
    void startFiling();
    // StringGrid1Click; checkShown false when the caller has just checked.
    void fileSelected(bool checkShown);
    // Incoming and existing are one file: says so and gives true.
    bool sameAsExisting(const QString &dest);
    void resolveDuplicate(const QString &dir, const QString &dest);
    // Overwrite: the incoming picture replaces the existing file in one step;
    // a target that refuses it brings the dialog back.
    void overwrite(const QString &dest);
    // Overwrite with Delete to Trash on a file system without hard links.
    void overwriteWithoutLinks(const QString &dest, const SidecarCarrier::Plan &sidecars);
    // Counts and reports an Overwrite by its outcome; trashed is where the
    // replaced file went, empty when it is gone for good.
    void finishOverwrite(const files::FileOutcome &outcome, int index, const QString &source,
        const QString &dest, const std::optional<files::TrashedFile> &trashed,
        const SidecarCarrier::Plan &sidecars);
    void fileInto(const QString &dest);
    void renameInto(const QString &dir);
    // Counts and reports a move (a filing in move mode, or a rename) by its outcome.
    // entry is written to the journal when the picture arrived.
    // replaced: for an Overwrite, where the replaced file went in the trash.
    void finishMove(const files::FileOutcome &moved, int index, const QString &source, const QString &failure,
        const state::JournalEntry &entry, const SidecarCarrier::Plan &sidecars,
        const std::optional<files::TrashedFile> &replaced = {});
    void countTransfer();
    // The filing under way recorded for Undo.
    void record(const state::JournalEntry &entry, UndoStep::Kind kind,
        const std::optional<files::TrashedFile> &trashed = {}, bool moved = false);

    MainWindowView &mView;
    state::Counters &mCounters;
    const state::TargetTable &mTargets;
    const files::FileServices &mFiles;
    MessageService &mMessages;
    DuplicateResolver &mDuplicates;
    const files::Trash &mTrash;
    ActionWarnings &mWarnings;
    FileListSelection &mSelection;
    SidecarCarrier &mSidecars;
    UndoOperation &mUndo;
    DeleteOperation &mDelete;
    // The counters before the filing under way, for its undo step.
    state::Counters mBefore { QLatin1Char('.') };
    QString mTargetName; // the grid name of the target being filed into
};

} // namespace vornet::actions
