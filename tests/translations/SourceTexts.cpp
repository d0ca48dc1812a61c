// SPDX-License-Identifier: MIT
#include "SourceTexts.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace vornet::test {

namespace {

// Calls whose literals are the texts to translate: lupdate finds them there.
const QStringList TranslatingCalls { QStringLiteral("tr"), QStringLiteral("translate"),
    QStringLiteral("QT_TR_NOOP"), QStringLiteral("QT_TR_N_NOOP"), QStringLiteral("QT_TRANSLATE_NOOP"),
    QStringLiteral("QT_TRANSLATE_NOOP3"), QStringLiteral("QT_TRANSLATE_N_NOOP") };

// Calls whose literals no user reads: the log, for whoever looks into a
// fault, the objectNames that tests and style sheets find widgets by, style
// sheets, font families, and the formats of dates and times.
const QStringList DataCalls { QStringLiteral("qDebug"), QStringLiteral("qInfo"), QStringLiteral("qWarning"),
    QStringLiteral("qCritical"), QStringLiteral("qFatal"), QStringLiteral("setObjectName"),
    QStringLiteral("findChild"), QStringLiteral("findChildren"), QStringLiteral("setStyleSheet"),
    QStringLiteral("pixelFont"), QStringLiteral("QFont"), QStringLiteral("toString") };

// The texts that read as language but are data, by the file that holds them.
struct DataTexts
{
    const char *why;
    const char *file;
    QStringList texts;
};

const QList<DataTexts> &dataTexts()
{
    static const QList<DataTexts> table {
        { "settings keys and sections, which the settings file keeps in every language",
            "state/SettingsStore.cpp",
            { QStringLiteral("Screen Position"), QStringLiteral("Options"), QStringLiteral("Other"),
                QStringLiteral("Targets"), QStringLiteral("Statistics"), QStringLiteral("Current Directory"),
                QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Delete On Convert"),
                QStringLiteral("Show Statistics"), QStringLiteral("Use Targets"),
                QStringLiteral("Extended File Formats"), QStringLiteral("Delete To Trash"),
                QStringLiteral("RAW JPEG As One"), QStringLiteral("Move Files"), QStringLiteral("Total Files Deleted"),
                QStringLiteral("Total Space Deleted"), QStringLiteral("Total Files Transfered"),
                QStringLiteral("Total Space Transfered"), QStringLiteral("Target %1 Name"),
                QStringLiteral("Target %1 Directory") } },
        { "settings values: a target never named, and one without a folder", "state/TargetTable.h",
            { QStringLiteral("None"), QStringLiteral("Undefined") } },
        { "the journal's keys and words for what happened to a file", "actions/ActionJournal.h",
            { QStringLiteral("undo move"), QStringLiteral("undo rename"), QStringLiteral("undo copy"),
                QStringLiteral("undo overwrite"), QStringLiteral("undo trash") } },
        { "the program's name and version", "mainwindow/ProgramTexts.cpp",
            { QStringLiteral("Vornet 1.25e") } },
        { "the program's name and version", "mainwindow/TMainForm.cpp",
            { QStringLiteral("Vornet 1.25e-32") } },
        { "font families", "controls/Fonts.cpp",
            { QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                QStringLiteral("DejaVu Sans"), QStringLiteral("Arial") } },
        { "the trash's folder names and the lines of its info files, which the freedesktop.org trash fixes",
            "files/Trash.cpp",
            { QStringLiteral("Trash"), QStringLiteral("[Trash Info]\\nPath="),
                QStringLiteral("\\nDeletionDate=") } },
        { "the markers of EXIF blocks in a file", "imaging/JpegMarkers.cpp", { QStringLiteral("Exif\\0") } },
        { "the markers of EXIF blocks in a file", "imaging/heif/HeifHandler.cpp",
            { QStringLiteral("Exif"), QStringLiteral("Exif\\0") } },
        { "the HEVC decoder's answers to libheif, which keeps them for its own log",
            "imaging/heif/HevcDecoder.cpp",
            { QStringLiteral("Success"), QStringLiteral("libde265, threaded"),
                QStringLiteral("no libde265 decoder"), QStringLiteral("cut NAL size"),
                QStringLiteral("cut NAL unit"), QStringLiteral("libde265 refused data"),
                QStringLiteral("odd libde265 plane"), QStringLiteral("libde265 warned"),
                QStringLiteral("libde265 gave no picture"), QStringLiteral("no RGB plane"),
                QStringLiteral("no conversion buffer") } },
        { "a fault of the program itself, for its log", "app/TerminationSignals.cpp",
            { QStringLiteral("only one TerminationSignals may exist at a time") } },
    };
    return table;
}

bool isDataText(const QString &file, const QString &text)
{
    return std::any_of(dataTexts().cbegin(), dataTexts().cend(),
        [&](const DataTexts &data) { return file == QLatin1String(data.file) && data.texts.contains(text); });
}

// The identifier just before position end, with its "::" qualifiers dropped.
QString identifierBefore(const QString &source, qsizetype end)
{
    while (end > 0 && source.at(end - 1).isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && (source.at(start - 1).isLetterOrNumber() || source.at(start - 1) == QLatin1Char('_')))
        --start;
    return source.mid(start, end - start);
}

} // namespace

