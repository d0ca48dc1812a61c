// SPDX-License-Identifier: MIT
#include "UndoHistory.h"

#include "actions/PathText.h"
#include "files/FileNames.h"

namespace vornet::actions {

QString UndoStep::verb() const
{
    switch (kind) {
    case Kind::Move:
        return QStringLiteral("Move");
    case Kind::Rename:
        return QStringLiteral("Rename");
    case Kind::Copy:
        return QStringLiteral("Copy");
    case Kind::Overwrite:
    case Kind::OverwriteForGood:
        return QStringLiteral("Overwrite");
    case Kind::Trash:
    case Kind::DeleteForGood:
        break;
    }
    return QStringLiteral("Delete");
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

QString UndoStep::menuText() const
{
    const QString name = files::displayName(fileNamePart(source));
    switch (kind) {
    case Kind::Move:
    case Kind::Copy:
        return QStringLiteral("Undo %1 of %2 to %3").arg(verb(), name, targetName);
    case Kind::Rename:
        return QStringLiteral("Undo Rename of %1 to %2").arg(name, files::displayName(fileNamePart(target)));
    case Kind::Overwrite:
    case Kind::OverwriteForGood:
        return QStringLiteral("Undo Overwrite of %1 in %2").arg(name, targetName);
    case Kind::Trash:
    case Kind::DeleteForGood:
        break;
    }
    return QStringLiteral("Undo Delete of %1").arg(name);
}

void UndoHistory::push(UndoStep step)
{
    // Nothing before a barrier can be undone, now or later.
    if (step.isBarrier())
        mSteps.clear();
    mSteps.push_back(std::move(step));
}

void UndoHistory::dropRefused(const state::Counters &now)
{
    // The last step's counters were taken before its action, so what was
    // counted since is its action's and that of the steps dropped after it,
    // in the order they were counted.
    const qsizetype before = mSteps.back().counters.counted().size();
    const QList<state::CountedFile> counted = now.counted().mid(before);
    mSteps.pop_back();
    if (!mSteps.empty())
        mSteps.back().laterCounted.append(counted);
}

QString UndoHistory::menuText() const
{
    return mSteps.empty() ? QStringLiteral("Undo") : mSteps.back().menuText();
}

} // namespace vornet::actions
