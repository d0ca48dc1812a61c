// SPDX-License-Identifier: MIT
#include "Sidecars.h"

#include "files/FileNames.h"
#include "files/FolderNames.h"
#include "files/FolderReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace vornet::files {

namespace {

// The endings of the sidecars photo tools write beside a picture, matched
// in any letter case. Another tool's sidecars are one more line here.
constexpr const char *SidecarEndings[] = {
    ".xmp",
};

// The length of the sidecar ending name has, 0 for none; a name that is only
// an ending has none.
qsizetype endingOf(const char *name, qsizetype length)
{
    for (const char *ending : SidecarEndings) {
        const auto size = qsizetype(std::strlen(ending));
        if (length > size && qstrnicmp(name + length - size, ending, size_t(size)) == 0)
            return size;
    }
    return 0;
}

// The same for a name in the lossless form of FileNames.h. Letter case is
// ASCII's alone, as for the bytes.
qsizetype endingOf(const QString &name)
{
    for (const char *ending : SidecarEndings) {
        const auto size = qsizetype(std::strlen(ending));
        if (name.size() <= size)
            continue;
        const QChar *tail = name.constData() + name.size() - size;
        bool same = true;
        for (qsizetype i = 0; i < size && same; ++i) {
            const char16_t c = tail[i].unicode();
            same = (c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) == char16_t(ending[i]);
        }
        if (same)
            return size;
    }
    return 0;
}

bool isRegularFile(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool Sidecars::isSidecarName(const QString &name)
{
    return endingOf(name) > 0;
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
    const std::optional<QByteArray> folderPath = toFileName(folder);
    const std::optional<QByteArray> name = toFileName(pictureName);
    if (!folderPath || !name || name->contains('/'))
        return {};
    const FolderNames::Names entries = FolderNames::of(*folderPath);
    if (!entries)
        return {};
    const QByteArray prefix = *folderPath + (folderPath->endsWith('/') ? "" : "/");
    const qsizetype dot = name->lastIndexOf('.');
    const QByteArray base = dot <= 0 ? *name : name->left(dot);
    const bool hasExtension = base.size() != name->size();

    // Every name looked at begins with the base: the picture's own sidecars,
    // the shared "<base>.xmp", and the other pictures of that base. The
    // names are the folder's own, so that each sidecar is found once, under
    // its own name, also where the file system ignores letter case.
    QStringList own;
    QStringList shared;
    bool otherPicture = false;
    const char *const end = entries->constData() + entries->size();
    for (const char *entry = entries->constData(); entry < end;) {
        const auto length = qsizetype(std::strlen(entry));
        const char *const next = entry + length + 1;
        if (length > base.size() && std::memcmp(entry, base.constData(), size_t(base.size())) == 0) {
            const QByteArray entryName = QByteArray::fromRawData(entry, length);
            if (const qsizetype ending = endingOf(entry, length)) {
                const qsizetype stem = length - ending;
                const bool isOwn = hasExtension && stem == name->size()
                    && std::memcmp(entry, name->constData(), size_t(stem)) == 0;
                if ((isOwn || stem == base.size()) && isRegularFile(prefix + entryName))
                    (isOwn ? own : shared) << fromFileName(entryName);
            } else if (!otherPicture && entry[base.size()] == '.' && length > base.size() + 1
                && !std::memchr(entry + base.size() + 1, '.', size_t(length - base.size() - 1))
                && entryName != *name) {
                otherPicture = pictures.matches(fromFileName(entryName)) && isRegularFile(prefix + entryName);
            }
        }
        entry = next;
    }
    std::sort(own.begin(), own.end(), FolderReader::nameLess);
    std::sort(shared.begin(), shared.end(), FolderReader::nameLess);
    return otherPicture ? own : own + shared;
}

QString Sidecars::renamed(const QString &sidecarName, const QString &pictureName, const QString &newName)
{
    const qsizetype length = endingOf(sidecarName);
    const QString ending = sidecarName.right(length);
    const QString stem = sidecarName.chopped(length);
    if (stem == pictureName && baseName(pictureName) != pictureName)
        return newName + ending;
    return baseName(newName) + ending;
}

} // namespace vornet::files
