// SPDX-License-Identifier: MIT
#include "Translations.h"

#include <QCoreApplication>

namespace vornet {

namespace {

// Where src/CMakeLists.txt builds the .qm files in.
const QString TranslationFolder = QStringLiteral(":/i18n");

} // namespace

Translations::Translations(const QLocale &locale)
{
    // The locale's languages in its order: the first one with a translation
    // wins, English (vornet_en) included, so that "en:de" stays English.
    if (!mProgram.load(locale, QStringLiteral("vornet"), QStringLiteral("_"), TranslationFolder))
        return;
    // The build brings Qt's texts for every language it translates.
    const QString qtTexts = QStringLiteral("qtbase_") + language();
    if (language() != QLatin1String("en") && !mQt.load(qtTexts, TranslationFolder))
        qWarning("Qt's own texts %s are missing; they stay in English", qPrintable(qtTexts));
}

QString Translations::language() const
{
    const QString loaded = mProgram.language();
    if (loaded.isEmpty())
        return QStringLiteral("en");
    return QLocale(loaded).name().section(QLatin1Char('_'), 0, 0);
}

void Translations::install()
{
    if (!mQt.isEmpty())
        QCoreApplication::installTranslator(&mQt);
    if (!mProgram.isEmpty())
        QCoreApplication::installTranslator(&mProgram);
}

} // namespace vornet
