// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileStamp.h"
#include "files/Trash.h"
#include "state/Counters.h"

#include <QString>

#include <optional>
#include <vector>

namespace vornet::actions {

// A sidecar that went along with the picture of an UndoStep.
struct SidecarChange
{
    enum class Kind {
        Moved, // source now at target
        Copied, // a copy at target; source stayed
        Trashed, // source is in the trash as trashed
    };
    Kind kind = Kind::Moved;
    QString source;
    QString target;
    QString picture; // the picture it followed, for the journal
    qint64 bytes = 0;
    std::optional<files::FileStamp> left; // the file at target as it was left there
    files::TrashedFile trashed;
};

// One action of this run that Undo can take back, or that stops Undo.
struct UndoStep
{
    enum class Kind {
        Move, // a filing by move
        Rename, // a move under a new name from the duplicate dialog
        Copy, // a filing by copy
        Overwrite, // the replaced file went to the trash
        Trash, // a delete into the trash
        DeleteForGood, // a barrier: a permanent delete
        OverwriteForGood, // a barrier: an Overwrite whose replaced file is gone
    };
    Kind kind = Kind::Move;
    QString source; // where the picture was before the action
    QString target; // where the action put it (Move, Rename, Copy, Overwrite)
    QString targetName; // the target's name in the grid, for the menu text
    bool moved = false; // Overwrite: the incoming picture was moved, not copied
    qint64 bytes = 0;
    // The file at target as the action left it.
    std::optional<files::FileStamp> left;
    // Trash: the picture in the trash; Overwrite: the file it replaced.
    files::TrashedFile trashed;
    // The counters and totals as they were before the action.
    state::Counters counters { QLatin1Char('.') };
    // What later actions counted whose steps were taken off the list without
    // being undone: they happened, so they stay counted when this is undone.
    QList<state::CountedFile> laterCounted;
    // The sidecars that went along, in the order they went.
    std::vector<SidecarChange> sidecars;

    bool isBarrier() const { return kind == Kind::DeleteForGood || kind == Kind::OverwriteForGood; }
    // The counters once this action is undone.
    state::Counters countersAfterUndo() const;
    // "Move", "Copy", "Rename", "Overwrite", "Delete".
    QString verb() const;
    // "Undo Move of beach.jpg to Keep".
    QString menuText() const;
};

// The actions of this run, last first. Undo takes them back strictly in
// that order; a barrier (something that cannot be undone) hides everything
// before it for good. A step whose undo can never succeed is taken off
// without being undone, which uncovers the one before it.
class UndoHistory
{
public:
    void push(UndoStep step);
    bool isEmpty() const { return mSteps.empty(); }
    // The step Undo would take back; only when not empty.
    const UndoStep &last() const { return mSteps.back(); }
    UndoStep &last() { return mSteps.back(); }
    void dropLast() { mSteps.pop_back(); }
    // Takes the last step off without undoing it; now are the counters as
    // they are, with what its action counted.
    void dropRefused(const state::Counters &now);
    // A step lies before the last one.
    bool hasStepBeforeLast() const { return mSteps.size() > 1; }
    // "Undo" alone when there is nothing to undo.
    QString menuText() const;

private:
    std::vector<UndoStep> mSteps;
};

} // namespace vornet::actions
