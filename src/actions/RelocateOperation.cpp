// SPDX-License-Identifier: MIT
#include "RelocateOperation.h"

#include "actions/ActionJournal.h"
#include "actions/ActionWarnings.h"
#include "actions/DeleteOperation.h"
#include "actions/DuplicateResolver.h"
#include "actions/FileListSelection.h"
#include "actions/MainWindowView.h"
#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "actions/UndoOperation.h"
#include "files/FileNames.h"
#include "files/FileServices.h"
#include "files/Trash.h"
#include "state/Journal.h"
#include "state/TargetTable.h"

#include <QCoreApplication>
#include <QDir>

namespace vornet::actions {

using files::FileResult;
using Buttons = MessageService::WarningButtons;

namespace {
QString copyFailed()
{
    return QCoreApplication::translate("vornet::RelocateOperation", "Copy Failed!");
}
QString renameFailed()
{
    return QCoreApplication::translate("vornet::RelocateOperation", "Rename Failed!");
}
QString sameFolder()
{
    return QCoreApplication::translate("vornet::RelocateOperation", "Source and destination are the same!");
}

// "Delete Failed!" alone would read as if the filing had failed too.
QString sourceKeptMessage(const QString &reason)
{
    const QString kept = QCoreApplication::translate(
        "vornet::RelocateOperation", "The picture was filed, but the original could not be removed");
    return withReason(deleteFailed(), reason.isEmpty() ? kept : kept + QStringLiteral(": ") + reason);
}

// Another program replaced the original, or wrote into it, while it was
// copied: what is under its name now is not what was filed, so it stays.
QString sourceChangedMessage(const QString &source)
{
    return QCoreApplication::translate("vornet::RelocateOperation",
        "The picture was filed, but the original was changed meanwhile and was kept: %1")
        .arg(files::displayName(fileNamePart(source)));
}
} // namespace

RelocateOperation::RelocateOperation(MainWindowView &view, state::Counters &counters,
    const state::TargetTable &targets, const files::FileServices &files, MessageService &messages,
    DuplicateResolver &duplicates, const files::Trash &trash, ActionWarnings &warnings,
    FileListSelection &selection, SidecarCarrier &sidecars, UndoOperation &undo, DeleteOperation &deletion)
    : mView(view)
    , mCounters(counters)
    , mTargets(targets)
    , mFiles(files)
    , mMessages(messages)
    , mDuplicates(duplicates)
    , mTrash(trash)
    , mWarnings(warnings)
    , mSelection(selection)
    , mSidecars(sidecars)
    , mUndo(undo)
    , mDelete(deletion)
{ }

void RelocateOperation::StringGrid1Click()
{
    fileSelected(true);
}

void RelocateOperation::fileSelected(bool checkShown)
{
    const QString source = mView.selectedFilePath();
    if (mView.selectedIndex() < 0 || source.isEmpty())
        return;

    const state::GridCell cell = mView.targetGridCurrentCell();
    const QString dir = mTargets.TargetDir(state::SlotOfCell(cell.column, cell.row));
    startFiling();
    // Only absolute texts name a directory; "Undefined" never does.
    const bool absolute = !dir.isEmpty() && !QDir::isRelativePath(dir);
    if (absolute && mFiles.sameDirectory(dir, mView.currentDirectory())) {
        mMessages.showWarning(sameFolder(), Buttons::Abort);
        return;
    }
    if (!absolute || !mFiles.directoryExists(dir)) {
        mMessages.showWarning(
            QCoreApplication::translate("vornet::RelocateOperation", "Directory is not valid!"), Buttons::Ok);
        return;
    }

    if (checkShown && !mSelection.fileableAsShown())
        return;
    const QString dest = joinPath(dir, fileNamePart(source));
    if (mFiles.fileExists(dest))
        resolveDuplicate(dir, dest);
    else
        fileInto(dest);
}

void RelocateOperation::startFiling()
{
    const state::GridCell cell = mView.targetGridCurrentCell();
    mBefore = mCounters;
    mTargetName = mTargets.name(state::SlotOfCell(cell.column, cell.row));
}

QString RelocateOperation::usableTargetDir() const
{
    const state::GridCell cell = mView.targetGridCurrentCell();
    const QString dir = mTargets.TargetDir(state::SlotOfCell(cell.column, cell.row));
    const bool absolute = !dir.isEmpty() && !QDir::isRelativePath(dir);
    if (!absolute || mFiles.sameDirectory(dir, mView.currentDirectory()) || !mFiles.directoryExists(dir))
        return {};
    return dir;
}

void RelocateOperation::renameSelectedInto(const QString &dir)
{
    startFiling();
    renameInto(dir);
}

bool RelocateOperation::sameAsExisting(const QString &dest)
{
    // A link on either side, or a second instance, can make the "existing"
    // file the incoming one itself: deleting either would lose the only copy.
    if (!mFiles.isSameFile(mView.selectedFilePath(), dest))
        return false;
    mMessages.showWarning(sameFolder(), Buttons::Abort);
    return true;
}

std::optional<DuplicateOutcome> RelocateOperation::askDuplicate(const QString &dir, const QString &dest)
{
    if (sameAsExisting(dest))
        return std::nullopt;
    mView.setPreviewOverlayText(QCoreApplication::translate("vornet::RelocateOperation", "Duplicate Filename!"));
    mDuplicates.prepare(dest, dir);
    const DuplicateOutcome outcome = mDuplicates.show();
    mView.setPreviewOverlayText(QString());
    return outcome;
}

void RelocateOperation::resolveDuplicate(const QString &dir, const QString &dest)
{
    const std::optional<DuplicateOutcome> asked = askDuplicate(dir, dest);
    if (!asked)
        return;
    const DuplicateOutcome outcome = *asked;

    switch (outcome) {
    case DuplicateOutcome::Delete:
        // Links may have made the two one file while the dialog was up; the
        // delete itself looks at whether the incoming picture is as shown.
        if (sameAsExisting(dest))
            break;
        mDelete.DeleteClick();
        break;
    case DuplicateOutcome::Overwrite:
        // The incoming picture may have changed while the dialog was open.
        if (sameAsExisting(dest) || !mSelection.fileableAsShown())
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

void RelocateOperation::overwrite(const QString &dest)
{
    const QString source = mView.selectedFilePath();
    const int index = mView.selectedIndex();
    const SidecarCarrier::Plan sidecars { mSidecars.sidecarsOf(source), mSidecars.sidecarsOf(dest) };
    // With the trash, the old file is linked into it first: from then on it
    // is whole in the trash, and the name holds it until the replacement
    // takes the name in one step. A replacement that fails takes the link
    // back, and the old file is where it was.
    std::optional<files::TrashedFile> replaced;
    if (mDelete.deleteToTrash()) {
        const files::TrashOutcome linked = mTrash.linkIntoTrash(dest);
        if (linked.result == files::TrashResult::NoLinks) {
            overwriteWithoutLinks(dest, sidecars);
            return;
        }
        if (!linked.ok()) {
            mWarnings.warnTrashFailed(dest, linked.errorText);
            return;
        }
        replaced = linked.file;
    }
    const files::FileOutcome outcome
        = mTargets.MoveFiles() ? mFiles.replaceByMove(source, dest) : mFiles.replaceByCopy(source, dest);
    const bool arrived = outcome.arrived();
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

void RelocateOperation::overwriteWithoutLinks(const QString &dest, const SidecarCarrier::Plan &sidecars)
{
    // No hard links and no exchanging rename here (FAT, exFAT), or a link
    // refused with EPERM (another user's file under protected_hardlinks): the
    // old file goes into the trash first, and the name is empty until the new
    // copy arrives. A copy that fails brings the old file back from the trash.
    const QString source = mView.selectedFilePath();
    const int index = mView.selectedIndex();
    const files::TrashOutcome trashed = mTrash.moveToTrash(dest);
    if (!trashed.ok()) {
        mWarnings.warnTrashFailed(dest, trashed.errorText);
        return;
    }
    const files::FileOutcome outcome
        = mTargets.MoveFiles() ? mFiles.moveFile(source, dest) : mFiles.copyFile(source, dest);
    if (!outcome.arrived()) {
        const files::RestoreOutcome back = mTrash.restore(trashed.file);
        QString failure = withReason(copyFailed(), outcome.errorText);
        // Then the old picture stays where the trash has it, and the user
        // learns where.
        if (!back.ok())
            failure += QCoreApplication::translate(
                "vornet::RelocateOperation", "\nThe replaced picture is in the trash: %1")
                           .arg(files::displayName(trashed.file.trashedPath));
        mMessages.showWarning(failure, Buttons::Ok);
        return;
    }
    finishOverwrite(outcome, index, source, dest, trashed.file, sidecars);
}

void RelocateOperation::finishOverwrite(const files::FileOutcome &outcome, int index, const QString &source,
    const QString &dest, const std::optional<files::TrashedFile> &trashed,
    const SidecarCarrier::Plan &sidecars)
{
    const state::JournalEntry entry { JournalAction::Overwrite, mView.previewInfo().fileSize, source, dest,
        trashed ? trashed->trashedPath : QString() };
    if (mTargets.MoveFiles()) {
        finishMove(outcome, index, source, copyFailed(), entry, sidecars, trashed);
        return;
    }
    if (outcome.ok()) {
        countTransfer();
        record(entry, trashed ? UndoStep::Kind::Overwrite : UndoStep::Kind::OverwriteForGood, trashed);
        mWarnings.reportLostAttributes(outcome);
        mSidecars.carry(sidecars, SidecarCarrier::Way::Copy, source, dest, trashed.has_value());
    } else {
        mMessages.showWarning(withReason(copyFailed(), outcome.errorText), Buttons::Ok);
    }
}

void RelocateOperation::renameInto(const QString &dir)
{
    if (!mSelection.fileableAsShown())
        return;
    const QString name = mDuplicates.newName();
    // A name with "/" (or "." / "..") would leave the target folder.
    if (!isPlainFileName(name)) {
        mMessages.showWarning(renameFailed(), Buttons::Ok);
        return;
    }
    const int index = mView.selectedIndex();
    const QString source = mView.selectedFilePath();
    const QString dest = joinPath(dir, name);
    const SidecarCarrier::Plan sidecars { mSidecars.sidecarsOf(source), {} };
    finishMove(mFiles.moveFile(source, dest), index, source, renameFailed(),
        { JournalAction::Rename, mView.previewInfo().fileSize, source, dest, {} }, sidecars);
}

void RelocateOperation::fileInto(const QString &dest)
{
    const QString source = mView.selectedFilePath();
    const SidecarCarrier::Plan sidecars { mSidecars.sidecarsOf(source), {} };
    if (!mTargets.MoveFiles()) {
        const files::FileOutcome copied = mFiles.copyFile(source, dest);
        if (copied.ok()) {
            countTransfer();
            record({ JournalAction::Copy, mView.previewInfo().fileSize, source, dest, {} },
                UndoStep::Kind::Copy);
            mWarnings.reportLostAttributes(copied);
            mSidecars.carry(sidecars, SidecarCarrier::Way::Copy, source, dest, false);
        } else {
            mMessages.showWarning(withReason(copyFailed(), copied.errorText), Buttons::Ok);
        }
        return;
    }

    const int index = mView.selectedIndex();
    finishMove(mFiles.moveFile(source, dest), index, source, copyFailed(),
        { JournalAction::Move, mView.previewInfo().fileSize, source, dest, {} }, sidecars);
}

void RelocateOperation::finishMove(const files::FileOutcome &moved, int index, const QString &source,
    const QString &failure, const state::JournalEntry &entry, const SidecarCarrier::Plan &sidecars,
    const std::optional<files::TrashedFile> &replaced)
{
    const bool overwrote = entry.action == JournalAction::Overwrite;
    const UndoStep::Kind overwriteKind
        = replaced ? UndoStep::Kind::Overwrite : UndoStep::Kind::OverwriteForGood;
    const UndoStep::Kind movedKind
        = entry.action == JournalAction::Rename ? UndoStep::Kind::Rename : UndoStep::Kind::Move;
    switch (moved.result) {
    case FileResult::Done:
        countTransfer();
        record(entry, overwrote ? overwriteKind : movedKind, replaced, true);
        mWarnings.reportLostAttributes(moved);
        mSidecars.carry(sidecars, SidecarCarrier::Way::Move, source, entry.target, replaced.has_value());
        mDelete.ReselectAfterRemoval(index);
        break;
    case FileResult::SourceKept:
    case FileResult::SourceChanged: {
        // The copy is there, so it counts; the source could not be deleted,
        // or was another file by then, so what happened is a copy.
        countTransfer();
        state::JournalEntry copied = entry;
        if (!overwrote)
            copied.action = JournalAction::Copy;
        record(copied, overwrote ? overwriteKind : UndoStep::Kind::Copy, replaced, false);
        mWarnings.reportLostAttributes(moved);
        // The picture stayed, so its sidecars stay too, and copies go along.
        mSidecars.carry(sidecars, SidecarCarrier::Way::Copy, source, entry.target, replaced.has_value());
        mMessages.showWarning(moved.result == FileResult::SourceKept ? sourceKeptMessage(moved.errorText)
                                                                     : sourceChangedMessage(source),
            Buttons::Ok);
        mSelection.reselectAfterFailedDelete(index, fileNamePart(source));
        break;
    }
    case FileResult::TargetExists:
    case FileResult::Failed:
    case FileResult::ReplaceRefused:
        mMessages.showWarning(withReason(failure, moved.errorText), Buttons::Ok);
        break;
    }
}

void RelocateOperation::countTransfer()
{
    // The size is the preview's at the moment of counting.
    mCounters.countTransfer(mView.previewInfo().fileSize);
    mView.setLabel6(mCounters.kTransferredText());
    mView.setLabel7(mCounters.filesTransferredText());
}

void RelocateOperation::record(const state::JournalEntry &entry, UndoStep::Kind kind,
    const std::optional<files::TrashedFile> &trashed, bool moved)
{
    mUndo.record(entry, kind, mBefore, mTargetName, trashed, moved);
}

} // namespace vornet::actions
