// SPDX-License-Identifier: MIT
#include "FileMask.h"

namespace vornet::files {

namespace {

// Both texts are case-folded already.
bool wildcardMatch(QStringView pattern, QStringView name)
{
    // A mismatch goes back only to the last "*". With "*.jpg" and "a.b.jpg", the first dot matches
    // but "j" meets "b", so the "*" grows until the second dot fits.
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starAt = -1; // pattern position after the last "*"
    qsizetype starName = 0; // name position that "*" was last tried against
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = ++p;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, and a "*" left over may stand for nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

FileMask::FileMask(const QString &text)
    : mText(text)
{
    static const std::pair<QLatin1String, QLatin1String> longSpellings[] = {
        { QLatin1String(".jpg"), QLatin1String(".jpeg") },
        { QLatin1String(".tif"), QLatin1String(".tiff") },
    };
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto add = [this](const QString &pattern) {
        const QStringView ending = QStringView(pattern).mid(1);
        if (pattern.startsWith(QLatin1Char('*')) && pattern != QLatin1String("*.*") && !ending.isEmpty()
            && !ending.contains(QLatin1Char('*')) && !ending.contains(QLatin1Char('?')))
            mEndings.append(ending.toString());
        else
            mPatterns.append(pattern);
    };
    for (const QString &part : parts) {
        const QString pattern = part.trimmed().toCaseFolded();
        if (pattern.isEmpty())
            continue;
        add(pattern);
        for (const auto &[shortForm, longForm] : longSpellings) {
            if (pattern.endsWith(shortForm))
                add(pattern.chopped(shortForm.size()) + longForm);
        }
    }
}

bool FileMask::matches(const QString &name) const
{
    if (mPatterns.isEmpty() && mEndings.isEmpty())
        return false;
    const QString folded = name.toCaseFolded();
    for (const QString &ending : mEndings) {
        if (folded.endsWith(ending))
            return true;
    }
    for (const QString &pattern : mPatterns) {
        // "*.*" stands for every name, also one without a dot.
        if (pattern == QLatin1String("*.*") || wildcardMatch(pattern, folded))
            return true;
    }
    return false;
}

} // namespace vornet::files
