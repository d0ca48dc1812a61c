// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace vornet {

// The program's texts and Qt's own in the language the locale asks for
// (QLocale::system(): LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as Qt reads
// them), from the translations built into the program. English, the
// language of the sources, needs none; a language without a translation
// falls back to it. There is no setting of its own.
class Translations
{
public:
    // Loads without an application object, so that the command line's texts
    // can be translated before one exists.
    explicit Translations(const QLocale &locale = QLocale::system());

    // The program's translator, for the texts decided before the application
    // object: empty for English.
    const QTranslator &program() const { return mProgram; }
    // "de", or "en" when the texts stay as written.
    QString language() const;

    // Into the application object, for every tr() from then on.
    void install();

private:
    QTranslator mProgram;
    QTranslator mQt;
};

} // namespace vornet
