// SPDX-License-Identifier: MIT
#include "FileActions.h"

#include "actions/DuplicateResolver.h"
#include "actions/MainWindowView.h"
#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "files/FileNames.h"
#include "files/FileServices.h"
#include "files/Sidecars.h"
#include "files/Trash.h"
#include "state/Counters.h"
#include "state/Journal.h"
#include "state/TargetTable.h"

#include <QDir>

#include <algorithm>

namespace vornet::actions {

using files::FileResult;
using Buttons = actions::MessageService::WarningButtons;

namespace {
const QString DeleteFailed = QStringLiteral("Delete Failed!");
const QString CopyFailed = QStringLiteral("Copy Failed!");
const QString RenameFailed = QStringLiteral("Rename Failed!");
const QString SameFolder = QStringLiteral("Source and destination are the same!");
const QString AttributesLost
    = QStringLiteral("Tags and other extended attributes could not be kept on this drive.");
const QString Delete = QStringLiteral("delete");
const QString Trashed = QStringLiteral("trash");
const QString Copy = QStringLiteral("copy");
const QString Move = QStringLiteral("move");
const QString Overwrite = QStringLiteral("overwrite");
const QString Rename = QStringLiteral("rename");
const QString UndoMove = QStringLiteral("undo move");
const QString UndoRename = QStringLiteral("undo rename");
const QString UndoCopy = QStringLiteral("undo copy");
const QString UndoOverwrite = QStringLiteral("undo overwrite");
const QString UndoTrash = QStringLiteral("undo trash");
// The counter labels before anything is counted, as the window starts.
const QString SpaceSavedCaption = QStringLiteral("Space Saved:");
const QString KTransferredCaption = QStringLiteral("K Transfered:");
const QString FilesTransferredCaption = QStringLiteral("# Transfered:");

// The folder part of a path: "/" for a name in the root.
QString folderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The box's first line stays as it always was; the system's reason, when
// there is one, goes on a line of its own.
QString withReason(const QString &failure, const QString &reason)
{
    return reason.isEmpty() ? failure : failure + QLatin1Char('\n') + reason;
}

// "Delete Failed!" alone would read as if the filing had failed too.
QString sourceKeptMessage(const QString &reason)
{
    const QString kept = QStringLiteral("The picture was filed, but the original could not be removed");
    return withReason(DeleteFailed, reason.isEmpty() ? kept : kept + QStringLiteral(": ") + reason);
}

QString sidecarStayed(const QString &path, const QString &reason)
{
    return QStringLiteral("The sidecar %1 stayed in %2: %3")
        .arg(files::displayName(fileNamePart(path)), files::displayName(folderPart(path)), reason);
}

QString sidecarNotBack(const SidecarChange &change, const QString &reason)
{
    return QStringLiteral("The sidecar %1 did not come back to %2: %3")
        .arg(files::displayName(fileNamePart(change.source)), files::displayName(folderPart(change.source)),
            reason);
}

QString trashFailedMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot move %1 to the trash: %2")
        .arg(files::displayName(fileNamePart(path)), reason);
}
} // namespace

FileActions::FileActions(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
    const files::FileServices &files, actions::MessageService &messages, DuplicateResolver &duplicates,
    const files::Trash &trash, state::Journal &journal)
    : mView(view)
    , mCounters(counters)
    , mTargets(targets)
    , mFiles(files)
    , mMessages(messages)
    , mDuplicates(duplicates)
    , mTrash(trash)
    , mJournal(journal)
{ }

