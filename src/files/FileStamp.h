// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vornet::files {

// What tells one state of a file from another without reading it: which file
// it is (device and inode, so a file renamed over it or made anew under the
// same name differs) and its length, modification and change times to the
// nanosecond (so a rewrite in place differs; the change time moves with every
// write and cannot be set back by any program).
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The stamp of the regular file at path (symlinks followed); nothing when
    // the path is empty, names nothing, or names something else.
    static std::optional<FileStamp> of(const QString &path);
    // The path surely leads to no regular file: it names nothing, or
    // something else. False when it leads to one, or when the system could
    // not look (an I/O error, no permission): of() gives nothing then too.
    static bool surelyNone(const QString &path);

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

} // namespace vornet::files
