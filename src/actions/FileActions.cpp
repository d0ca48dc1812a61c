// SPDX-License-Identifier: MIT
#include "FileActions.h"

namespace vornet::actions {

FileActions::FileActions(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
    const files::FileServices &files, actions::MessageService &messages, DuplicateResolver &duplicates,
    const files::Trash &trash, state::Journal &journal)
    : mJournal(journal, messages)
    , mWarnings(messages)
    , mSelection(view, files)
    , mSidecars(files, trash, messages, mJournal, mWarnings, mHistory)
    , mUndo(view, counters, files, trash, messages, mJournal, mHistory, mSidecars, mSelection)
    , mDelete(view, counters, files, messages, trash, mWarnings, mSelection, mSidecars, mUndo)
    , mRelocate(view, counters, targets, files, messages, duplicates, trash, mWarnings, mSelection, mSidecars,
          mUndo, mDelete)
{ }

} // namespace vornet::actions