void FileActions::DeleteClick()
{
    // With nothing selected the preview still reports the previous picture:
    // there is nothing to delete and nothing to count.
    const QString path = mView.selectedFilePath();
    if (mView.selectedIndex() < 0 || path.isEmpty())
        return;
    // A file that is gone fails to delete, which says why and re-reads the list.
    if (checkSelected() == Selected::Changed)
        return;
    const qint64 size = mView.previewInfo().fileSize;
    const int index = mView.selectedIndex();
    mBefore = mCounters;
    const SidecarPlan sidecars { sidecarsOf(path), {} };
    state::JournalEntry entry { Delete, size, path, {}, {} };
    std::optional<files::TrashedFile> trashedFile;
    if (mDeleteToTrash) {
        const files::TrashOutcome trashed = mTrash.moveToTrash(path);
        if (!trashed.ok()) {
            warnTrashFailed(path, trashed.errorText);
            reselectAfterFailedDelete(index, fileNamePart(path));
            return;
        }
        entry.action = Trashed;
        entry.trash = trashed.file.trashedPath;
        trashedFile = trashed.file;
    } else {
        const files::FileOutcome deleted = mFiles.deleteFile(path);
        if (!deleted.ok()) {
            mMessages.showWarning(withReason(DeleteFailed, deleted.errorText), Buttons::Ok);
            reselectAfterFailedDelete(index, fileNamePart(path));
            return;
        }
    }
    mCounters.countDeletion(size);
    mView.setLabel4(mCounters.spaceSavedText());
    record(entry, trashedFile ? UndoStep::Kind::Trash : UndoStep::Kind::DeleteForGood, trashedFile);
    carrySidecars(sidecars, trashedFile ? SidecarWay::Trash : SidecarWay::Delete, path, {}, false);
    ReselectAfterRemoval(index);
}

FileActions::Selected FileActions::checkSelected()
{
    // A file replaced or rewritten since its picture was shown is not the
    // one the user decided on: it is shown as it is now instead.
    const std::optional<files::FileStamp> now = mFiles.stampOf(mView.selectedFilePath());
    if (!now)
        return Selected::Gone;
    if (now == mView.shownFileStamp())
        return Selected::AsShown;
    mView.FileListBox1Change();
    return Selected::Changed;
}

bool FileActions::fileableAsShown()
{
    switch (checkSelected()) {
    case Selected::AsShown:
        return true;
    case Selected::Changed:
        return false;
    case Selected::Gone:
        break;
    }
    reselectAfterFailedDelete(mView.selectedIndex(), fileNamePart(mView.selectedFilePath()));
    return false;
}

void FileActions::ReselectAfterRemoval(int index)
{
    mView.rereadFileList();
    selectAfterReread(index);
}

void FileActions::reselectAfterFailedDelete(int index, const QString &name)
{
    // The delete may have failed because another program removed the file:
    // the list shows what is there. A file still there is found by its name,
    // as files that came or went meanwhile move it; a vanished one is
    // followed as after a removal.
    mView.rereadFileList();
    const int kept = mView.indexOfFile(name);
    selectAfterReread(kept >= 0 ? kept : index);
}

void FileActions::selectAfterReread(int index)
{
    mView.focusFileList();
    mView.setSelectedIndex(index);
    mView.FileListBox1Change();
}

void FileActions::StringGrid1Click()
{
    fileSelected(true);
}

void FileActions::fileSelected(bool checkShown)
{
    const QString source = mView.selectedFilePath();
    if (mView.selectedIndex() < 0 || source.isEmpty())
        return;

    const state::GridCell cell = mView.targetGridCurrentCell();
    const int slot = state::SlotOfCell(cell.column, cell.row);
    const QString dir = mTargets.TargetDir(slot);
    mBefore = mCounters;
    mTargetName = mTargets.name(slot);
    // Only absolute texts name a directory; "Undefined" never does.
    const bool absolute = !dir.isEmpty() && !QDir::isRelativePath(dir);
    if (absolute && mFiles.sameDirectory(dir, mView.currentDirectory())) {
        mMessages.showWarning(SameFolder, Buttons::Abort);
        return;
    }
    if (!absolute || !mFiles.directoryExists(dir)) {
        mMessages.showWarning(QStringLiteral("Directory is not valid!"), Buttons::Ok);
        return;
    }

    if (checkShown && !fileableAsShown())
        return;
    const QString dest = joinPath(dir, fileNamePart(source));
    if (mFiles.fileExists(dest))
        resolveDuplicate(dir, dest);
    else
        fileInto(dest);
}

bool FileActions::sameAsExisting(const QString &dest)
{
    // A link on either side, or a second instance, can make the "existing"
    // file the incoming one itself: deleting either would lose the only copy.
    if (!mFiles.isSameFile(mView.selectedFilePath(), dest))
        return false;
    mMessages.showWarning(SameFolder, Buttons::Abort);
    return true;
}

