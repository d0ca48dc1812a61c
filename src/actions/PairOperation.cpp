// SPDX-License-Identifier: MIT
#include "PairOperation.h"

#include "actions/DeleteOperation.h"
#include "actions/FileListSelection.h"
#include "actions/PairMessages.h"
#include "actions/PairResolver.h"
#include "actions/PairView.h"
#include "actions/PathText.h"
#include "actions/RelocateOperation.h"
#include "actions/SidecarCarrier.h"
#include "actions/UndoHistory.h"
#include "files/FileNames.h"
#include "files/FileServices.h"
#include "files/RawJpegPairs.h"
#include "state/Counters.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace vornet::actions {

namespace {
QString rawStayedHeading(const QString &raw, const QString &picture)
{
    return QCoreApplication::translate("vornet::PairOperation", "%1 stayed in %2 without %3.")
        .arg(files::displayName(fileNamePart(raw)), files::displayName(folderOf(raw)),
            files::displayName(fileNamePart(picture)));
}
} // namespace

PairOperation::PairOperation(PairView &view, PairResolver &resolver, PairMessages &messages,
    UndoHistory &history, state::Counters &counters, const files::FileServices &files,
    FileListSelection &selection, DeleteOperation &deletion, RelocateOperation &relocation,
    SidecarCarrier &sidecars)
    : mView(view)
    , mResolver(resolver)
    , mMessages(messages)
    , mHistory(history)
    , mCounters(counters)
    , mFiles(files)
    , mSelection(selection)
    , mDelete(deletion)
    , mRelocate(relocation)
    , mSidecars(sidecars)
{ }

void PairOperation::DeleteClick()
{
    const std::optional<MainWindowView::Partner> partner = mView.selectedPartner();
    if (!partner || mView.selectedIndex() < 0) {
        mDelete.DeleteClick();
        return;
    }
    const QString picture = mView.selectedFilePath();
    mView.hold();
    eachFile(picture, partner->path, [this] { mDelete.DeleteClick(); });
    mView.release(fileNamePart(picture), fileNamePart(partner->path));
}

void PairOperation::StringGrid1Click()
{
    const std::optional<MainWindowView::Partner> partner = mView.selectedPartner();
    if (!partner || mView.selectedIndex() < 0) {
        mRelocate.StringGrid1Click();
        return;
    }
    const QString picture = mView.selectedFilePath();
    const QString raw = partner->path;
    mView.hold();
    // A name taken in the target by either file brings up the dialog once,
    // for the picture, before either moves; its choice is for both.
    const QString dir = mRelocate.usableTargetDir();
    const bool pictureClashes = !dir.isEmpty() && mFiles.fileExists(joinPath(dir, fileNamePart(picture)));
    const bool rawClashes = !dir.isEmpty() && mFiles.fileExists(joinPath(dir, fileNamePart(raw)));
    if (pictureClashes || rawClashes)
        fileWithDuplicate(picture, raw, dir, pictureClashes);
    else
        eachFile(picture, raw, [this] { mRelocate.StringGrid1Click(); });
    mView.release(fileNamePart(picture), fileNamePart(raw));
}

void PairOperation::fileWithDuplicate(
    const QString &picture, const QString &raw, const QString &dir, bool pictureClashes)
{
    if (!mSelection.fileableAsShown())
        return;
    // Only the RAW's name is taken: the dialog weighs the RAW there against
    // the incoming picture.
    mView.actOnPartner(!pictureClashes);
    const std::optional<DuplicateOutcome> outcome
        = mRelocate.askDuplicate(dir, joinPath(dir, fileNamePart(pictureClashes ? picture : raw)));
    mView.actOnPartner(false);
    if (!outcome || *outcome == DuplicateOutcome::Cancel)
        return;
    QString newName;
    if (*outcome == DuplicateOutcome::Rename) {
        newName = mResolver.newName();
        // The dialog checked the picture's new name; the RAW's is checked
        // here, before either file moves.
        const QString rawName = files::RawJpegPairs::renamedPartner(fileNamePart(raw), newName);
        if (isPlainFileName(newName) && mFiles.fileExists(joinPath(dir, rawName))) {
            mMessages.showWarning(
                QCoreApplication::translate(
                    "vornet::PairOperation", "Rename Failed!\n%1 holds a file named %2, so neither file was moved.")
                    .arg(files::displayName(dir), files::displayName(rawName)),
                MessageService::WarningButtons::Ok);
            return;
        }
    }
    mResolver.answer(*outcome, fileNamePart(picture), newName);
    switch (*outcome) {
    case DuplicateOutcome::Delete:
        eachFile(picture, raw, [this] { mDelete.DeleteClick(); });
        break;
    case DuplicateOutcome::Overwrite:
        // The file whose name is taken replaces the one there; the other is
        // filed as it would be alone.
        eachFile(picture, raw, [this] { mRelocate.StringGrid1Click(); });
        break;
    case DuplicateOutcome::Rename:
        eachFile(picture, raw, [this, &dir] { mRelocate.renameSelectedInto(dir); });
        break;
    case DuplicateOutcome::Cancel:
        break;
    }
    mResolver.clear();
}

void PairOperation::eachFile(const QString &picture, const QString &raw, const std::function<void()> &act)
{
    const quint64 before = mHistory.pushes();
    mSidecars.planAhead(raw, fileNamePart(picture));
    const auto forget = qScopeGuard([this] { mSidecars.forgetAhead(); });
    mResolver.nextFile();
    act();
    if (mHistory.pushes() == before)
        return;
    const quint64 afterPicture = mHistory.pushes();
    mMessages.keepWarnings();
    mView.actOnPartner(true);
    mResolver.nextFile();
    // The shared "<base>.xmp" goes with the RAW, the last of the pair, also
    // where its picture stays (a copy).
    mSidecars.setAlongWith(fileNamePart(picture));
    act();
    mSidecars.setAlongWith({});
    mView.actOnPartner(false);
    if (mHistory.pushes() == afterPicture) {
        // Nothing said why when it was changed or removed since it was shown.
        mMessages.showKept(
            rawStayedHeading(raw, picture), QCoreApplication::translate("vornet::PairOperation", "It was changed or removed meanwhile."));
        return;
    }
    mMessages.showKept();
    mHistory.joinPair(before, mCounters);
    mView.setUndoCommand(mHistory.menuText(), !mHistory.isEmpty());
}

} // namespace vornet::actions
