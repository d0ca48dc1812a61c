// SPDX-License-Identifier: MIT
#include "SidecarCarrier.h"

#include "actions/ActionJournal.h"
#include "actions/ActionWarnings.h"
#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "actions/UndoHistory.h"
#include "files/FileNames.h"
#include "files/FileServices.h"
#include "files/Sidecars.h"
#include "files/Trash.h"
#include "state/Journal.h"

#include <QCoreApplication>

#include <utility>

namespace vornet::actions {

using files::FileResult;
using Buttons = MessageService::WarningButtons;

namespace {
QString sidecarStayed(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("vornet::SidecarCarrier", "The sidecar %1 stayed in %2: %3")
        .arg(files::displayName(fileNamePart(path)), files::displayName(folderOf(path)), reason);
}

QString sidecarNotBack(const SidecarChange &change, const QString &reason)
{
    return QCoreApplication::translate("vornet::SidecarCarrier", "The sidecar %1 did not come back to %2: %3")
        .arg(files::displayName(fileNamePart(change.source)), files::displayName(folderOf(change.source)),
            reason);
}
} // namespace

SidecarCarrier::SidecarCarrier(const files::FileServices &files, const files::Trash &trash,
    MessageService &messages, ActionJournal &journal, ActionWarnings &warnings, UndoHistory &history)
    : mFiles(files)
    , mTrash(trash)
    , mMessages(messages)
    , mJournal(journal)
    , mWarnings(warnings)
    , mHistory(history)
{ }

void SidecarCarrier::planAhead(const QString &path, const QString &alongWith)
{
    mAhead.reset();
    const QString along = std::exchange(mAlongWith, alongWith);
    QStringList sidecars = sidecarsOf(path);
    mAlongWith = along;
    mAhead = Ahead { path, std::move(sidecars) };
}

QStringList SidecarCarrier::sidecarsOf(const QString &picturePath) const
{
    if (mAhead && mAhead->path == picturePath)
        return mAhead->sidecars;
    const QString folder = folderOf(picturePath);
    QStringList paths;
    for (const QString &name : files::Sidecars::of(folder, fileNamePart(picturePath), mPictures, mAlongWith))
        paths << joinPath(folder, name);
    return paths;
}

void SidecarCarrier::carry(
    const Plan &plan, Way way, const QString &picture, const QString &dest, bool replacedToTrash)
{
    std::vector<SidecarChange> changes;
    QStringList stayed;
    // The replaced file's go first: they may hold the names the incoming ones take.
    for (const QString &path : plan.replaced)
        removeSidecar(path, replacedToTrash, dest, changes, stayed);
    for (const QString &path : plan.carried) {
        switch (way) {
        case Way::Delete:
        case Way::Trash:
            removeSidecar(path, way == Way::Trash, picture, changes, stayed);
            break;
        case Way::Copy:
        case Way::Move:
            fileSidecar(path, way == Way::Move, picture, dest, changes, stayed);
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

void SidecarCarrier::removeSidecar(const QString &path, bool toTrash, const QString &picture,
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
        mJournal.write({ JournalAction::Delete, bytes, path, {}, {}, picture });
        return;
    }
    const files::TrashOutcome trashed = mTrash.moveToTrash(path);
    if (!trashed.ok()) {
        stayed << sidecarStayed(path, trashed.errorText);
        return;
    }
    mJournal.write({ JournalAction::Trash, bytes, path, {}, trashed.file.trashedPath, picture });
    SidecarChange change;
    change.kind = SidecarChange::Kind::Trashed;
    change.source = path;
    change.picture = picture;
    change.bytes = bytes;
    change.trashed = trashed.file;
    changes.push_back(std::move(change));
}

void SidecarCarrier::fileSidecar(const QString &path, bool move, const QString &picture, const QString &dest,
    std::vector<SidecarChange> &changes, QStringList &stayed)
{
    const QString pictureName = fileNamePart(picture);
    const QString destName = fileNamePart(dest);
    const QString target
        = joinPath(folderOf(dest), files::Sidecars::renamed(fileNamePart(path), pictureName, destName));
    const QString takenReason
        = QCoreApplication::translate("vornet::SidecarCarrier", "%1 holds a file of that name")
              .arg(files::displayName(folderOf(target)));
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
        mJournal.write({ move ? (pictureName == destName ? JournalAction::Move : JournalAction::Rename)
                              : JournalAction::Copy,
            bytes, path, target, {}, picture });
        break;
    case FileResult::SourceKept:
        change.kind = SidecarChange::Kind::Copied;
        mJournal.write({ JournalAction::Copy, bytes, path, target, {}, picture });
        stayed << sidecarStayed(path,
            QCoreApplication::translate(
                "vornet::SidecarCarrier", "its copy is in %1, but it could not be removed here: %2")
                .arg(files::displayName(folderOf(target)), outcome.errorText));
        break;
    case FileResult::SourceChanged:
        change.kind = SidecarChange::Kind::Copied;
        mJournal.write({ JournalAction::Copy, bytes, path, target, {}, picture });
        stayed << sidecarStayed(path,
            QCoreApplication::translate(
                "vornet::SidecarCarrier", "its copy is in %1, but it was changed here meanwhile and was kept")
                .arg(files::displayName(folderOf(target))));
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
    mWarnings.reportLostAttributes(outcome);
    changes.push_back(std::move(change));
}

void SidecarCarrier::bringBack(const UndoStep &step)
{
    QStringList stayed;
    for (auto it = step.sidecars.crbegin(); it != step.sidecars.crend(); ++it) {
        switch (it->kind) {
        case SidecarChange::Kind::Moved:
            moveBack(step, *it, stayed);
            break;
        case SidecarChange::Kind::Copied:
            removeCopy(*it, stayed);
            break;
        case SidecarChange::Kind::Trashed:
            restoreTrashed(*it, stayed);
            break;
        }
    }
    if (!stayed.isEmpty())
        mMessages.showWarning(stayed.join(QLatin1Char('\n')), Buttons::Ok);
}

void SidecarCarrier::moveBack(const UndoStep &step, const SidecarChange &change, QStringList &stayed)
{
    if (!leftAsItWas(mFiles, change.target, change.left)) {
        stayed << sidecarNotBack(change, changedReason(change.target));
        return;
    }
    if (mFiles.fileExists(change.source)) {
        stayed << sidecarNotBack(change, nameTakenReason(change.source));
        return;
    }
    const files::FileOutcome back = mFiles.moveFile(change.target, change.source);
    if (back.result == FileResult::TargetExists) {
        stayed << sidecarNotBack(change, nameTakenReason(change.source));
        return;
    }
    if (!back.arrived()) {
        stayed << sidecarNotBack(change, back.errorText);
        return;
    }
    mJournal.write(
        { step.movedBackAction(), change.bytes, change.target, change.source, {}, change.picture });
    if (back.result == FileResult::SourceKept)
        stayed << QCoreApplication::translate("vornet::SidecarCarrier",
            "The sidecar %1 is back in %2, but its copy in %3 could not be removed: %4")
                      .arg(files::displayName(fileNamePart(change.source)),
                          files::displayName(folderOf(change.source)),
                          files::displayName(folderOf(change.target)), back.errorText);
    if (back.result == FileResult::SourceChanged)
        stayed << QCoreApplication::translate("vornet::SidecarCarrier",
            "The sidecar %1 is back in %2, but the file in %3 was changed meanwhile and was kept")
                      .arg(files::displayName(fileNamePart(change.source)),
                          files::displayName(folderOf(change.source)),
                          files::displayName(folderOf(change.target)));
}

void SidecarCarrier::removeCopy(const SidecarChange &change, QStringList &stayed)
{
    const auto copyStays = [&change](const QString &reason) {
        return QCoreApplication::translate(
            "vornet::SidecarCarrier", "The copy of the sidecar %1 stays in %2: %3")
            .arg(files::displayName(fileNamePart(change.target)), files::displayName(folderOf(change.target)),
                reason);
    };
    if (!leftAsItWas(mFiles, change.target, change.left)) {
        stayed << copyStays(
            QCoreApplication::translate("vornet::SidecarCarrier", "it is no longer the one left there"));
        return;
    }
    const files::FileOutcome removed = mFiles.deleteFile(change.target);
    if (!removed.ok()) {
        stayed << copyStays(removed.errorText);
        return;
    }
    mJournal.write({ JournalAction::UndoCopy, change.bytes, change.target, {}, {}, change.picture });
}

void SidecarCarrier::restoreTrashed(const SidecarChange &change, QStringList &stayed)
{
    const files::RestoreOutcome restored = mTrash.restore(change.trashed);
    switch (restored.result) {
    case files::RestoreResult::Restored:
        mJournal.write({ JournalAction::UndoTrash, change.bytes, change.trashed.trashedPath, change.source,
            {}, change.picture });
        break;
    case files::RestoreResult::NameTaken:
        stayed << sidecarNotBack(change, nameTakenReason(change.source));
        break;
    case files::RestoreResult::Changed:
        stayed << sidecarNotBack(change,
            QCoreApplication::translate(
                "vornet::SidecarCarrier", "it is no longer in the trash as it was put there"));
        break;
    case files::RestoreResult::Failed:
        stayed << sidecarNotBack(change, restored.errorText);
        break;
    }
}

} // namespace vornet::actions
