// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace vornet::files {

// A file-name mask such as "*.jpg;*.gif": patterns separated by ";", each
// with "*" for any run of characters and "?" for one character, matched
// without regard to letter case. A name matches when any pattern does.
//
// Pictures often carry the long spelling of an extension, so a pattern that
// ends in ".jpg" also matches ".jpeg" and one that ends in ".tif" also ".tiff".
class FileMask
{
public:
    explicit FileMask(const QString &text = QString());

    QString text() const { return mText; }
    bool matches(const QString &name) const;

    bool operator==(const FileMask &other) const { return mText == other.mText; }

private:
    QString mText;
    QStringList mPatterns; // case-folded, long spellings added; those below left out
    // The patterns that are "*" and an ending (".jpg"), as that ending: a
    // name matches one when it ends so, which is quicker to ask than the
    // wildcards in a folder of many thousand names.
    QStringList mEndings;
};

} // namespace vornet::files
