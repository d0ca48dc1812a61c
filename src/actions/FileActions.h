// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {
struct FileOutcome;
class FileServices;
} // namespace vornet::files
namespace vornet::state {
class Counters;
class TargetTable;
} // namespace vornet::state

namespace vornet::actions {

class DuplicateResolver;
class MainWindowView;
class MessageService;

// The delete and relocate operations on the selected picture. They reach the
// window only through MainWindowView and the file system only through the
// file services; every file operation's result is examined, and an
// action that failed is reported and never counted.
class FileActions
{
public:
    FileActions(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
        const files::FileServices &files, actions::MessageService &messages, DuplicateResolver &duplicates);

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
    void fileInto(const QString &dest);
    void renameInto(const QString &dir);
    // Counts and reports a move (a filing in move mode, or a rename) by its outcome.
    void finishMove(
        const files::FileOutcome &moved, int index, const QString &source, const QString &failure);
    void countTransfer();
    // Once in a run, after a copy that arrived without some of its extended
    // attributes (a drive that cannot hold them): the user hears it once.
    void reportLostAttributes(const files::FileOutcome &outcome);

    MainWindowView &mView;
    state::Counters &mCounters;
    const state::TargetTable &mTargets;
    const files::FileServices &mFiles;
    actions::MessageService &mMessages;
    DuplicateResolver &mDuplicates;
    bool mLostAttributesReported = false;
};

} // namespace vornet::actions
