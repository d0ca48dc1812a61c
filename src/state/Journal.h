// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

namespace vornet::state {

// One change to a file, as the journal records it. Paths are kept as the
// system names them (see files/FileNames.h); empty ones are left out.
struct JournalEntry
{
    QString action; // "delete", "trash", "copy", "move", "overwrite", "rename", …
    qint64 bytes = 0;
    QString source;
    QString target;
    QString trash; // where a trashed file went
    QString sidecarOf {}; // a sidecar's entry: the picture it went along with
};

// Where each picture went: one JSON object per line, appended after the
// action succeeded, so that a user can always find a picture again
// (grep beach ~/.local/state/vornet/journal.jsonl). Every line is whole or
// absent: two instances take turns at the file (an flock), and a line the
// disk had no room for is cut off again, so that it cannot glue itself to
// the next one.
class Journal
{
public:
    explicit Journal(QString filePath);

    // $XDG_STATE_HOME/vornet/journal.jsonl, by default in ~/.local/state.
    static QString defaultFilePath(const QString &home);

    enum class AppendResult {
        Appended,
        NotRegular, // a FIFO, a device or a folder stands in its place: never written to
        Failed, // errorText() says why
    };
    // Appends the entry; its folder is made when missing.
    AppendResult append(const JournalEntry &entry, const QDateTime &time = QDateTime::currentDateTime());
    QString errorText() const { return mErrorText; }
    QString filePath() const { return mFilePath; }

    // The line written for an entry, without its line end.
    static QByteArray lineOf(const JournalEntry &entry, const QDateTime &time);

private:
    QString mFilePath;
    QString mErrorText;
};

} // namespace vornet::state
