// SPDX-License-Identifier: MIT
#include "FolderReader.h"

#include "FileNames.h"
#include "FolderNames.h"
#include "SystemCalls.h"
#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>

namespace vornet::files {

namespace {

enum class Kind { File, Folder, Other };

// d_type saves a stat per entry; links and file systems that do not fill it
// in are asked with stat, which follows the link to what it names.
Kind kindOf(int dirFd, const dirent *entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return Kind::Other;
    }
    struct stat info;
    // A dangling link or one we may not follow is simply not listed.
    if (::fstatat(dirFd, entry->d_name, &info, 0) != 0)
        return Kind::Other;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

// keepNames: every name the read finds is kept for the look for sidecars
// (FolderNames.h), which then needs no read of its own.
template <typename Accept>
FolderReader::Listing readFolder(const QString &directory, bool keepNames, Accept accept)
{
    if (!directory.startsWith(QLatin1Char('/')))
        return { FolderReader::ReadResult::Failed, {}, systemErrorText(ENOENT) };
    const std::optional<QByteArray> path = toFileName(directory);
    if (!path)
        return { FolderReader::ReadResult::Failed, {}, systemErrorText(EILSEQ) };
    DIR *dir = ::opendir(path->constData());
    if (!dir)
        return { FolderReader::ReadResult::Failed, {}, systemErrorText(errno) };
    const int fd = ::dirfd(dir);
    std::optional<FolderNames::Recording> recording;
    if (keepNames)
        recording.emplace(fd);
    QStringList names;
    const int readError = detail::readEntries(dir, [&](const dirent &entry) {
        if (recording)
            recording->add(entry.d_name);
        if (entry.d_name[0] == '.')
            return;
        const QString name = fromFileName(QByteArray(entry.d_name));
        if (accept(fd, &entry, name))
            names.append(name);
    });
    const int closeResult = ::closedir(dir);
    const int closeError = errno;
    if (readError != 0)
        return { FolderReader::ReadResult::Failed, {}, systemErrorText(readError) };
    if (closeResult != 0)
        return { FolderReader::ReadResult::Failed, {}, systemErrorText(closeError) };
    if (recording)
        recording->keep();
    std::sort(names.begin(), names.end(), FolderReader::nameLess);
    return { FolderReader::ReadResult::Read, names, {} };
}

} // namespace

FolderReader::Listing FolderReader::files(const QString &directory, const FileMask &mask)
{
    return readFolder(directory, true, [&mask](int fd, const dirent *entry, const QString &name) {
        // The mask first: it is cheaper than a stat for a link.
        return mask.matches(name) && kindOf(fd, entry) == Kind::File;
    });
}

FolderReader::Listing FolderReader::subfolders(const QString &directory)
{
    return readFolder(directory, false,
        [](int fd, const dirent *entry, const QString &) { return kindOf(fd, entry) == Kind::Folder; });
}

bool FolderReader::nameLess(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return a < b;
}

} // namespace vornet::files
