// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::state {
class Journal;
struct JournalEntry;
} // namespace vornet::state

namespace vornet::actions {

class MessageService;

// The journal's words for what happened to a file.
namespace JournalAction {
inline const QString Delete = QStringLiteral("delete");
inline const QString Trash = QStringLiteral("trash");
inline const QString Copy = QStringLiteral("copy");
inline const QString Move = QStringLiteral("move");
inline const QString Overwrite = QStringLiteral("overwrite");
inline const QString Rename = QStringLiteral("rename");
inline const QString UndoMove = QStringLiteral("undo move");
inline const QString UndoRename = QStringLiteral("undo rename");
inline const QString UndoCopy = QStringLiteral("undo copy");
inline const QString UndoOverwrite = QStringLiteral("undo overwrite");
inline const QString UndoTrash = QStringLiteral("undo trash");
} // namespace JournalAction

// The file actions' records in the journal: every change to a file, written
// once it has happened.
class ActionJournal
{
public:
    ActionJournal(state::Journal &journal, MessageService &messages);

    // Appends to the journal; a journal that cannot be written is reported
    // once in a run and never stops an action.
    void write(const state::JournalEntry &entry);

private:
    state::Journal &mJournal;
    MessageService &mMessages;
    bool mFailureReported = false;
};

} // namespace vornet::actions
