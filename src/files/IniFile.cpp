// SPDX-License-Identifier: MIT
#include "IniFile.h"

#include "SystemCalls.h"
#include "SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace vornet::files {

namespace {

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
    return line.trimmed().startsWith(QLatin1Char('['));
}

// The key of a "key=value" line; empty for comments and other lines.
QString keyOf(const QString &line)
{
    if (line.trimmed().startsWith(QLatin1Char(';')))
        return {};
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    return line.left(eq).trimmed();
}

QString valueOf(const QString &line)
{
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

} // namespace

IniFile::IniFile(QString filePath)
    : mFilePath(std::move(filePath))
{
    QFile file(mFilePath);
    // A file that is missing or cannot be read gives the defaults; the save at
    // the end of the run reports whether the place can be written at all.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return;
    mLines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // CRLF line ends, and any further carriage returns before a line end: a
    // line kept with one would be written as "\r\n" and read back shorter,
    // so a second save would change what the first one wrote.
    for (QString &line : mLines) {
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!mLines.isEmpty() && mLines.last().isEmpty())
        mLines.removeLast();
}

IniFile::KeyLocation IniFile::locate(const QString &section, const QString &key) const
{
    KeyLocation where;
    for (int i = 0; i < mLines.size(); ++i) {
        if (!isSectionLine(mLines[i]))
            continue;
        if (sectionName(mLines[i]).compare(section, Qt::CaseInsensitive) != 0)
            continue;
        where.sectionLine = i;
        where.lastLine = i;
        for (int j = i + 1; j < mLines.size() && !isSectionLine(mLines[j]); ++j) {
            if (!mLines[j].trimmed().isEmpty())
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
        return defaultValue.left(MaxValueLength);
    return valueOf(mLines[where.keyLine]).left(MaxValueLength);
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

IniFile::WriteResult IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return WriteResult::RefusedLineBreak;
    const KeyLocation where = locate(section, key);
    if (where.keyLine >= 0) {
        // An existing key keeps its spelling.
        const QString existing = keyOf(mLines[where.keyLine]);
        mLines[where.keyLine] = existing + QLatin1Char('=') + value;
    } else if (where.sectionLine >= 0) {
        mLines.insert(where.lastLine + 1, key + QLatin1Char('=') + value);
    } else {
        mLines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        mLines.append(key + QLatin1Char('=') + value);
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
    QByteArray out;
    for (const QString &line : mLines) {
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

IniFile::SaveOutcome IniFile::save() const
{
    const QFileInfo info(mFilePath);
    const QString folder = info.absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder))
        return { SaveResult::Failed, systemErrorText(errno != 0 ? errno : EIO) };

    QSaveFile file(mFilePath);
    // Unbuffered, so that a failed write shows in write()'s result: Qt 6.4's
    // commit() ignores the errors of its last flush and of fsync.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return { SaveResult::Failed, file.errorString() };
    const QByteArray bytes = contents();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return { SaveResult::Failed, reason };
    }
    if (::fsync(file.handle()) != 0) {
        const QString reason = systemErrorText(errno);
        file.cancelWriting();
        return { SaveResult::Failed, reason };
    }
    if (!file.commit())
        return { SaveResult::Failed, file.errorString() };

    // The rename is durable only once the folder itself is on disk; the new
    // file is already in place, so a failure here is not a failed save.
    detail::Sys sys(nullptr);
    detail::syncFolder(sys, QFile::encodeName(folder));
    return { SaveResult::Saved, {} };
}

} // namespace vornet::files
