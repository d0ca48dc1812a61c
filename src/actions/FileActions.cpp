// SPDX-License-Identifier: MIT
#include "FileActions.h"

#include "actions/DuplicateResolver.h"
#include "actions/MainWindowView.h"
#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "files/FileServices.h"
#include "state/Counters.h"
#include "state/TargetTable.h"

#include <QDir>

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
} // namespace

FileActions::FileActions(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
    const files::FileServices &files, actions::MessageService &messages, DuplicateResolver &duplicates)
    : mView(view)
    , mCounters(counters)
    , mTargets(targets)
    , mFiles(files)
    , mMessages(messages)
    , mDuplicates(duplicates)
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
    const files::FileOutcome deleted = mFiles.deleteFile(path);
    if (!deleted.ok()) {
        mMessages.showWarning(withReason(DeleteFailed, deleted.errorText), Buttons::Ok);
        reselectAfterFailedDelete(index, fileNamePart(path));
        return;
    }
    mCounters.countDeletion(size);
    mView.setLabel4(mCounters.spaceSavedText());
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
    const QString dir = mTargets.TargetDir(state::SlotOfCell(cell.column, cell.row));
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
    if (mView.isTerminating()) {
        // The window closed while the existing picture was decoding.
        mView.setPreviewOverlayText(QString());
        return;
    }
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
    const files::FileOutcome outcome
        = mTargets.MoveFiles() ? mFiles.replaceByMove(source, dest) : mFiles.replaceByCopy(source, dest);
    if (outcome.result == FileResult::ReplaceRefused) {
        // As when the existing file could not be deleted: the dialog comes
        // up again (or, if the name was freed meanwhile, the picture is filed).
        fileSelected(false);
        return;
    }
    if (mTargets.MoveFiles()) {
        finishMove(outcome, index, source, CopyFailed);
        return;
    }
    if (outcome.ok()) {
        countTransfer();
        reportLostAttributes(outcome);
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
    finishMove(mFiles.moveFile(source, joinPath(dir, name)), index, source, RenameFailed);
}

void FileActions::fileInto(const QString &dest)
{
    const QString source = mView.selectedFilePath();
    if (!mTargets.MoveFiles()) {
        const files::FileOutcome copied = mFiles.copyFile(source, dest);
        if (copied.ok()) {
            countTransfer();
            reportLostAttributes(copied);
        } else {
            mMessages.showWarning(withReason(CopyFailed, copied.errorText), Buttons::Ok);
        }
        return;
    }

    const int index = mView.selectedIndex();
    finishMove(mFiles.moveFile(source, dest), index, source, CopyFailed);
}

void FileActions::finishMove(
    const files::FileOutcome &moved, int index, const QString &source, const QString &failure)
{
    switch (moved.result) {
    case FileResult::Done:
        countTransfer();
        reportLostAttributes(moved);
        ReselectAfterRemoval(index);
        break;
    case FileResult::SourceKept:
        // The copy is there, so it counts; the source could not be deleted.
        countTransfer();
        reportLostAttributes(moved);
        mMessages.showWarning(sourceKeptMessage(moved.errorText), Buttons::Ok);
        reselectAfterFailedDelete(index, fileNamePart(source));
        break;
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

void FileActions::reportLostAttributes(const files::FileOutcome &outcome)
{
    if (!outcome.attributesLost || mLostAttributesReported)
        return;
    mLostAttributesReported = true;
    mMessages.showWarning(AttributesLost, Buttons::Ok);
}

} // namespace vornet::actions
