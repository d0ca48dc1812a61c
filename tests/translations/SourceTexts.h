// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace vornet::test {

// A string literal of a C++ source, with the calls it stands in (the
// innermost last: "tr", "QStringLiteral", "showWarning").
struct SourceLiteral
{
    QString text;
    int line = 0;
    QStringList calls;
};

// Every string literal of a C++ source outside comments and #include lines,
// with its escapes as written.
QList<SourceLiteral> sourceLiterals(const QString &source);

// Whether a literal reads as language: two words, a capitalised word
// ("Undo", "&File"), or a word after a figure (" bytes"). Names of files, paths, formats and identifiers
// ("help.html", "jpeg", "org.vornet.Vornet", "VP8X") do not.
bool readsAsLanguage(const QString &text);

// The literals under srcRoot that read as language and reach the user
// without translation: neither inside tr(), QCoreApplication::translate() or
// QT_TRANSLATE_NOOP(), nor one of the texts that are data, not language (see
// the .cpp), as "folder/File.cpp:12: \"text\"".
QStringList untranslatedTexts(const QString &srcRoot);

} // namespace vornet::test
