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
    if (PairStep *pair = mHistory.last().asPair()) {
        undoPair(*pair);
        return;
    }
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
    showCounters();
    showUndoCommand();
    showUndone(*step);
}

void UndoOperation::undoPair(PairStep &pair)
{
    UndoContext context(mFiles, mTrash, mJournal, mMessages, mHistory.hasStepBeforeLast());
    // Last first: the RAW went after its picture.
    const UndoEnd rawEnd = pair.raw->undo(context);
    if (rawEnd == UndoEnd::Undone)
        mSidecars.bringBack(*pair.raw);
    const UndoEnd pictureEnd = pair.picture->undo(context);
    if (pictureEnd == UndoEnd::Undone)
        mSidecars.bringBack(*pair.picture);

    if (rawEnd == UndoEnd::Undone && pictureEnd == UndoEnd::Undone) {
        const std::unique_ptr<UndoStep> step = mHistory.takeLast();
        mCounters = step->countersAfterUndo();
        showCounters();
        showUndoCommand();
        showUndone(*step);
        return;
    }
    if (rawEnd == UndoEnd::Refused && pictureEnd == UndoEnd::Refused)
        return;
    if (rawEnd == UndoEnd::ForGood && pictureEnd == UndoEnd::ForGood) {
        mHistory.dropRefused(mCounters);
        showUndoCommand();
        return;
    }

    // One file's step stays: the one that did not come back (refused, it may
    // later; for good, it leaves the list). What it counted stays counted,
    // and so does what a file that never can come back counted.
    const bool pictureStays
        = pictureEnd != UndoEnd::Undone && (rawEnd != UndoEnd::Refused || pictureEnd == UndoEnd::Refused);
    std::unique_ptr<UndoStep> &kept = pictureStays ? pair.picture : pair.raw;
    const UndoEnd keptEnd = pictureStays ? pictureEnd : rawEnd;
    const UndoEnd otherEnd = pictureStays ? rawEnd : pictureEnd;
    const bool otherUndone = otherEnd == UndoEnd::Undone;
    std::unique_ptr<UndoStep> undone;
    if (otherUndone)
        undone = std::move(pictureStays ? pair.raw : pair.picture);
    QList<state::CountedFile> later = pair.laterCounted;
    if (otherUndone) {
        kept->counters = pair.counters;
        state::Counters now = pair.counters;
        for (const state::CountedFile &file :
            (pictureStays ? pair.pictureCounted : pair.rawCounted) + later) {
            if (file.kind == state::CountedFile::Kind::Deletion)
                now.countDeletion(file.sizeBytes);
            else
                now.countTransfer(file.sizeBytes);
        }
        mCounters = now;
    } else if (!pictureStays) {
        // The picture's step leaves the list for good: the RAW's counters
        // were taken after it, so they hold its count already.
    } else {
        later = pair.rawCounted + later;
    }
    kept->laterCounted = later;
    kept->menuNote.clear();
    mHistory.replaceLast(std::move(kept));
    if (keptEnd == UndoEnd::ForGood)
        mHistory.dropRefused(mCounters);
    showCounters();
    showUndoCommand();
    if (undone)
        showUndone(*undone);
}

void UndoOperation::showCounters()
{
    mView.setLabel4(hasCounted(mCounters, state::CountedFile::Kind::Deletion) ? mCounters.spaceSavedText()
                                                                              : spaceSavedCaption());
    const bool transferred = hasCounted(mCounters, state::CountedFile::Kind::Transfer);
    mView.setLabel6(transferred ? mCounters.kTransferredText() : kTransferredCaption());
    mView.setLabel7(transferred ? mCounters.filesTransferredText() : filesTransferredCaption());
}

void UndoOperation::showUndone(const UndoStep &step)
{
    if (step.restoresSource())
        showRestored(step.source);
    // The user may be browsing the target meanwhile: the picture left it.
    if (!step.target.isEmpty() && mFiles.sameDirectory(folderOf(step.target), mView.currentDirectory())) {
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
