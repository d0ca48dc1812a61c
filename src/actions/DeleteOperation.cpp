// SPDX-License-Identifier: MIT
#include "DeleteOperation.h"

#include "actions/ActionJournal.h"
#include "actions/ActionWarnings.h"
#include "actions/FileListSelection.h"
#include "actions/MainWindowView.h"
#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "actions/SidecarCarrier.h"
#include "actions/UndoOperation.h"
#include "files/FileServices.h"
#include "files/Trash.h"
#include "state/Counters.h"
#include "state/Journal.h"

#include <optional>

namespace vornet::actions {

DeleteOperation::DeleteOperation(MainWindowView &view, state::Counters &counters,
    const files::FileServices &files, MessageService &messages, const files::Trash &trash,
    ActionWarnings &warnings, FileListSelection &selection, SidecarCarrier &sidecars, UndoOperation &undo)
    : mView(view)
    , mCounters(counters)
    , mFiles(files)
    , mMessages(messages)
    , mTrash(trash)
    , mWarnings(warnings)
    , mSelection(selection)
    , mSidecars(sidecars)
    , mUndo(undo)
{ }

void DeleteOperation::DeleteClick()
{
    // With nothing selected the preview still reports the previous picture:
    // there is nothing to delete and nothing to count.
    const QString path = mView.selectedFilePath();
    if (mView.selectedIndex() < 0 || path.isEmpty())
        return;
    // A file that is gone fails to delete, which says why and re-reads the list.
    if (mSelection.checkSelected() == FileListSelection::Selected::Changed)
        return;
    const qint64 size = mView.previewInfo().fileSize;
    const int index = mView.selectedIndex();
    const state::Counters before = mCounters;
    const SidecarCarrier::Plan sidecars { mSidecars.sidecarsOf(path), {} };
    state::JournalEntry entry { JournalAction::Delete, size, path, {}, {} };
    std::optional<files::TrashedFile> trashedFile;
    if (mDeleteToTrash) {
        const files::TrashOutcome trashed = mTrash.moveToTrash(path);
        if (!trashed.ok()) {
            mWarnings.warnTrashFailed(path, trashed.errorText);
            mSelection.reselectAfterFailedDelete(index, fileNamePart(path));
            return;
        }
        entry.action = JournalAction::Trash;
        entry.trash = trashed.file.trashedPath;
        trashedFile = trashed.file;
    } else {
        const files::FileOutcome deleted = mFiles.deleteFile(path);
        if (!deleted.ok()) {
            mMessages.showWarning(
                withReason(deleteFailed(), deleted.errorText), MessageService::WarningButtons::Ok);
            mSelection.reselectAfterFailedDelete(index, fileNamePart(path));
            return;
        }
    }
    mCounters.countDeletion(size);
    mView.setLabel4(mCounters.spaceSavedText());
    // A delete goes to no target: its step names none.
    mUndo.record(
        entry, trashedFile ? UndoStep::Kind::Trash : UndoStep::Kind::DeleteForGood, before, {}, trashedFile);
    mSidecars.carry(
        sidecars, trashedFile ? SidecarCarrier::Way::Trash : SidecarCarrier::Way::Delete, path, {}, false);
    ReselectAfterRemoval(index);
}

void DeleteOperation::ReselectAfterRemoval(int index)
{
    mSelection.reselectAfterRemoval(index);
}

} // namespace vornet::actions
