// SPDX-License-Identifier: MIT
#include "IniFile.h"

#include "FileNames.h"
#include "Paths.h"
#include "RegularFile.h"
#include "SystemCalls.h"
#include "SystemError.h"

#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::files {

namespace {

// Where the first character that is not white space is; -1 for a blank
// line. Without a copy of the line: every lookup walks the whole file.
qsizetype firstNonSpaceAt(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!line[i].isSpace())
            return i;
    }
    return -1;
}

bool startsWithAfterSpace(const QString &line, QLatin1Char c)
{
    const qsizetype at = firstNonSpaceAt(line);
    return at >= 0 && line[at] == c;
}

// "[Name]" → "Name"; empty for a line that is no section header.
QString sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

bool isSectionLine(const QString &line)
{
    return startsWithAfterSpace(line, QLatin1Char('['));
}

// The key of a "key=value" line; empty for comments and other lines.
QString keyOf(const QString &line)
{
    if (startsWithAfterSpace(line, QLatin1Char(';')))
        return {};
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    return line.left(eq).trimmed();
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool isWrappedInQuotes(const QString &value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

QString valueOf(const QString &line)
{
    const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    return isWrappedInQuotes(value) ? value.mid(1, value.size() - 2) : value;
}

// The text a value is written as, so that valueOf() gives the value back.
QString writtenForm(const QString &value)
{
    const bool outerSpace = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    if (outerSpace || isWrappedInQuotes(value))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

struct FileBytes
{
    IniFile::ReadOutcome outcome;
    QByteArray bytes;
};

// The one place the file is read, opened as every file of our own is
// (RegularFile.h); no more of it is read than MaxFileSize, however large it
// says it is or grows meanwhile.
FileBytes readFileBytes(const QString &path)
{
    using R = IniFile::ReadResult;
    const std::optional<QByteArray> name = toFileName(path);
    if (!name)
        return { { R::Missing, {} }, {} };
    const RegularFile::Opened opened = RegularFile::open(*name, O_RDONLY);
    switch (opened.result) {
    case RegularFile::Result::Opened:
        break;
    case RegularFile::Result::NotRegular:
        return { { R::NotRegular, {} }, {} };
    case RegularFile::Result::Failed:
        // No file, or no folder for it: nothing there that a save could lose.
        if (opened.error == ENOENT || opened.error == ENOTDIR)
            return { { R::Missing, {} }, {} };
        return { { R::Failed, systemErrorText(opened.error) }, {} };
    }
    const int fd = opened.fd;
    const struct stat &st = opened.info;
    FileBytes out { { R::Read, {} }, {} };
    if (st.st_size > IniFile::MaxFileSize) {
        out.outcome = { R::TooLarge, {} };
    } else {
        out.bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype filled = 0;
        for (;;) {
            if (filled == out.bytes.size()) {
                if (filled > IniFile::MaxFileSize) {
                    out.outcome = { R::TooLarge, {} };
                    break;
                }
                out.bytes.resize(qMin<qsizetype>(filled * 2 + 4096, IniFile::MaxFileSize + 1));
            }
            const ssize_t got = ::read(fd, out.bytes.data() + filled, size_t(out.bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                out.outcome = { R::Failed, systemErrorText(errno) };
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        out.bytes.resize(filled);
    }
    ::close(fd);
    if (out.outcome.result != R::Read)
        out.bytes.clear();
    return out;
}

} // namespace

IniFile::IniFile(QString filePath)
    : mFilePath(std::move(filePath))
{
    FileBytes read = readFileBytes(mFilePath);
    mRead = read.outcome;
    const QByteArray bytes = std::move(read.bytes);
    if (bytes.isEmpty())
        return;
    // Line by line: a "\n" byte is never part of a longer UTF-8 sequence, and
    // the whole text never has to be held twice. Lines are decoded as names
    // are (FileNames.h), so that bytes that are not UTF-8 are written back
    // as they were.
    const char *const data = bytes.constData();
    qsizetype start = 0;
    while (start <= bytes.size()) {
        const auto *newline
            = static_cast<const char *>(std::memchr(data + start, '\n', size_t(bytes.size() - start)));
        const qsizetype end = newline ? newline - data : bytes.size();
        qsizetype length = end - start;
        // CRLF line ends, and any further carriage returns before a line end:
        // a line kept with one would be written as "\r\n" and read back
        // shorter, so a second save would change what the first one wrote.
        while (length > 0 && data[start + length - 1] == '\r')
            --length;
        // What follows the last line end is a line only when it holds something.
        if (newline || length > 0) {
            mLines.append(fromFileName(QByteArray::fromRawData(data + start, length)));
            if (isSectionLine(mLines.last()))
                mSectionLines.append(int(mLines.size() - 1));
        }
        start = end + 1;
    }
}

IniFile::KeyLocation IniFile::locate(const QString &section, const QString &key) const
{
    KeyLocation where;
    for (int s = 0; s < mSectionLines.size(); ++s) {
        const int i = mSectionLines[s];
        if (sectionName(mLines[i]).compare(section, Qt::CaseInsensitive) != 0)
            continue;
        where.sectionLine = i;
        where.lastLine = i;
        const int end = s + 1 < mSectionLines.size() ? mSectionLines[s + 1] : int(mLines.size());
        for (int j = i + 1; j < end; ++j) {
            if (firstNonSpaceAt(mLines[j]) >= 0)
                where.lastLine = j;
            if (where.keyLine < 0 && keyOf(mLines[j]).compare(key, Qt::CaseInsensitive) == 0
                && !keyOf(mLines[j]).isEmpty())
                where.keyLine = j;
        }
        break;
    }
    return where;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const KeyLocation where = locate(section, key);
    if (where.keyLine < 0)
        return defaultValue;
    return valueOf(mLines[where.keyLine]);
}

int IniFile::parseInteger(const QString &rawText, int defaultValue)
{
    QString text = rawText;
    if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))))
        text = QLatin1Char('$') + text.mid(2);

    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    bool hex = false;
    if (pos < text.size() && text[pos] == QLatin1Char('$')) {
        hex = true;
        ++pos;
    }
    if (pos >= text.size())
        return defaultValue;

    quint64 magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = 10 + (c - u'a');
        else if (hex && c >= u'A' && c <= u'F')
            digit = 10 + (c - u'A');
        else
            return defaultValue;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        if (magnitude > 0xFFFFFFFFull)
            return defaultValue;
    }
    if (hex) {
        // Hexadecimal texts give the 32-bit pattern: "$FFFFFFFF" is -1.
        const auto pattern = qint32(quint32(magnitude));
        return negative ? qint32(0u - quint32(pattern)) : pattern;
    }
    if (negative) {
        if (magnitude > 0x80000000ull)
            return defaultValue;
        return qint32(0u - quint32(magnitude));
    }
    if (magnitude > 0x7FFFFFFFull)
        return defaultValue;
    return qint32(magnitude);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = readString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return parseInteger(text, defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return locate(section, key).keyLine >= 0;
}

IniFile::WriteResult IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return WriteResult::RefusedLineBreak;
    const QString written = writtenForm(value);
    const KeyLocation where = locate(section, key);
    if (where.keyLine >= 0) {
        // An existing key keeps its spelling.
        const QString existing = keyOf(mLines[where.keyLine]);
        mLines[where.keyLine] = existing + QLatin1Char('=') + written;
    } else if (where.sectionLine >= 0) {
        mLines.insert(where.lastLine + 1, key + QLatin1Char('=') + written);
        for (int &line : mSectionLines) {
            if (line > where.lastLine)
                ++line;
        }
    } else {
        mSectionLines.append(int(mLines.size()));
        mLines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        mLines.append(key + QLatin1Char('=') + written);
    }
    return WriteResult::Written;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::contents() const
{
    qsizetype size = 0;
    for (const QString &line : mLines)
        size += line.size() + 1;
    QByteArray out;
    out.reserve(size);
    for (const QString &line : mLines) {
        // Most lines are ASCII: copied without a byte array of their own.
        const bool ascii = std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            const qsizetype at = out.size();
            out.resize(at + line.size());
            char *to = out.data() + at;
            for (QChar c : line)
                *to++ = char(c.unicode());
        } else {
            // Only a value the program wrote can hold a surrogate that stands
            // for no byte; UTF-8 has no form for it.
            const std::optional<QByteArray> bytes = toFileName(line);
            out += bytes ? *bytes : line.toUtf8();
        }
        out += '\n';
    }
    return out;
}

