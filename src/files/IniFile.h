// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace vornet::files {

// A private-profile INI file: "[Section]" lines and "key=value" lines.
//
// The file is read once when the object is made; reads and writes then work
// on that text, and save() replaces the file on disk in one atomic step.
// Values are read whole. One matching pair of '"' or "'" around a value is
// not part of it; a value that would lose its outer white space or such a
// pair on reading is written inside '"', every other value bare.
// Section and key names match without regard to letter case, the first of two
// equal keys wins, and every line that is not a key of ours (comments, blank
// lines, other sections) survives a rewrite untouched.
class IniFile
{
public:
    // A larger file is not read: the whole text is held in memory.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    enum class ReadResult {
        Read,
        Missing, // no file there yet: the defaults
        NotRegular, // a FIFO, a device, a folder: nothing a settings file can be
        TooLarge, // more than MaxFileSize bytes
        Failed, // it could not be opened or read; errorText says why
    };
    struct ReadOutcome
    {
        ReadResult result;
        QString errorText;
    };

    // Reads the file without blocking on what is not a regular file; any
    // result but Read or Missing leaves the text empty.
    explicit IniFile(QString filePath);

    QString filePath() const { return mFilePath; }
    ReadOutcome readOutcome() const { return mRead; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // "0x1F"/"0X1F" and "$1F" are hexadecimal, anything else an optionally
    // signed decimal; text that does not parse as a 32-bit integer gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    // The key is in the section, whatever its value.
    bool hasKey(const QString &section, const QString &key) const;

    enum class WriteResult { Written, RefusedLineBreak };
    // A value holding a line break would inject keys of its own into the file,
    // so it is refused and the key keeps what it held.
    WriteResult writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    enum class SaveResult { Saved, Failed };
    struct SaveOutcome
    {
        SaveResult result;
        QString errorText; // the system's reason when the save failed
    };
    // Creates the folder when it is missing, writes the whole text to a
    // temporary file beside the target, flushes and fsyncs it, and only then
    // renames it over the old file: the file on disk is always either the old
    // one or the new one. A file that was there but could not be read is
    // never replaced.
    SaveOutcome save() const;

    // The text save() writes: LF line ends, a final line end.
    QByteArray contents() const;

    static int parseInteger(const QString &text, int defaultValue);

private:
    struct KeyLocation
    {
        int sectionLine = -1; // index of the "[Section]" line, -1 when absent
        int keyLine = -1; // index of the key's line, -1 when absent
        int lastLine = -1; // last non-blank line of the section
    };
    KeyLocation locate(const QString &section, const QString &key) const;

    QString mFilePath;
    ReadOutcome mRead { ReadResult::Missing, {} };
    QStringList mLines;
    // The indexes of the "[Section]" lines, so that a lookup skips the
    // sections that are not its own, however long they are.
    QList<int> mSectionLines;
};

} // namespace vornet::files
