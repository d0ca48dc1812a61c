// SPDX-License-Identifier: MIT
#include "Sidecars.h"

#include "files/FileNames.h"
#include "files/Paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace vornet::files {

namespace {

constexpr qsizetype ExtensionLength = 4; // ".xmp"

bool isRegularFile(const QString &path)
{
    const std::optional<QByteArray> name = toFileName(path);
    struct stat st
    {
    };
    return name && ::stat(name->constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every spelling of stem + ".xmp" that names a file in folder. Eight looks
// at the file system cost far less than reading a large folder on every
// delete and filing.
QStringList spellingsOf(const QString &folder, const QString &stem)
{
    QStringList found;
    for (int variant = 0; variant < 8; ++variant) {
        QString name = stem + QLatin1Char('.');
        name += QLatin1Char(variant & 4 ? 'X' : 'x');
        name += QLatin1Char(variant & 2 ? 'M' : 'm');
        name += QLatin1Char(variant & 1 ? 'P' : 'p');
        if (isRegularFile(joinPath(folder, name)))
            found << name;
    }
    return found;
}

// Another picture of that base name than pictureName is in folder; also
// when the folder cannot be read, so that a shared sidecar is never taken
// on a guess. Only names that begin with base and "." are decoded and
// looked at: a folder of ten thousand photos is read on every delete.
bool otherPictureOf(
    const QString &folder, const QString &pictureName, const QString &base, const FileMask &pictures)
{
    const std::optional<QByteArray> path = toFileName(folder);
    const std::optional<QByteArray> prefix = toFileName(base + QLatin1Char('.'));
    if (!path || !prefix)
        return true;
    DIR *dir = ::opendir(path->constData());
    if (!dir)
        return true;
    bool found = false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            found = errno != 0;
            break;
        }
        if (std::strncmp(entry->d_name, prefix->constData(), size_t(prefix->size())) != 0)
            continue;
        const char *extension = entry->d_name + prefix->size();
        if (*extension == '\0' || std::strchr(extension, '.'))
            continue;
        const QString name = fromFileName(QByteArray(entry->d_name));
        if (name != pictureName && !Sidecars::isSidecarName(name) && pictures.matches(name)
            && isRegularFile(joinPath(folder, name))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool Sidecars::isSidecarName(const QString &name)
{
    return name.size() > ExtensionLength && name.endsWith(QStringLiteral(".xmp"), Qt::CaseInsensitive);
}

QString Sidecars::baseName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

QStringList Sidecars::of(const QString &folder, const QString &pictureName, const FileMask &pictures)
{
    if (pictureName.isEmpty() || isSidecarName(pictureName))
        return {};
    const QString base = baseName(pictureName);
    QStringList sidecars;
    if (base != pictureName)
        sidecars = spellingsOf(folder, pictureName);
    const QStringList shared = spellingsOf(folder, base);
    if (shared.isEmpty() || otherPictureOf(folder, pictureName, base, pictures))
        return sidecars;
    return sidecars + shared;
}

QString Sidecars::renamed(const QString &sidecarName, const QString &pictureName, const QString &newName)
{
    const QString extension = sidecarName.right(ExtensionLength);
    const QString stem = sidecarName.chopped(ExtensionLength);
    if (stem == pictureName && baseName(pictureName) != pictureName)
        return newName + extension;
    return baseName(newName) + extension;
}

} // namespace vornet::files
