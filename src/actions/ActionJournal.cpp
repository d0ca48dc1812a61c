// SPDX-License-Identifier: MIT
#include "ActionJournal.h"

#include "actions/MessageService.h"
#include "files/FileNames.h"
#include "state/Journal.h"

#include <QCoreApplication>

namespace vornet::actions {

ActionJournal::ActionJournal(state::Journal &journal, MessageService &messages)
    : mJournal(journal)
    , mMessages(messages)
{ }

void ActionJournal::write(const state::JournalEntry &entry)
{
    const state::Journal::AppendResult appended = mJournal.append(entry);
    if (appended == state::Journal::AppendResult::Appended || mFailureReported)
        return;
    mFailureReported = true;
    const QString why = appended == state::Journal::AppendResult::NotRegular
        ? QCoreApplication::translate("vornet::ActionJournal", "it is not a regular file")
        : mJournal.errorText();
    mMessages.showWarning(QCoreApplication::translate("vornet::ActionJournal",
                              "Cannot write the journal %1: %2\nWhere pictures go is not recorded.")
                              .arg(files::displayName(mJournal.filePath()), why),
        MessageService::WarningButtons::Ok);
}

} // namespace vornet::actions
