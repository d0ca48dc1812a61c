// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileMask.h"

#include <QString>
#include <QStringList>

namespace vornet::files {

// Reads the entries of one folder straight from the system, so that a folder
// that cannot be read says why ("No such file or directory", "Permission
// denied", "Not a directory").
//
// Names that begin with "." are hidden and never listed. Names come back
// sorted by name without regard to letter case; names that differ only in
// case keep a fixed order (by their exact text).
class FolderReader
{
public:
    enum class ReadResult { Read, Failed };
    struct Listing
    {
        ReadResult result;
        QStringList names;
        QString errorText; // the system's reason when the read failed
    };

    // The regular files (and symlinks to regular files) whose names the mask
    // admits. Every name the read finds is kept for the look for a picture's
    // sidecars (FolderNames.h).
    static Listing files(const QString &directory, const FileMask &mask);
    // The folders (and symlinks to folders).
    static Listing subfolders(const QString &directory);

    // The order both listings use.
    static bool nameLess(const QString &a, const QString &b);
};

} // namespace vornet::files