void FileActions::resolveDuplicate(const QString &dir, const QString &dest)
{
    if (sameAsExisting(dest))
        return;
    mView.setPreviewOverlayText(QStringLiteral("Duplicate Filename!"));
    mDuplicates.prepare(dest, dir);
    const DuplicateOutcome outcome = mDuplicates.show();
    mView.setPreviewOverlayText(QString());

    switch (outcome) {
    case DuplicateOutcome::Delete:
        // Links may have made the two one file while the dialog was up; the
        // delete itself looks at whether the incoming picture is as shown.
        if (sameAsExisting(dest))
            break;
        DeleteClick();
        break;
    case DuplicateOutcome::Overwrite:
        // The incoming picture may have changed while the dialog was open.
        if (sameAsExisting(dest) || !fileableAsShown())
            break;
        overwrite(dest);
        break;
    case DuplicateOutcome::Rename:
        renameInto(dir);
        break;
    case DuplicateOutcome::Cancel:
        break;
    }
}

void FileActions::overwrite(const QString &dest)
{
    const QString source = mView.selectedFilePath();
    const int index = mView.selectedIndex();
    const SidecarPlan sidecars { sidecarsOf(source), sidecarsOf(dest) };
    // With the trash, the old file is linked into it first: from then on it
    // is whole in the trash, and the name holds it until the replacement
    // takes the name in one step. A replacement that fails takes the link
    // back, and the old file is where it was.
    std::optional<files::TrashedFile> replaced;
    if (mDeleteToTrash) {
        const files::TrashOutcome linked = mTrash.linkIntoTrash(dest);
        if (linked.result == files::TrashResult::NoLinks) {
            overwriteWithoutLinks(dest, sidecars);
            return;
        }
        if (!linked.ok()) {
            warnTrashFailed(dest, linked.errorText);
            return;
        }
        replaced = linked.file;
    }
    const files::FileOutcome outcome
        = mTargets.MoveFiles() ? mFiles.replaceByMove(source, dest) : mFiles.replaceByCopy(source, dest);
    const bool arrived = outcome.ok() || outcome.result == FileResult::SourceKept;
    // Should the link not come back out, the trash holds a second name of
    // the old file, which loses nothing.
    if (replaced && !arrived)
        mTrash.takeBackLink(*replaced);
    if (outcome.result == FileResult::ReplaceRefused) {
        // As when the existing file could not be deleted: the dialog comes
        // up again (or, if the name was freed meanwhile, the picture is filed).
        fileSelected(false);
        return;
    }
    finishOverwrite(outcome, index, source, dest, replaced, sidecars);
}

void FileActions::overwriteWithoutLinks(const QString &dest, const SidecarPlan &sidecars)
{
    // No hard links and no exchanging rename here (FAT, exFAT), or a link
    // refused with EPERM (another user's file under protected_hardlinks): the
    // old file goes into the trash first, and the name is empty until the new
    // copy arrives. A copy that fails brings the old file back from the trash.
    const QString source = mView.selectedFilePath();
    const int index = mView.selectedIndex();
    const files::TrashOutcome trashed = mTrash.moveToTrash(dest);
    if (!trashed.ok()) {
        warnTrashFailed(dest, trashed.errorText);
        return;
    }
    const files::FileOutcome outcome
        = mTargets.MoveFiles() ? mFiles.moveFile(source, dest) : mFiles.copyFile(source, dest);
    if (!outcome.ok() && outcome.result != FileResult::SourceKept) {
        const files::RestoreOutcome back = mTrash.restore(trashed.file);
        QString failure = withReason(CopyFailed, outcome.errorText);
        // Then the old picture stays where the trash has it, and the user
        // learns where.
        if (!back.ok())
            failure += QStringLiteral("\nThe replaced picture is in the trash: %1")
                           .arg(files::displayName(trashed.file.trashedPath));
        mMessages.showWarning(failure, Buttons::Ok);
        return;
    }
    finishOverwrite(outcome, index, source, dest, trashed.file, sidecars);
}

void FileActions::finishOverwrite(const files::FileOutcome &outcome, int index, const QString &source,
    const QString &dest, const std::optional<files::TrashedFile> &trashed, const SidecarPlan &sidecars)
{
    const state::JournalEntry entry { Overwrite, mView.previewInfo().fileSize, source, dest,
        trashed ? trashed->trashedPath : QString() };
    if (mTargets.MoveFiles()) {
        finishMove(outcome, index, source, CopyFailed, entry, sidecars, trashed);
        return;
    }
    if (outcome.ok()) {
        countTransfer();
        record(entry, trashed ? UndoStep::Kind::Overwrite : UndoStep::Kind::OverwriteForGood, trashed);
        reportLostAttributes(outcome);
        carrySidecars(sidecars, SidecarWay::Copy, source, dest, trashed.has_value());
    } else {
        mMessages.showWarning(withReason(CopyFailed, outcome.errorText), Buttons::Ok);
    }
}

