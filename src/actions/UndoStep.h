// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileStamp.h"
#include "files/Trash.h"
#include "state/Counters.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vornet::files {
class FileServices;
} // namespace vornet::files

namespace vornet::actions {

class ActionJournal;
class MessageService;
class UndoStep;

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

// How an undo ended. Refused: nothing changed, and it may succeed later
// (the old name taken, which the user can free; an error). ForGood:
// nothing changed, and it never can, since what it would take back is no
// longer as the action left it; the step leaves the list.
enum class UndoEnd { Undone, Refused, ForGood };

// Where the file an action left at a path stands now. Unknown: the system
// could not look, so it may yet be there as left.
enum class LeftFile { AsLeft, Changed, Unknown };
LeftFile leftState(
    const files::FileServices &files, const QString &path, const std::optional<files::FileStamp> &left);
// The file at path is still the one the action left there.
bool leftAsItWas(
    const files::FileServices &files, const QString &path, const std::optional<files::FileStamp> &left);
QString nameTakenReason(const QString &path);
QString changedReason(const QString &path);

// What a step needs to take its action back, and how it says why it did not.
class UndoContext
{
public:
    // stepBefore: a step lies before the one being undone.
    UndoContext(const files::FileServices &files, const files::Trash &trash, ActionJournal &journal,
        MessageService &messages, bool stepBefore);

    const files::FileServices &files() const { return mFiles; }
    const files::Trash &trash() const { return mTrash; }
    ActionJournal &journal() { return mJournal; }
    MessageService &messages() { return mMessages; }

    // The refusal when the file at step.target is not as left: for good when
    // it surely is another file, changed, or gone.
    UndoEnd refuseChanged(const UndoStep &step, LeftFile left);
    void warn(const UndoStep &step, const QString &reason, UndoEnd end = UndoEnd::Refused);

private:
    const files::FileServices &mFiles;
    const files::Trash &mTrash;
    ActionJournal &mJournal;
    MessageService &mMessages;
    bool mStepBefore;
};

// One action of this run that Undo can take back, or that stops Undo. Each
// kind of action is a kind of step that knows how to take itself back.
class UndoStep
{
public:
    enum class Kind {
        Move, // a filing by move
        Rename, // a move under a new name from the duplicate dialog
        Copy, // a filing by copy
        Overwrite, // the replaced file went to the trash
        Trash, // a delete into the trash
        DeleteForGood, // a barrier: a permanent delete
        OverwriteForGood, // a barrier: an Overwrite whose replaced file is gone
    };
    static std::unique_ptr<UndoStep> make(Kind kind);
    virtual ~UndoStep() = default;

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
    // Set on the picture of a RAW+JPEG pair: the menu names the pair.
    QString menuNote;

    // Nothing before a barrier can be undone, now or later.
    virtual bool isBarrier() const { return false; }
    // "Move", "Copy", "Rename", "Overwrite", "Delete".
    virtual QString verb() const = 0;
    // "Undo Move of beach.jpg to Keep".
    virtual QString menuText() const = 0;
    // Takes the picture's part of the action back, or warns why it did not.
    virtual UndoEnd undo(UndoContext &context) const = 0;
    // Once undone, the picture is back at source.
    virtual bool restoresSource() const { return true; }
    // The journal's word for a sidecar that went along by move and came back.
    virtual QString movedBackAction() const;
    // The counters once this action is undone.
    state::Counters countersAfterUndo() const;
    // A RAW+JPEG pair's one step, null for any other.
    virtual class PairStep *asPair() { return nullptr; }
};

// The action on a RAW+JPEG pair, one step for Undo: the step of the picture
// and then that of its RAW, each as it would be alone. Undo takes back the
// RAW's first, then the picture's (UndoOperation, which brings back each
// file's sidecars too).
class PairStep : public UndoStep
{
public:
    PairStep(std::unique_ptr<UndoStep> picture, std::unique_ptr<UndoStep> raw);

    std::unique_ptr<UndoStep> picture;
    std::unique_ptr<UndoStep> raw;
    // What each file's action counted.
    QList<state::CountedFile> pictureCounted;
    QList<state::CountedFile> rawCounted;

    QString verb() const override { return picture->verb(); }
    QString menuText() const override { return picture->menuText(); }
    // Not used: UndoOperation takes back each file's step.
    UndoEnd undo(UndoContext &context) const override;
    bool restoresSource() const override { return picture->restoresSource(); }
    PairStep *asPair() override { return this; }
};

} // namespace vornet::actions
