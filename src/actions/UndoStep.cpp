// SPDX-License-Identifier: MIT
#include "UndoStep.h"

#include "actions/ActionJournal.h"
#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "files/FileNames.h"
#include "files/FileServices.h"
#include "state/Journal.h"

#include <QCoreApplication>

namespace vornet::actions {

using files::FileResult;
using Buttons = MessageService::WarningButtons;

LeftFile leftState(
    const files::FileServices &files, const QString &path, const std::optional<files::FileStamp> &left)
{
    // The change time moves with a rename of the file itself; device, inode,
    // size and modification time say whether it is the file left there.
    const std::optional<files::FileStamp> now = files.stampOf(path);
    if (!now)
        return files::FileStamp::surelyNone(path) ? LeftFile::Changed : LeftFile::Unknown;
    return left && now->device == left->device && now->inode == left->inode && now->size == left->size
            && now->modifiedNs == left->modifiedNs
        ? LeftFile::AsLeft
        : LeftFile::Changed;
}

bool leftAsItWas(
    const files::FileServices &files, const QString &path, const std::optional<files::FileStamp> &left)
{
    return leftState(files, path, left) == LeftFile::AsLeft;
}

QString nameTakenReason(const QString &path)
{
    return QCoreApplication::translate("vornet::UndoStep", "%1 holds a file of that name now")
        .arg(files::displayName(folderOf(path)));
}

QString changedReason(const QString &path)
{
    return QCoreApplication::translate("vornet::UndoStep", "the file in %1 is no longer the one left there")
        .arg(files::displayName(folderOf(path)));
}

UndoContext::UndoContext(const files::FileServices &files, const files::Trash &trash, ActionJournal &journal,
    MessageService &messages, bool stepBefore)
    : mFiles(files)
    , mTrash(trash)
    , mJournal(journal)
    , mMessages(messages)
    , mStepBefore(stepBefore)
{ }

UndoEnd UndoContext::refuseChanged(const UndoStep &step, LeftFile left)
{
    const UndoEnd end = left == LeftFile::Changed ? UndoEnd::ForGood : UndoEnd::Refused;
    warn(step, changedReason(step.target), end);
    return end;
}

void UndoContext::warn(const UndoStep &step, const QString &reason, UndoEnd end)
{
    QString text = QCoreApplication::translate("vornet::UndoStep", "Cannot undo the %1 of %2: %3")
                       .arg(step.verb(), files::displayName(fileNamePart(step.source)), reason);
    if (end == UndoEnd::ForGood) {
        text += mStepBefore ? QCoreApplication::translate("vornet::UndoStep",
                    ". It is taken off the list; Undo now takes back the action before it.")
                            : QCoreApplication::translate("vornet::UndoStep", ". It is taken off the list.");
    }
    mMessages.showWarning(text, Buttons::Ok);
}

QString UndoStep::movedBackAction() const
{
    return JournalAction::UndoMove;
}

state::Counters UndoStep::countersAfterUndo() const
{
    state::Counters after = counters;
    for (const state::CountedFile &file : laterCounted) {
        if (file.kind == state::CountedFile::Kind::Deletion)
            after.countDeletion(file.sizeBytes);
        else
            after.countTransfer(file.sizeBytes);
    }
    return after;
}

namespace {

QString pictureName(const UndoStep &step)
{
    return files::displayName(fileNamePart(step.source));
}

// The picture's name in the menu: a pair's says so.
QString menuName(const UndoStep &step)
{
    return pictureName(step) + step.menuNote;
}

// "Undo Move of beach.jpg to Keep".
QString filingMenuText(const UndoStep &step)
{
    return QCoreApplication::translate("vornet::UndoStep", "Undo %1 of %2 to %3").arg(step.verb(), menuName(step), step.targetName);
}

// A filing by move: the picture goes back from the target.
class MoveStep : public UndoStep
{
public:
    QString verb() const override { return QCoreApplication::translate("vornet::UndoStep", "Move"); }
    QString menuText() const override { return filingMenuText(*this); }
    UndoEnd undo(UndoContext &context) const override
    {
        const files::FileServices &files = context.files();
        if (const LeftFile now = leftState(files, target, left); now != LeftFile::AsLeft)
            return context.refuseChanged(*this, now);
        if (files.fileExists(source)) {
            context.warn(*this, nameTakenReason(source));
            return UndoEnd::Refused;
        }
        const files::FileOutcome back = files.moveFile(target, source);
        switch (back.result) {
        case FileResult::Done:
            break;
        case FileResult::SourceKept:
            // The picture is whole in its folder again; the filed copy stays too.
            context.messages().showWarning(
                QCoreApplication::translate(
                    "vornet::UndoStep", "%1 is back in %2, but its copy in %3 could not be removed: %4")
                    .arg(pictureName(*this), files::displayName(folderOf(source)),
                        files::displayName(folderOf(target)), back.errorText),
                Buttons::Ok);
            break;
        case FileResult::SourceChanged:
            // The picture is whole in its folder again; what the target holds
            // now is another program's file, and it stays.
            context.messages().showWarning(
                QCoreApplication::translate("vornet::UndoStep",
                    "%1 is back in %2, but the file in %3 was changed meanwhile and was kept")
                    .arg(pictureName(*this), files::displayName(folderOf(source)),
                        files::displayName(folderOf(target))),
                Buttons::Ok);
            break;
        case FileResult::TargetExists:
            context.warn(*this, nameTakenReason(source));
            return UndoEnd::Refused;
        case FileResult::Failed:
        case FileResult::ReplaceRefused:
            context.warn(*this, back.errorText);
            return UndoEnd::Refused;
        }
        context.journal().write({ movedBackAction(), bytes, target, source, {} });
        return UndoEnd::Undone;
    }
};

// A move under a new name: it goes back as a filing by move does.
class RenameStep : public MoveStep
{
public:
    QString verb() const override { return QCoreApplication::translate("vornet::UndoStep", "Rename"); }
    QString menuText() const override
    {
        return QCoreApplication::translate("vornet::UndoStep", "Undo Rename of %1 to %2")
            .arg(menuName(*this), files::displayName(fileNamePart(target)));
    }
    QString movedBackAction() const override { return JournalAction::UndoRename; }
};

// A filing by copy: the copy goes.
class CopyStep : public UndoStep
{
public:
    QString verb() const override { return QCoreApplication::translate("vornet::UndoStep", "Copy"); }
    QString menuText() const override { return filingMenuText(*this); }
    UndoEnd undo(UndoContext &context) const override
    {
        // Removed for good, even with Delete to Trash on: the original is
        // still in its folder.
        if (const LeftFile now = leftState(context.files(), target, left); now != LeftFile::AsLeft)
            return context.refuseChanged(*this, now);
        const files::FileOutcome removed = context.files().deleteFile(target);
        if (!removed.ok()) {
            context.warn(*this, removed.errorText);
            return UndoEnd::Refused;
        }
        context.journal().write({ JournalAction::UndoCopy, bytes, target, {}, {} });
        return UndoEnd::Undone;
    }
    // The original never left its folder.
    bool restoresSource() const override { return false; }
};

QString overwriteMenuText(const UndoStep &step)
{
    return QCoreApplication::translate("vornet::UndoStep", "Undo Overwrite of %1 in %2").arg(menuName(step), step.targetName);
}

// An Overwrite whose replaced file went to the trash: the incoming picture
// goes back (or its copy goes), and the replaced file comes back.
class OverwriteStep : public UndoStep
{
public:
    QString verb() const override { return QCoreApplication::translate("vornet::UndoStep", "Overwrite"); }
    QString menuText() const override { return overwriteMenuText(*this); }
    UndoEnd undo(UndoContext &context) const override
    {
        const files::FileServices &files = context.files();
        const files::Trash &trash = context.trash();
        if (const LeftFile now = leftState(files, target, left); now != LeftFile::AsLeft)
            return context.refuseChanged(*this, now);
        if (moved && files.fileExists(source)) {
            context.warn(*this, nameTakenReason(source));
            return UndoEnd::Refused;
        }
        if (!trash.isStillTrashed(trashed)) {
            // The trash's own check failed; for good only when a look of our own
            // finds another file there, or none.
            const files::TrashedFile &t = trashed;
            const UndoEnd end = leftState(files, t.trashedPath,
                                    files::FileStamp { t.device, t.inode, t.size, t.modifiedNs })
                    == LeftFile::Changed
                ? UndoEnd::ForGood
                : UndoEnd::Refused;
            context.warn(*this,
                QCoreApplication::translate(
                    "vornet::UndoStep", "the file it replaced is no longer in the trash as it was put there"),
                end);
            return end;
        }
        // First the incoming picture goes back (or its copy goes), which frees
        // the name; then the replaced file comes back from the trash under it.
        const files::FileOutcome back = moved ? files.moveFile(target, source) : files.deleteFile(target);
        if (back.result == FileResult::TargetExists) {
            context.warn(*this, nameTakenReason(source));
            return UndoEnd::Refused;
        }
        if (!back.arrived()) {
            context.warn(*this, back.errorText);
            return UndoEnd::Refused;
        }
        const QString keptReason = back.result == FileResult::SourceChanged
            ? QCoreApplication::translate(
                "vornet::UndoStep", "the file in %1 was changed meanwhile and was kept")
                  .arg(files::displayName(folderOf(target)))
            : back.errorText;
        const files::RestoreOutcome restored = back.ok()
            ? trash.restore(trashed)
            : files::RestoreOutcome { files::RestoreResult::NameTaken, keptReason };
        if (!restored.ok()) {
            // The incoming picture is back; the one it replaced is whole where
            // the trash has it, and the user learns where.
            context.messages().showWarning(
                QCoreApplication::translate("vornet::UndoStep",
                    "The Overwrite of %1 was undone, but the picture it replaced stays in the trash: %2 (%3)")
                    .arg(pictureName(*this), files::displayName(trashed.trashedPath), restored.errorText),
                Buttons::Ok);
        }
        context.journal().write({ JournalAction::UndoOverwrite, bytes, target, moved ? source : QString(),
            restored.ok() ? trashed.trashedPath : QString() });
        return UndoEnd::Undone;
    }
    // A copy that came in left the original where it was.
    bool restoresSource() const override { return moved; }
};

QString deleteMenuText(const UndoStep &step)
{
    return QCoreApplication::translate("vornet::UndoStep", "Undo Delete of %1").arg(menuName(step));
}

// A delete into the trash: the picture comes back out.
class TrashStep : public UndoStep
{
public:
    QString verb() const override { return QCoreApplication::translate("vornet::UndoStep", "Delete"); }
    QString menuText() const override { return deleteMenuText(*this); }
    UndoEnd undo(UndoContext &context) const override
    {
        const files::RestoreOutcome restored = context.trash().restore(trashed);
        switch (restored.result) {
        case files::RestoreResult::Restored:
            context.journal().write({ JournalAction::UndoTrash, bytes, trashed.trashedPath, source, {} });
            return UndoEnd::Undone;
        case files::RestoreResult::NameTaken:
            context.warn(*this, nameTakenReason(source));
            break;
        case files::RestoreResult::Changed:
            // Gone from the trash (another program put it back, or the trash was
            // emptied) or another file there: this can never be undone.
            context.warn(*this,
                QCoreApplication::translate(
                    "vornet::UndoStep", "it is no longer in the trash as it was put there"),
                UndoEnd::ForGood);
            return UndoEnd::ForGood;
        case files::RestoreResult::Failed:
            context.warn(*this, restored.errorText);
            break;
        }
        return UndoEnd::Refused;
    }
};

// What cannot be undone: it stays on the list, and says why.
class BarrierStep : public UndoStep
{
public:
    bool isBarrier() const override { return true; }
    UndoEnd undo(UndoContext &context) const override
    {
        context.messages().showWarning(
            QCoreApplication::translate(
                "vornet::UndoStep", "The %1 of %2 cannot be undone: %3. Nothing before it can be undone.")
                .arg(verb(), pictureName(*this), gone()),
            Buttons::Ok);
        return UndoEnd::Refused;
    }

private:
    virtual QString gone() const = 0;
};

class DeleteForGoodStep : public BarrierStep
{
public:
    QString verb() const override { return QCoreApplication::translate("vornet::UndoStep", "Delete"); }
    QString menuText() const override { return deleteMenuText(*this); }

private:
    QString gone() const override
    {
        return QCoreApplication::translate("vornet::UndoStep", "it was deleted for good");
    }
};

class OverwriteForGoodStep : public BarrierStep
{
public:
    QString verb() const override { return QCoreApplication::translate("vornet::UndoStep", "Overwrite"); }
    QString menuText() const override { return overwriteMenuText(*this); }

private:
    QString gone() const override
    {
        return QCoreApplication::translate("vornet::UndoStep", "the file it replaced was deleted for good");
    }
};

} // namespace

PairStep::PairStep(std::unique_ptr<UndoStep> pictureStep, std::unique_ptr<UndoStep> rawStep)
    : picture(std::move(pictureStep))
    , raw(std::move(rawStep))
{
    source = picture->source;
    target = picture->target;
    targetName = picture->targetName;
    bytes = picture->bytes;
    counters = picture->counters;
    laterCounted = raw->laterCounted;
    picture->menuNote = QStringLiteral(" + RAW");
}

UndoEnd PairStep::undo(UndoContext &) const
{
    return UndoEnd::Refused;
}

std::unique_ptr<UndoStep> UndoStep::make(Kind kind)
{
    switch (kind) {
    case Kind::Move:
        return std::make_unique<MoveStep>();
    case Kind::Rename:
        return std::make_unique<RenameStep>();
    case Kind::Copy:
        return std::make_unique<CopyStep>();
    case Kind::Overwrite:
        return std::make_unique<OverwriteStep>();
    case Kind::Trash:
        return std::make_unique<TrashStep>();
    case Kind::DeleteForGood:
        return std::make_unique<DeleteForGoodStep>();
    case Kind::OverwriteForGood:
        break;
    }
    return std::make_unique<OverwriteForGoodStep>();
}

} // namespace vornet::actions
