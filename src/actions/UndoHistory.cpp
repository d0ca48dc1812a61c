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
    // Both delete kinds break out to here, so a permanent delete reads the same as one into the
    // trash.
    return QStringLiteral("Delete");
}

QString UndoStep::menuText() const
{
    const QString name = files::displayName(fileNamePart(source));
    switch (kind) {
    case Kind::Move:
    case Kind::Copy:
        // The multi-argument arg() fills all places in one pass, so a file name holding "%2" is
        // not itself substituted.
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
    // A barrier is stored too: after Move and Copy, pushing DeleteForGood leaves just that step,
    // so isEmpty() is false and menuText() names the delete. Callers must test isBarrier() before
    // undoing.
    mSteps.push_back(std::move(step));
}

QString UndoHistory::menuText() const
{
    // back() on an empty vector is undefined, hence the test first.
    return mSteps.empty() ? QStringLiteral("Undo") : mSteps.back().menuText();
}

} // namespace vornet::actions