void FileActions::renameInto(const QString &dir)
{
    if (!fileableAsShown())
        return;
    const QString name = mDuplicates.newName();
    // A name with "/" (or "." / "..") would leave the target folder.
    if (!isPlainFileName(name)) {
        mMessages.showWarning(RenameFailed, Buttons::Ok);
        return;
    }
    const int index = mView.selectedIndex();
    const QString source = mView.selectedFilePath();
    const QString dest = joinPath(dir, name);
    const SidecarPlan sidecars { sidecarsOf(source), {} };
    finishMove(mFiles.moveFile(source, dest), index, source, RenameFailed,
        { Rename, mView.previewInfo().fileSize, source, dest, {} }, sidecars);
}

void FileActions::fileInto(const QString &dest)
{
    const QString source = mView.selectedFilePath();
    const SidecarPlan sidecars { sidecarsOf(source), {} };
    if (!mTargets.MoveFiles()) {
        const files::FileOutcome copied = mFiles.copyFile(source, dest);
        if (copied.ok()) {
            countTransfer();
            record({ Copy, mView.previewInfo().fileSize, source, dest, {} }, UndoStep::Kind::Copy);
            reportLostAttributes(copied);
            carrySidecars(sidecars, SidecarWay::Copy, source, dest, false);
        } else {
            mMessages.showWarning(withReason(CopyFailed, copied.errorText), Buttons::Ok);
        }
        return;
    }

    const int index = mView.selectedIndex();
    finishMove(mFiles.moveFile(source, dest), index, source, CopyFailed,
        { Move, mView.previewInfo().fileSize, source, dest, {} }, sidecars);
}

void FileActions::finishMove(const files::FileOutcome &moved, int index, const QString &source,
    const QString &failure, const state::JournalEntry &entry, const SidecarPlan &sidecars,
    const std::optional<files::TrashedFile> &replaced)
{
    const bool overwrote = entry.action == Overwrite;
    const UndoStep::Kind overwriteKind
        = replaced ? UndoStep::Kind::Overwrite : UndoStep::Kind::OverwriteForGood;
    const UndoStep::Kind movedKind = entry.action == Rename ? UndoStep::Kind::Rename : UndoStep::Kind::Move;
    switch (moved.result) {
    case FileResult::Done:
        countTransfer();
        record(entry, overwrote ? overwriteKind : movedKind, replaced, true);
        reportLostAttributes(moved);
        carrySidecars(sidecars, SidecarWay::Move, source, entry.target, replaced.has_value());
        ReselectAfterRemoval(index);
        break;
    case FileResult::SourceKept: {
        // The copy is there, so it counts; the source could not be deleted,
        // so what happened is a copy.
        countTransfer();
        state::JournalEntry copied = entry;
        if (!overwrote)
            copied.action = Copy;
        record(copied, overwrote ? overwriteKind : UndoStep::Kind::Copy, replaced, false);
        reportLostAttributes(moved);
        // The picture stayed, so its sidecars stay too, and copies go along.
        carrySidecars(sidecars, SidecarWay::Copy, source, entry.target, replaced.has_value());
        mMessages.showWarning(sourceKeptMessage(moved.errorText), Buttons::Ok);
        reselectAfterFailedDelete(index, fileNamePart(source));
        break;
    }
    case FileResult::TargetExists:
    case FileResult::Failed:
    case FileResult::ReplaceRefused:
        mMessages.showWarning(withReason(failure, moved.errorText), Buttons::Ok);
        break;
    }
}

void FileActions::countTransfer()
{
    // The size is the preview's at the moment of counting.
    mCounters.countTransfer(mView.previewInfo().fileSize);
    mView.setLabel6(mCounters.kTransferredText());
    mView.setLabel7(mCounters.filesTransferredText());
}

void FileActions::warnTrashFailed(const QString &path, const QString &reason)
{
    mMessages.showWarning(trashFailedMessage(path, reason), Buttons::Ok);
}

