// SPDX-License-Identifier: MIT
#include "Journal.h"

#include "files/FileNames.h"
#include "files/Paths.h"
#include "files/RegularFile.h"
#include "files/SystemError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::state {

namespace {

// A JSON string as QJsonDocument writes it: a name that is not UTF-8 keeps
// its bytes as \udcXX escapes, which Python's json and os.fsencode turn back
// into those bytes.
QByteArray jsonString(const QString &text)
{
    // QJsonDocument takes an array or object at the top level, so the text is wrapped in a
    // one-element array and the two brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Local time with its offset from UTC: 2026-12-21T14:05:09+01:00.
QByteArray isoTime(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    // The sign is taken off before dividing and written separately: -12600 seconds become 210
    // minutes, written as -03:30.
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + (offset < 0 ? '-' : '+')
        + QByteArray::number(minutes / 60).rightJustified(2, '0') + ':'
        + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

// Instances take turns at the journal, each holding the lock for one line.
// One that holds it for longer (stopped, or another program) is not waited
// for beyond a moment: the line is written all the same. False when the
// lock was not had.
bool lockBriefly(int fd)
{
    constexpr int Attempts = 20;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false; // a file system without locks
        ::usleep(5000);
    }
    return false;
}

} // namespace

Journal::Journal(QString filePath)
    : mFilePath(std::move(filePath))
{ }

QString Journal::defaultFilePath(const QString &home)
{
    // An empty value also fails the slash test and so gets the default.
    QString stateHome = files::environmentPath("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is to be ignored.
    if (!stateHome.startsWith(QLatin1Char('/')))
        stateHome = home + QStringLiteral("/.local/state");
    return stateHome + QStringLiteral("/vornet/journal.jsonl");
}

QByteArray Journal::lineOf(const JournalEntry &entry, const QDateTime &time)
{
    // Joining the pieces by hand keeps the keys in this order; a QJsonObject would sort them.
    QByteArray line = "{\"time\":\"" + isoTime(time) + "\",\"action\":" + jsonString(entry.action)
        + ",\"bytes\":" + QByteArray::number(entry.bytes);
    const struct
    {
        const char *key;
        const QString &value;
    } paths[] = { { "source", entry.source }, { "target", entry.target }, { "trash", entry.trash },
        { "sidecar_of", entry.sidecarOf } };
    for (const auto &path : paths) {
        if (!path.value.isEmpty())
            line += ",\"" + QByteArray(path.key) + "\":" + jsonString(path.value);
    }
    return line + '}';
}

Journal::AppendResult Journal::append(const JournalEntry &entry, const QDateTime &time)
{
    const auto fail = [this](int error) {
        mErrorText = files::systemErrorText(error);
        return AppendResult::Failed;
    };
    const std::optional<QByteArray> path = files::toFileName(mFilePath);
    if (!path || !path->startsWith('/'))
        return fail(EINVAL);
    // The state folders are the user's alone.
    if (const int error = files::makeFolders(path->left(path->lastIndexOf('/')), 0700))
        return fail(error);
    // Read too, to see how the last line ends; a journal the user may only
    // write to is still written.
    files::RegularFile::Opened opened = files::RegularFile::open(*path, O_RDWR | O_APPEND | O_CREAT, 0600);
    if (opened.result == files::RegularFile::Result::Failed && opened.error == EACCES)
        opened = files::RegularFile::open(*path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    switch (opened.result) {
    case files::RegularFile::Result::Opened:
        break;
    case files::RegularFile::Result::NotRegular:
        mErrorText.clear();
        return AppendResult::NotRegular;
    case files::RegularFile::Result::Failed:
        return fail(opened.error);
    }
    const int fd = opened.fd;
    const bool locked = lockBriefly(fd);
    struct stat st
    {
    };
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    QByteArray line = lineOf(entry, time) + '\n';
    // A line that was cut short and could not be taken back (or a crash in
    // the middle of one) is ended before this one begins.
    char last = '\n';
    if (before > 0 && ::pread(fd, &last, 1, before - 1) == 1 && last != '\n')
        line.prepend('\n');
    int writeError = 0;
    for (qsizetype done = 0; done < line.size() && writeError == 0;) {
        const ssize_t written = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            writeError = written < 0 ? errno : EIO;
        else
            done += written;
        // Without the lock another instance's line may follow a part of
        // this one: it is left as it is, and never written in two parts.
        if (!locked && writeError == 0 && done < line.size())
            writeError = ENOSPC;
    }
    // What a failed write left is cut off, so that the journal ends in a
    // whole line; only under the lock, where nothing can follow it. The append
    // is reported failed either way, and should the cut fail too, the next
    // append ends the partial line before its own (above).
    if (writeError != 0 && locked && before >= 0 && ::fstat(fd, &st) == 0 && st.st_size > before)
        (void)::ftruncate(fd, before);
    const int closeError = ::close(fd) != 0 ? errno : 0;
    if (writeError != 0 || closeError != 0)
        return fail(writeError != 0 ? writeError : closeError);
    mErrorText.clear();
    return AppendResult::Appended;
}

} // namespace vornet::state
