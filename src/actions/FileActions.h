// SPDX-License-Identifier: MIT
#pragma once

#include "actions/UndoHistory.h"
#include "files/FileMask.h"
#include "state/Counters.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vornet::files {
struct FileOutcome;
class FileServices;
class Trash;
} // namespace vornet::files
namespace vornet::state {
class Counters;
class Journal;
struct JournalEntry;
class TargetTable;
} // namespace vornet::state

namespace vornet::actions {

class DuplicateResolver;
class MainWindowView;
class MessageService;

// The delete and relocate operations on the selected picture. They reach the
// window only through MainWindowView and the file system only through the
// file services; every file operation's result is examined, and an
// action that failed is reported and never counted. Every change to a file
// is written to the journal once it has happened.
//
// Every action takes the picture's sidecars (files/Sidecars.h) along, after
// the picture: a sidecar that cannot follow stays where it is, the user is
// told, and the picture's action still counts as done. Sidecars are
// journalled and undone with their picture, but never counted.
class FileActions
{
public:
    FileActions(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
        const files::FileServices &files, actions::MessageService &messages, DuplicateResolver &duplicates,
        const files::Trash &trash, state::Journal &journal);

    // Delete to Trash: every delete, and the file an Overwrite replaces,
    // goes to the trash instead of being removed for good.
    void setDeleteToTrash(bool on) { mDeleteToTrash = on; }
    bool deleteToTrash() const { return mDeleteToTrash; }
    // The files that count as pictures, for the "<base>.xmp" that a RAW+JPEG
    // pair shares; every file does until it is set.
    void setPictureMask(const files::FileMask &mask) { mPictures = mask; }

    // Deletes the selected file, counts it, and selects the file that followed.
    // A delete that fails is reported, not counted, and re-reads the list too.
    void DeleteClick();
    // Files the selected file into the slot of the grid's current cell.
    void StringGrid1Click();
    // After a file left the folder: re-read, focus, select the same position, preview it.
    void ReselectAfterRemoval(int index);
    // File › Undo: takes back the last action of this run that is not yet
    // undone, or says why it cannot; the counters go back to what they were
    // before that action.
    void Undo();

private:
    // How the sidecars go along: the way their picture went.
    enum class SidecarWay { Delete, Trash, Copy, Move };
    struct SidecarPlan
    {
        QStringList carried; // the acted-on picture's sidecars, full paths
        QStringList replaced; // Overwrite: the sidecars of the file it replaced
    };
    // The full paths of the sidecars of the picture at path.
    QStringList sidecarsOf(const QString &picturePath) const;
    // After the picture's action is done and recorded: the replaced file's
    // sidecars go as it went (to the trash when replacedToTrash), then the
    // picture's go the way it went, to dest's folder under dest's name. What
    // went is added to the undo step just recorded; what stayed is named in
    // one warning.
    void carrySidecars(const SidecarPlan &plan, SidecarWay way, const QString &picture, const QString &dest,
        bool replacedToTrash);
    void removeSidecar(const QString &path, bool toTrash, const QString &picture,
        std::vector<SidecarChange> &changes, QStringList &stayed);
    void fileSidecar(const QString &path, bool move, const QString &picture, const QString &dest,
        std::vector<SidecarChange> &changes, QStringList &stayed);
    // After Undo took the picture back: its sidecars come back, last first.
    void undoSidecars(const UndoStep &step);
    // After a delete of the selected file that failed: re-read, focus, keep
    // the file selected when it is still listed, and preview it.
    void reselectAfterFailedDelete(int index, const QString &name);
    enum class Selected { AsShown, Changed, Gone };
    // The selected file compared with the one whose picture was shown; a
    // changed one is shown again.
    Selected checkSelected();
    // AsShown; a file that is gone leaves the list as after a delete.
    bool fileableAsShown();
    // StringGrid1Click; checkShown false when the caller has just checked.
    void fileSelected(bool checkShown);
    void selectAfterReread(int index);
    // Incoming and existing are one file: says so and gives true.
    bool sameAsExisting(const QString &dest);
    void resolveDuplicate(const QString &dir, const QString &dest);
    // Overwrite: the incoming picture replaces the existing file in one step;
    // a target that refuses it brings the dialog back.
    void overwrite(const QString &dest);
    // Overwrite with Delete to Trash on a file system without hard links.
    void overwriteWithoutLinks(const QString &dest, const SidecarPlan &sidecars);
    // Counts and reports an Overwrite by its outcome; trashed is where the
    // replaced file went, empty when it is gone for good.
    void finishOverwrite(const files::FileOutcome &outcome, int index, const QString &source,
        const QString &dest, const std::optional<files::TrashedFile> &trashed, const SidecarPlan &sidecars);
    void fileInto(const QString &dest);
    void renameInto(const QString &dir);
    // Counts and reports a move (a filing in move mode, or a rename) by its outcome.
    // entry is written to the journal when the picture arrived.
    // replaced: for an Overwrite, where the replaced file went in the trash.
    void finishMove(const files::FileOutcome &moved, int index, const QString &source, const QString &failure,
        const state::JournalEntry &entry, const SidecarPlan &sidecars,
        const std::optional<files::TrashedFile> &replaced = {});
    void countTransfer();
    // Once in a run, after a copy that arrived without some of its extended
    // attributes (a drive that cannot hold them): the user hears it once.
    void reportLostAttributes(const files::FileOutcome &outcome);
    // Appends to the journal; a journal that cannot be written is reported
    // once in a run and never stops an action.
    void journal(const state::JournalEntry &entry);
    // Journals a change that happened and remembers it for Undo, with the
    // counters as they were before it.
    void record(const state::JournalEntry &entry, UndoStep::Kind kind,
        const std::optional<files::TrashedFile> &trashed = {}, bool moved = false);
    void showUndoCommand();
    // Undo of each kind; false, with the warning given, when it was refused
    // or failed and nothing changed.
    bool undoMove(const UndoStep &step);
    bool undoCopy(const UndoStep &step);
    bool undoOverwrite(const UndoStep &step);
    bool undoTrash(const UndoStep &step);
    // The file at step.target is still the one the action left there.
    bool leftAsItWas(const UndoStep &step) const;
    bool leftAsItWas(const QString &path, const std::optional<files::FileStamp> &left) const;
    void warnUndo(const UndoStep &step, const QString &reason);
    static QString nameTakenReason(const QString &path);
    static QString changedReason(const QString &path);
    // After an undo put the picture back at path: listed, selected and shown
    // when it is in the open folder.
    void showRestored(const QString &path);
    void warnTrashFailed(const QString &path, const QString &reason);

    MainWindowView &mView;
    state::Counters &mCounters;
    const state::TargetTable &mTargets;
    const files::FileServices &mFiles;
    actions::MessageService &mMessages;
    DuplicateResolver &mDuplicates;
    const files::Trash &mTrash;
    state::Journal &mJournal;
    bool mDeleteToTrash = false;
    files::FileMask mPictures { QStringLiteral("*") };
    UndoHistory mHistory;
    // The counters before the action under way, for its undo step.
    state::Counters mBefore { QLatin1Char('.') };
    QString mTargetName; // the grid name of the target being filed into
    bool mLostAttributesReported = false;
    bool mJournalFailureReported = false;
};

} // namespace vornet::actions