void FileActions::journal(const state::JournalEntry &entry)
{
    if (mJournal.append(entry) || mJournalFailureReported)
        return;
    mJournalFailureReported = true;
    mMessages.showWarning(
        QStringLiteral("Cannot write the journal %1: %2\nWhere pictures go is not recorded.")
            .arg(files::displayName(mJournal.filePath()), mJournal.errorText()),
        Buttons::Ok);
}

void FileActions::record(const state::JournalEntry &entry, UndoStep::Kind kind,
    const std::optional<files::TrashedFile> &trashed, bool moved)
{
    journal(entry);
    UndoStep step;
    step.kind = kind;
    step.source = entry.source;
    step.target = entry.target;
    step.targetName = mTargetName;
    step.moved = moved;
    step.bytes = entry.bytes;
    if (!entry.target.isEmpty())
        step.left = mFiles.stampOf(entry.target);
    if (trashed)
        step.trashed = *trashed;
    step.counters = mBefore;
    mHistory.push(std::move(step));
    showUndoCommand();
}

void FileActions::showUndoCommand()
{
    mView.setUndoCommand(mHistory.menuText(), !mHistory.isEmpty());
}

void FileActions::Undo()
{
    if (mHistory.isEmpty())
        return;
    const UndoStep step = mHistory.last();
    const QString name = files::displayName(fileNamePart(step.source));
    if (step.isBarrier()) {
        const QString gone = step.kind == UndoStep::Kind::DeleteForGood
            ? QStringLiteral("it was deleted for good")
            : QStringLiteral("the file it replaced was deleted for good");
        mMessages.showWarning(
            QStringLiteral("The %1 of %2 cannot be undone: %3. Nothing before it can be undone.")
                .arg(step.verb(), name, gone),
            Buttons::Ok);
        return;
    }
    bool undone = false;
    switch (step.kind) {
    case UndoStep::Kind::Move:
    case UndoStep::Kind::Rename:
        undone = undoMove(step);
        break;
    case UndoStep::Kind::Copy:
        undone = undoCopy(step);
        break;
    case UndoStep::Kind::Overwrite:
        undone = undoOverwrite(step);
        break;
    case UndoStep::Kind::Trash:
        undone = undoTrash(step);
        break;
    case UndoStep::Kind::DeleteForGood:
    case UndoStep::Kind::OverwriteForGood:
        break;
    }
    if (!undone)
        return;
    undoSidecars(step);
    mHistory.dropLast();
    // Undo goes strictly last first, so the counters saved with the action
    // are exactly what they would be had it never happened.
    mCounters = step.counters;
    const bool deleted = std::any_of(mCounters.counted().cbegin(), mCounters.counted().cend(),
        [](const state::CountedFile &f) { return f.kind == state::CountedFile::Kind::Deletion; });
    const bool transferred = std::any_of(mCounters.counted().cbegin(), mCounters.counted().cend(),
        [](const state::CountedFile &f) { return f.kind == state::CountedFile::Kind::Transfer; });
    mView.setLabel4(deleted ? mCounters.spaceSavedText() : SpaceSavedCaption);
    mView.setLabel6(transferred ? mCounters.kTransferredText() : KTransferredCaption);
    mView.setLabel7(transferred ? mCounters.filesTransferredText() : FilesTransferredCaption);
    showUndoCommand();
    if (step.kind != UndoStep::Kind::Copy && (step.kind != UndoStep::Kind::Overwrite || step.moved))
        showRestored(step.source);
    // The user may be browsing the target meanwhile: the picture left it.
    if (!step.target.isEmpty() && mFiles.sameDirectory(folderPart(step.target), mView.currentDirectory())) {
        const int index = mView.selectedIndex();
        mView.rereadFileList();
        selectAfterReread(index);
    }
}

bool FileActions::leftAsItWas(const UndoStep &step) const
{
    return leftAsItWas(step.target, step.left);
}

bool FileActions::leftAsItWas(const QString &path, const std::optional<files::FileStamp> &left) const
{
    // The change time moves with a rename of the file itself; device, inode,
    // size and modification time say whether it is the file left there.
    const std::optional<files::FileStamp> now = mFiles.stampOf(path);
    return now && left && now->device == left->device && now->inode == left->inode && now->size == left->size
        && now->modifiedNs == left->modifiedNs;
}

void FileActions::warnUndo(const UndoStep &step, const QString &reason)
{
    mMessages.showWarning(QStringLiteral("Cannot undo the %1 of %2: %3")
                              .arg(step.verb(), files::displayName(fileNamePart(step.source)), reason),
        Buttons::Ok);
}

