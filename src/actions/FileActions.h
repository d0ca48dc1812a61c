// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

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

    // Deletes the selected file, counts it, and selects the file that followed.
    // A delete that fails is reported, not counted, and re-reads the list too.
    void DeleteClick();
    // Files the selected file into the slot of the grid's current cell.
    void StringGrid1Click();
    // After a file left the folder: re-read, focus, select the same position, preview it.
    void ReselectAfterRemoval(int index);

private:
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
    void overwriteWithoutLinks(const QString &dest);
    // Counts and reports an Overwrite by its outcome; trashed is where the
    // replaced file went, empty when it is gone for good.
    void finishOverwrite(const files::FileOutcome &outcome, int index, const QString &source,
        const QString &dest, const QString &trashed);
    void fileInto(const QString &dest);
    void renameInto(const QString &dir);
    // Counts and reports a move (a filing in move mode, or a rename) by its outcome.
    // entry is written to the journal when the picture arrived.
    void finishMove(const files::FileOutcome &moved, int index, const QString &source, const QString &failure,
        const state::JournalEntry &entry);
    void countTransfer();
    // Once in a run, after a copy that arrived without some of its extended
    // attributes (a drive that cannot hold them): the user hears it once.
    void reportLostAttributes(const files::FileOutcome &outcome);
    // Appends to the journal; a journal that cannot be written is reported
    // once in a run and never stops an action.
    void journal(const state::JournalEntry &entry);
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
    bool mLostAttributesReported = false;
    bool mJournalFailureReported = false;
};

} // namespace vornet::actions
