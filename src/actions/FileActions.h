// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::platform {
struct FileOutcome;
class FileServices;
class MessageService;
} // namespace vornet::platform
namespace vornet::state {
class Counters;
}

namespace vornet::actions {

class DuplicateResolver;
class MainWindowView;
class TargetTable;

// The delete and relocate operations on the selected picture. They reach the
// window only through MainWindowView and the file system only through the
// platform file services; every file operation's result is examined, and an
// action that failed is reported and never counted.
class FileActions
{
public:
    FileActions(MainWindowView &view, state::Counters &counters, const TargetTable &targets,
        const platform::FileServices &files, platform::MessageService &messages,
        DuplicateResolver &duplicates);

    // Deletes the selected file, counts it, and selects the file that followed.
    void DeleteClick();
    // Files the selected file into the slot of the grid's current cell.
    void StringGrid1Click();
    // After a file left the folder: re-read, focus, select the same position, preview it.
    void ReselectAfterRemoval(int index);

private:
    void resolveDuplicate(const QString &dir, const QString &dest);
    void fileInto(const QString &dest);
    void renameInto(const QString &dir);
    // Counts and reports a move (a filing in move mode, or a rename) by its outcome.
    void finishMove(const platform::FileOutcome &moved, int index, const QString &failure);
    void countTransfer();

    MainWindowView &mView;
    state::Counters &mCounters;
    const TargetTable &mTargets;
    const platform::FileServices &mFiles;
    platform::MessageService &mMessages;
    DuplicateResolver &mDuplicates;
};

} // namespace vornet::actions