QString FileActions::nameTakenReason(const QString &path)
{
    return QStringLiteral("%1 holds a file of that name now").arg(files::displayName(folderPart(path)));
}

QString FileActions::changedReason(const QString &path)
{
    return QStringLiteral("the file in %1 is no longer the one left there")
        .arg(files::displayName(folderPart(path)));
}

bool FileActions::undoMove(const UndoStep &step)
{
    if (!leftAsItWas(step)) {
        warnUndo(step, changedReason(step.target));
        return false;
    }
    if (mFiles.fileExists(step.source)) {
        warnUndo(step, nameTakenReason(step.source));
        return false;
    }
    const files::FileOutcome back = mFiles.moveFile(step.target, step.source);
    switch (back.result) {
    case FileResult::Done:
        break;
    case FileResult::SourceKept:
        // The picture is whole in its folder again; the filed copy stays too.
        mMessages.showWarning(QStringLiteral("%1 is back in %2, but its copy in %3 could not be removed: %4")
                                  .arg(files::displayName(fileNamePart(step.source)),
                                      files::displayName(folderPart(step.source)),
                                      files::displayName(folderPart(step.target)), back.errorText),
            Buttons::Ok);
        break;
    case FileResult::TargetExists:
        warnUndo(step, nameTakenReason(step.source));
        return false;
    case FileResult::Failed:
    case FileResult::ReplaceRefused:
        warnUndo(step, back.errorText);
        return false;
    }
    journal({ step.kind == UndoStep::Kind::Rename ? UndoRename : UndoMove, step.bytes, step.target,
        step.source, {} });
    return true;
}

bool FileActions::undoCopy(const UndoStep &step)
{
    // Removed for good, even with Delete to Trash on: the original is
    // still in its folder.
    if (!leftAsItWas(step)) {
        warnUndo(step, changedReason(step.target));
        return false;
    }
    const files::FileOutcome removed = mFiles.deleteFile(step.target);
    if (!removed.ok()) {
        warnUndo(step, removed.errorText);
        return false;
    }
    journal({ UndoCopy, step.bytes, step.target, {}, {} });
    return true;
}

bool FileActions::undoOverwrite(const UndoStep &step)
{
    if (!leftAsItWas(step)) {
        warnUndo(step, changedReason(step.target));
        return false;
    }
    if (step.moved && mFiles.fileExists(step.source)) {
        warnUndo(step, nameTakenReason(step.source));
        return false;
    }
    if (!mTrash.isStillTrashed(step.trashed)) {
        warnUndo(step, QStringLiteral("the file it replaced is no longer in the trash as it was put there"));
        return false;
    }
    // First the incoming picture goes back (or its copy goes), which frees
    // the name; then the replaced file comes back from the trash under it.
    const files::FileOutcome back
        = step.moved ? mFiles.moveFile(step.target, step.source) : mFiles.deleteFile(step.target);
    if (back.result == FileResult::TargetExists) {
        warnUndo(step, nameTakenReason(step.source));
        return false;
    }
    if (!back.ok() && back.result != FileResult::SourceKept) {
        warnUndo(step, back.errorText);
        return false;
    }
    const files::RestoreOutcome restored = back.ok()
        ? mTrash.restore(step.trashed)
        : files::RestoreOutcome { files::RestoreResult::NameTaken, back.errorText };
    if (!restored.ok()) {
        // The incoming picture is back; the one it replaced is whole where
        // the trash has it, and the user learns where.
        mMessages.showWarning(
            QStringLiteral(
                "The Overwrite of %1 was undone, but the picture it replaced stays in the trash: %2 (%3)")
                .arg(files::displayName(fileNamePart(step.source)),
                    files::displayName(step.trashed.trashedPath), restored.errorText),
            Buttons::Ok);
    }
    journal({ UndoOverwrite, step.bytes, step.target, step.moved ? step.source : QString(),
        restored.ok() ? step.trashed.trashedPath : QString() });
    return true;
}

bool FileActions::undoTrash(const UndoStep &step)
{
    const files::RestoreOutcome restored = mTrash.restore(step.trashed);
    switch (restored.result) {
    case files::RestoreResult::Restored:
        journal({ UndoTrash, step.bytes, step.trashed.trashedPath, step.source, {} });
        return true;
    case files::RestoreResult::NameTaken:
        warnUndo(step, nameTakenReason(step.source));
        break;
    case files::RestoreResult::Changed:
        warnUndo(step, QStringLiteral("it is no longer in the trash as it was put there"));
        break;
    case files::RestoreResult::Failed:
        warnUndo(step, restored.errorText);
        break;
    }
    return false;
}

