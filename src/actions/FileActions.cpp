// SPDX-License-Identifier: MIT
#include "FileActions.h"

namespace vornet::actions {

FileActions::FileActions(MainWindowView &view, state::Counters &counters, const state::TargetTable &targets,
    const files::FileServices &files, actions::MessageService &messages, DuplicateResolver &duplicates,
    const files::Trash &trash, state::Journal &journal)
    : mView(view)
    , mMessages(messages)
    , mResolver(duplicates, mView)
    , mJournal(journal, mMessages)
    , mWarnings(mMessages)
    , mSelection(mView, files)
    , mSidecars(files, trash, mMessages, mJournal, mWarnings, mHistory)
    , mUndo(mView, counters, files, trash, mMessages, mJournal, mHistory, mSidecars, mSelection)
    , mDelete(mView, counters, files, mMessages, trash, mWarnings, mSelection, mSidecars, mUndo)
    , mRelocate(mView, counters, targets, files, mMessages, mResolver, trash, mWarnings, mSelection,
          mSidecars, mUndo, mDelete)
    , mPairs(
          mView, mResolver, mMessages, mHistory, counters, files, mSelection, mDelete, mRelocate, mSidecars)
{ }

} // namespace vornet::actions
