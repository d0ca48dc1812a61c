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
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::state {

namespace {

// A JSON string as QJsonDocument writes it: a name that is not UTF-8 keeps
// its bytes as \udcXX escapes, which Python's json and os.fsencode turn back
// into those bytes.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Local time with its offset from UTC: 2026-12-21T14:05:09+01:00.
QByteArray isoTime(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + (offset < 0 ? '-' : '+')
        + QByteArray::number(minutes / 60).rightJustified(2, '0') + ':'
        + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

} // namespace

Journal::Journal(QString filePath)
    : mFilePath(std::move(filePath))
{ }

QString Journal::defaultFilePath(const QString &home)
{
    QString stateHome = files::environmentPath("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is to be ignored.
    if (!stateHome.startsWith(QLatin1Char('/')))
        stateHome = home + QStringLiteral("/.local/state");
    return stateHome + QStringLiteral("/vornet/journal.jsonl");
}

QByteArray Journal::lineOf(const JournalEntry &entry, const QDateTime &time)
{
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
    const files::RegularFile::Opened opened
        = files::RegularFile::open(*path, O_WRONLY | O_APPEND | O_CREAT, 0600);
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
    const QByteArray line = lineOf(entry, time) + '\n';
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    const int writeError = written < 0 ? errno : written != line.size() ? ENOSPC : 0;
    const int closeError = ::close(fd) != 0 ? errno : 0;
    if (writeError != 0 || closeError != 0)
        return fail(writeError != 0 ? writeError : closeError);
    mErrorText.clear();
    return AppendResult::Appended;
}

} // namespace vornet::state
