// SPDX-License-Identifier: MIT
#include "Sidecars.h"

#include "files/FileNames.h"
#include "files/FolderNames.h"
#include "files/FolderReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include <sys/stat.h>

namespace vornet::files {

namespace {

// The endings of the sidecars photo tools write beside a picture, matched in
// any letter case, and whether the tool also writes "<base><ending>" beside
// "<name>.<ext><ending>". Another tool's sidecars are one more line here.
//
// RawTherapee and DxO PhotoLab write and read only the whole name
// ("IMG_1.CR3.pp3", "IMG_1.CR3.dop"), and RawTherapee's own copy and move
// take only that. A "<base>.pp3" is a processing profile a user saved under
// that name to reuse (RawTherapee saves profiles anywhere, under any name),
// which may serve every picture of the folder: taken along with one of them,
// it would be gone from the others. Left behind, at worst it is one file
// too many.
struct SidecarEnding
{
    std::string_view ending;
    bool baseForm;
};
constexpr SidecarEnding SidecarEndings[] = {
    { ".xmp", true }, // darktable, digiKam: "IMG_1.CR3.xmp"; Lightroom: "IMG_1.xmp"
    { ".pp3", false }, // RawTherapee's processing profile
    { ".dop", false }, // DxO PhotoLab's edits
};

// The sidecar ending name has, null for none; a name that is only an ending
// has none.
const SidecarEnding *endingOf(const char *name, qsizetype length)
{
    for (const SidecarEnding &sidecar : SidecarEndings) {
        const auto size = qsizetype(sidecar.ending.size());
        if (length > size && qstrnicmp(name + length - size, sidecar.ending.data(), size_t(size)) == 0)
            return &sidecar;
    }
    return nullptr;
}

// The same for a name in the lossless form of FileNames.h. Letter case is
// ASCII's alone, as for the bytes.
const SidecarEnding *endingOf(const QString &name)
{
    for (const SidecarEnding &sidecar : SidecarEndings) {
        const auto size = qsizetype(sidecar.ending.size());
        if (name.size() <= size)
            continue;
        const QChar *tail = name.constData() + name.size() - size;
        bool same = true;
        for (qsizetype i = 0; i < size && same; ++i) {
            const char16_t c = tail[i].unicode();
            same = (c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) == char16_t(sidecar.ending[size_t(i)]);
        }
        if (same)
            return &sidecar;
    }
    return nullptr;
}

// The picture's name and the ending name its own sidecar, except where the
// name has no extension and the ending has a "<base><ending>": then that name
// is the "<base>" form, kept while another picture of the base is there.
bool isOwnForm(const SidecarEnding &sidecar, bool hasExtension)
{
    return hasExtension || !sidecar.baseForm;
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
    return endingOf(name) != nullptr;
}

QString Sidecars::baseName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

QStringList Sidecars::of(
    const QString &folder, const QString &pictureName, const FileMask &pictures, const QString &alongWith)
{
    if (pictureName.isEmpty() || isSidecarName(pictureName))
        return {};
    const std::optional<QByteArray> folderPath = toFileName(folder);
    const std::optional<QByteArray> name = toFileName(pictureName);
    if (!folderPath || !name || name->contains('/'))
        return {};
    const QByteArray along = toFileName(alongWith).value_or(QByteArray());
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
            if (const SidecarEnding *sidecar = endingOf(entry, length)) {
                const qsizetype stem = length - qsizetype(sidecar->ending.size());
                const bool isOwn = isOwnForm(*sidecar, hasExtension) && stem == name->size()
                    && std::memcmp(entry, name->constData(), size_t(stem)) == 0;
                const bool isShared = sidecar->baseForm && stem == base.size();
                if ((isOwn || isShared) && isRegularFile(prefix + entryName))
                    (isOwn ? own : shared) << fromFileName(entryName);
            } else if (!otherPicture && entry[base.size()] == '.' && length > base.size() + 1
                && !std::memchr(entry + base.size() + 1, '.', size_t(length - base.size() - 1))
                && entryName != *name && entryName != along) {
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
    const SidecarEnding *sidecar = endingOf(sidecarName);
    if (!sidecar)
        return sidecarName;
    const auto length = qsizetype(sidecar->ending.size());
    const QString ending = sidecarName.right(length);
    const QString stem = sidecarName.chopped(length);
    if (stem == pictureName && isOwnForm(*sidecar, baseName(pictureName) != pictureName))
        return newName + ending;
    return baseName(newName) + ending;
}

} // namespace vornet::files