void FileActions::showRestored(const QString &path)
{
    if (!mFiles.sameDirectory(folderPart(path), mView.currentDirectory()))
        return;
    mView.rereadFileList();
    selectAfterReread(mView.indexOfFile(fileNamePart(path)));
}

void FileActions::reportLostAttributes(const files::FileOutcome &outcome)
{
    if (!outcome.attributesLost || mLostAttributesReported)
        return;
    mLostAttributesReported = true;
    mMessages.showWarning(AttributesLost, Buttons::Ok);
}

} // namespace vornet::actions

namespace vornet::actions {

QStringList FileActions::sidecarsOf(const QString &picturePath) const
{
    const QString folder = folderPart(picturePath);
    QStringList paths;
    for (const QString &name : files::Sidecars::of(folder, fileNamePart(picturePath), mPictures))
        paths << joinPath(folder, name);
    return paths;
}

void FileActions::carrySidecars(const SidecarPlan &plan, SidecarWay way, const QString &picture,
    const QString &dest, bool replacedToTrash)
{
    std::vector<SidecarChange> changes;
    QStringList stayed;
    // The replaced file's go first: they may hold the names the incoming ones take.
    for (const QString &path : plan.replaced)
        removeSidecar(path, replacedToTrash, dest, changes, stayed);
    for (const QString &path : plan.carried) {
        switch (way) {
        case SidecarWay::Delete:
        case SidecarWay::Trash:
            removeSidecar(path, way == SidecarWay::Trash, picture, changes, stayed);
            break;
        case SidecarWay::Copy:
        case SidecarWay::Move:
            fileSidecar(path, way == SidecarWay::Move, picture, dest, changes, stayed);
            break;
        }
    }
    if (!mHistory.isEmpty()) {
        std::vector<SidecarChange> &recorded = mHistory.last().sidecars;
        recorded.insert(recorded.end(), changes.begin(), changes.end());
    }
    if (!stayed.isEmpty())
        mMessages.showWarning(stayed.join(QLatin1Char('\n')), Buttons::Ok);
}

void FileActions::removeSidecar(const QString &path, bool toTrash, const QString &picture,
    std::vector<SidecarChange> &changes, QStringList &stayed)
{
    const std::optional<files::FileStamp> stamp = mFiles.stampOf(path);
    const qint64 bytes = stamp ? stamp->size : 0;
    if (!toTrash) {
        const files::FileOutcome deleted = mFiles.deleteFile(path);
        if (!deleted.ok()) {
            stayed << sidecarStayed(path, deleted.errorText);
            return;
        }
        journal({ Delete, bytes, path, {}, {}, picture });
        return;
    }
    const files::TrashOutcome trashed = mTrash.moveToTrash(path);
    if (!trashed.ok()) {
        stayed << sidecarStayed(path, trashed.errorText);
        return;
    }
    journal({ Trashed, bytes, path, {}, trashed.file.trashedPath, picture });
    SidecarChange change;
    change.kind = SidecarChange::Kind::Trashed;
    change.source = path;
    change.picture = picture;
    change.bytes = bytes;
    change.trashed = trashed.file;
    changes.push_back(std::move(change));
}

void FileActions::fileSidecar(const QString &path, bool move, const QString &picture, const QString &dest,
    std::vector<SidecarChange> &changes, QStringList &stayed)
{
    const QString pictureName = fileNamePart(picture);
    const QString destName = fileNamePart(dest);
    const QString target
        = joinPath(folderPart(dest), files::Sidecars::renamed(fileNamePart(path), pictureName, destName));
    const QString takenReason
        = QStringLiteral("%1 holds a file of that name").arg(files::displayName(folderPart(target)));
    const std::optional<files::FileStamp> stamp = mFiles.stampOf(path);
    const qint64 bytes = stamp ? stamp->size : 0;
    // The copy and the move refuse a taken name themselves; asking first
    // names the reason for the user, not the system's "File exists".
    if (mFiles.fileExists(target)) {
        stayed << sidecarStayed(path, takenReason);
        return;
    }
    const files::FileOutcome outcome = move ? mFiles.moveFile(path, target) : mFiles.copyFile(path, target);
    SidecarChange change;
    change.source = path;
    change.target = target;
    change.picture = picture;
    change.bytes = bytes;
    switch (outcome.result) {
    case FileResult::Done:
        change.kind = move ? SidecarChange::Kind::Moved : SidecarChange::Kind::Copied;
        journal(
            { move ? (pictureName == destName ? Move : Rename) : Copy, bytes, path, target, {}, picture });
        break;
    case FileResult::SourceKept:
        change.kind = SidecarChange::Kind::Copied;
        journal({ Copy, bytes, path, target, {}, picture });
        stayed << sidecarStayed(path,
            QStringLiteral("its copy is in %1, but it could not be removed here: %2")
                .arg(files::displayName(folderPart(target)), outcome.errorText));
        break;
    case FileResult::TargetExists:
        stayed << sidecarStayed(path, takenReason);
        return;
    case FileResult::Failed:
    case FileResult::ReplaceRefused:
        stayed << sidecarStayed(path, outcome.errorText);
        return;
    }
    change.left = mFiles.stampOf(target);
    reportLostAttributes(outcome);
    changes.push_back(std::move(change));
}

void FileActions::undoSidecars(const UndoStep &step)
{
    QStringList stayed;
    for (auto it = step.sidecars.crbegin(); it != step.sidecars.crend(); ++it) {
        const SidecarChange &change = *it;
        switch (change.kind) {
        case SidecarChange::Kind::Moved: {
            if (!leftAsItWas(change.target, change.left)) {
                stayed << sidecarNotBack(change, changedReason(change.target));
                break;
            }
            if (mFiles.fileExists(change.source)) {
                stayed << sidecarNotBack(change, nameTakenReason(change.source));
                break;
            }
            const files::FileOutcome back = mFiles.moveFile(change.target, change.source);
            if (back.result == FileResult::TargetExists) {
                stayed << sidecarNotBack(change, nameTakenReason(change.source));
                break;
            }
            if (!back.ok() && back.result != FileResult::SourceKept) {
                stayed << sidecarNotBack(change, back.errorText);
                break;
            }
            journal({ step.kind == UndoStep::Kind::Rename ? UndoRename : UndoMove, change.bytes,
                change.target, change.source, {}, change.picture });
            if (back.result == FileResult::SourceKept)
                stayed << QStringLiteral(
                    "The sidecar %1 is back in %2, but its copy in %3 could not be removed: %4")
                              .arg(files::displayName(fileNamePart(change.source)),
                                  files::displayName(folderPart(change.source)),
                                  files::displayName(folderPart(change.target)), back.errorText);
            break;
        }
        case SidecarChange::Kind::Copied: {
            const auto copyStays = [&change](const QString &reason) {
                return QStringLiteral("The copy of the sidecar %1 stays in %2: %3")
                    .arg(files::displayName(fileNamePart(change.target)),
                        files::displayName(folderPart(change.target)), reason);
            };
            if (!leftAsItWas(change.target, change.left)) {
                stayed << copyStays(QStringLiteral("it is no longer the one left there"));
                break;
            }
            const files::FileOutcome removed = mFiles.deleteFile(change.target);
            if (!removed.ok()) {
                stayed << copyStays(removed.errorText);
                break;
            }
            journal({ UndoCopy, change.bytes, change.target, {}, {}, change.picture });
            break;
        }
        case SidecarChange::Kind::Trashed: {
            const files::RestoreOutcome restored = mTrash.restore(change.trashed);
            switch (restored.result) {
            case files::RestoreResult::Restored:
                journal({ UndoTrash, change.bytes, change.trashed.trashedPath, change.source, {},
                    change.picture });
                break;
            case files::RestoreResult::NameTaken:
                stayed << sidecarNotBack(change, nameTakenReason(change.source));
                break;
            case files::RestoreResult::Changed:
                stayed << sidecarNotBack(
                    change, QStringLiteral("it is no longer in the trash as it was put there"));
                break;
            case files::RestoreResult::Failed:
                stayed << sidecarNotBack(change, restored.errorText);
                break;
            }
            break;
        }
        }
    }
    if (!stayed.isEmpty())
        mMessages.showWarning(stayed.join(QLatin1Char('\n')), Buttons::Ok);
}

} // namespace vornet::actions
