// SPDX-License-Identifier: MIT
#include "UndoOperation.h"

#include "actions/ActionJournal.h"
#include "actions/FileListSelection.h"
#include "actions/MainWindowView.h"
#include "actions/PathText.h"
#include "actions/SidecarCarrier.h"
#include "actions/UndoHistory.h"
#include "files/FileServices.h"
#include "files/Trash.h"
#include "state/Counters.h"
#include "state/Journal.h"

#include <QCoreApplication>
#include <algorithm>

namespace vornet::actions {

namespace {
// The counter labels before anything is counted, as the window starts.
QString spaceSavedCaption()
{
    return QCoreApplication::translate("vornet::UndoOperation", "Space Saved:");
}
QString kTransferredCaption()
{
    return QCoreApplication::translate("vornet::UndoOperation", "K Transfered:");
}
QString filesTransferredCaption()
{
    return QCoreApplication::translate("vornet::UndoOperation", "# Transfered:");
}

bool hasCounted(const state::Counters &counters, state::CountedFile::Kind kind)
{
    return std::any_of(counters.counted().cbegin(), counters.counted().cend(),
        [kind](const state::CountedFile &f) { return f.kind == kind; });
}
} // namespace

UndoOperation::UndoOperation(MainWindowView &view, state::Counters &counters,
    const files::FileServices &files, const files::Trash &trash, MessageService &messages,
    ActionJournal &journal, UndoHistory &history, SidecarCarrier &sidecars, FileListSelection &selection)
    : mView(view)
    , mCounters(counters)
    , mFiles(files)
    , mTrash(trash)
    , mMessages(messages)
    , mJournal(journal)
    , mHistory(history)
    , mSidecars(sidecars)
    , mSelection(selection)
{ }

void UndoOperation::record(const state::JournalEntry &entry, UndoStep::Kind kind,
    const state::Counters &before, const QString &targetName,
    const std::optional<files::TrashedFile> &trashed, bool moved)
{
    mJournal.write(entry);
    std::unique_ptr<UndoStep> step = UndoStep::make(kind);
    step->source = entry.source;
    step->target = entry.target;
    step->targetName = targetName;
    step->moved = moved;
    step->bytes = entry.bytes;
    if (!entry.target.isEmpty())
        step->left = mFiles.stampOf(entry.target);
    if (trashed)
        step->trashed = *trashed;
    step->counters = before;
    mHistory.push(std::move(step));
    showUndoCommand();
}

void UndoOperation::showUndoCommand()
{
    mView.setUndoCommand(mHistory.menuText(), !mHistory.isEmpty());
}

void UndoOperation::Undo()
{
    if (mHistory.isEmpty())
        return;
    UndoContext context(mFiles, mTrash, mJournal, mMessages, mHistory.hasStepBeforeLast());
    const UndoEnd end = mHistory.last().undo(context);
    if (end == UndoEnd::ForGood) {
        // Kept, it would hide every step before it for ever. The step before
        // makes its own checks when it is undone.
        mHistory.dropRefused(mCounters);
        showUndoCommand();
    }
    if (end != UndoEnd::Undone)
        return;
    mSidecars.bringBack(mHistory.last());
    const std::unique_ptr<UndoStep> step = mHistory.takeLast();
    // Undo goes strictly last first, so the counters saved with the action
    // are exactly what they would be had it never happened.
    mCounters = step->countersAfterUndo();
    mView.setLabel4(hasCounted(mCounters, state::CountedFile::Kind::Deletion) ? mCounters.spaceSavedText()
                                                                              : spaceSavedCaption());
    const bool transferred = hasCounted(mCounters, state::CountedFile::Kind::Transfer);
    mView.setLabel6(transferred ? mCounters.kTransferredText() : kTransferredCaption());
    mView.setLabel7(transferred ? mCounters.filesTransferredText() : filesTransferredCaption());
    showUndoCommand();
    if (step->restoresSource())
        showRestored(step->source);
    // The user may be browsing the target meanwhile: the picture left it.
    if (!step->target.isEmpty() && mFiles.sameDirectory(folderOf(step->target), mView.currentDirectory())) {
        const int index = mView.selectedIndex();
        mView.rereadFileList();
        mSelection.selectAfterReread(index);
    }
}

void UndoOperation::showRestored(const QString &path)
{
    if (!mFiles.sameDirectory(folderOf(path), mView.currentDirectory()))
        return;
    mView.rereadFileList();
    mSelection.selectAfterReread(mView.indexOfFile(fileNamePart(path)));
}

} // namespace vornet::actions