IniFile::SaveOutcome IniFile::save() const
{
    // What could not be read would be lost: only a file read whole, or none
    // at all, is replaced.
    if (mRead.result != ReadResult::Read && mRead.result != ReadResult::Missing)
        return { SaveResult::Failed, mRead.errorText };
    const std::optional<QByteArray> name = toFileName(mFilePath);
    if (!name || name->isEmpty())
        return { SaveResult::Failed, systemErrorText(ENOENT) };
    // A settings file that is a symlink stays one: what it leads to is
    // replaced.
    QByteArray path = *name;
    struct stat existing
    {
    };
    bool exists = ::lstat(path.constData(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode)) {
        char *resolved = ::realpath(path.constData(), nullptr);
        if (!resolved)
            return { SaveResult::Failed, systemErrorText(errno) };
        path = QByteArray(resolved);
        std::free(resolved);
        exists = ::stat(path.constData(), &existing) == 0;
    }
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = detail::folderOf(path);
    if (const int error = makeFolders(folder, 0777))
        return { SaveResult::Failed, systemErrorText(error) };

    // Written whole in an unnamed file of the folder, given a name beside it
    // and renamed over it, so that the file is at every moment the old one or
    // the new one; where the folder takes no unnamed file, the file is made
    // under that name. A crash between the two steps leaves "<name>.<hex>".
    detail::Sys sys(nullptr);
    const QByteArray base = path.mid(slash + 1);
    QByteArray temporary;
    int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    const auto pickName = [&] {
        temporary
            = folder + '/' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    };
    for (int attempt = 0; !unnamed && attempt < 100 && fd < 0; ++attempt) {
        pickName();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return { SaveResult::Failed, systemErrorText(errno) };
    }
    if (fd < 0)
        return { SaveResult::Failed, systemErrorText(EEXIST) };
    const auto fail = [&](int error) -> SaveOutcome {
        if (fd >= 0)
            ::close(fd);
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        return { SaveResult::Failed, systemErrorText(error) };
    };
    // The file keeps the permission bits it had; a new one gets the umask's.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail(errno);
    const QByteArray bytes = contents();
    if (const int error = detail::writeAll(sys, fd, bytes.constData(), size_t(bytes.size())))
        return fail(error);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            pickName();
            linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) {
                temporary.clear();
                return fail(errno);
            }
        }
        if (linked != 0) {
            temporary.clear();
            return fail(EEXIST);
        }
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (::rename(temporary.constData(), path.constData()) != 0)
        return fail(errno);

    // The rename is durable only once the folder itself is on disk; the new
    // file is already in place, so a failure here is not a failed save.
    detail::syncFolder(sys, folder);
    return { SaveResult::Saved, {} };
}

} // namespace vornet::files