QList<SourceLiteral> sourceLiterals(const QString &source)
{
    QList<SourceLiteral> literals;
    QStringList calls;
    int line = 1;
    bool lineStart = true;
    const qsizetype size = source.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < size ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('\n')) {
            ++line;
            lineStart = true;
            continue;
        }
        if (lineStart && c == QLatin1Char('#')) {
            // A directive runs to its end of line; only #include names a file.
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            const QString directive = source.mid(i, end < 0 ? size - i : end - i);
            if (directive.contains(QLatin1String("include"))) {
                i = (end < 0 ? size : end) - 1;
                continue;
            }
        }
        if (!c.isSpace())
            lineStart = false;
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            i = (end < 0 ? size : end) - 1;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? size : end + 2;
            line += int(source.mid(i, stop - i).count(QLatin1Char('\n')));
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // A character literal, or a digit separator (1'000).
            if (i > 0 && source.at(i - 1).isDigit())
                continue;
            qsizetype j = i + 1;
            while (j < size && source.at(j) != QLatin1Char('\'')) {
                if (source.at(j) == QLatin1Char('\\'))
                    ++j;
                ++j;
            }
            i = j;
            continue;
        }
        if (c == QLatin1Char('"')) {
            SourceLiteral literal;
            literal.line = line;
            literal.calls = calls;
            qsizetype j = i + 1;
            while (j < size && source.at(j) != QLatin1Char('"')) {
                if (source.at(j) == QLatin1Char('\\') && j + 1 < size) {
                    literal.text += source.at(j);
                    ++j;
                }
                literal.text += source.at(j);
                ++j;
            }
            literals << literal;
            i = j;
            continue;
        }
        if (c == QLatin1Char('(')) {
            calls << identifierBefore(source, i);
            continue;
        }
        if (c == QLatin1Char(')') && !calls.isEmpty())
            calls.removeLast();
    }
    return literals;
}

bool readsAsLanguage(const QString &text)
{
    // Placeholders, escapes and the & of a mnemonic are no part of a word.
    static const QRegularExpression notWords(QStringLiteral("%(\\d+|n|L\\d+|[sdu]|ll[du])|\\\\[ntr0]|&"));
    QString words = text;
    words.replace(notWords, QString());
    // Two words apart, as no path, file or identifier is written.
    static const QRegularExpression twoWords(QStringLiteral("[A-Za-z]{2,}[,;:.!?')]*\\s+\\(?[A-Za-z]"));
    // A word alone: "Undo", "About...", but not the "Vornet" of
    // "org.vornet.Vornet" nor of "Vornet.png".
    static const QRegularExpression capitalised(
        QStringLiteral("(^|[^A-Za-z0-9_./:-])[A-Z][a-z]+($|[^A-Za-z0-9_./-]|\\.(\\.|$|\\s))"));
    // A word to follow a figure: " bytes", as no identifier begins.
    static const QRegularExpression unit(QStringLiteral("^\\s+[a-z]{3,}\\s*$"));
    return twoWords.match(words).hasMatch() || capitalised.match(words).hasMatch()
        || unit.match(words).hasMatch() || words == QLatin1String("OK");
}

QStringList untranslatedTexts(const QString &srcRoot)
{
    QStringList found;
    QDirIterator it(srcRoot, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
        QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found << path + QStringLiteral(": cannot be read: ") + file.errorString();
            continue;
        }
        const QString relative = path.mid(srcRoot.size() + 1);
        const QList<SourceLiteral> literals = sourceLiterals(QString::fromUtf8(file.readAll()));
        for (const SourceLiteral &literal : literals) {
            const auto inOneOf = [&](const QStringList &names) {
                return std::any_of(literal.calls.cbegin(), literal.calls.cend(),
                    [&](const QString &call) { return names.contains(call); });
            };
            if (!readsAsLanguage(literal.text) || inOneOf(TranslatingCalls) || inOneOf(DataCalls)
                || isDataText(relative, literal.text))
                continue;
            found << QStringLiteral("%1:%2: \"%3\"").arg(relative).arg(literal.line).arg(literal.text);
        }
    }
    return found;
}

} // namespace vornet::test
