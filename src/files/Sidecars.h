// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileMask.h"

#include <QString>
#include <QStringList>

namespace vornet::files {

// The files beside a picture that photo tools write its metadata and edits
// into: "<name>.<ext>.xmp", RawTherapee's "<name>.<ext>.pp3" and DxO
// PhotoLab's "<name>.<ext>.dop", and "<base>.xmp" while no other picture of
// that base name is in the folder (a RAW+JPEG pair shares "<base>.xmp": it
// belongs to whichever of the two is the last). The ending may be in any
// letter case; the part before it must be the picture's name exactly as the
// folder lists it, because on Linux "IMG_1.jpg" and "img_1.jpg" are two
// pictures.
// Sidecars are found among the folder's own names, never by trying
// spellings: a file system that ignores letter case (exFAT) answers every
// spelling of "a.xmp" as if each were a file of its own.
//
// Names are those of the folder, in the lossless form of FileNames.h.
class Sidecars
{
public:
    // The names of the picture's sidecars in folder: regular files (or
    // symlinks to them), its own form first, each form in the file list's
    // order.
    // pictures is the mask of the files that count as pictures, for the
    // other pictures that keep a shared "<base>.xmp". A folder that cannot be
    // listed gives none. alongWith names a picture of the same base that is
    // acted on together with this one (the other file of a RAW+JPEG pair):
    // it keeps no "<base>.xmp" from it.
    static QStringList of(const QString &folder, const QString &pictureName, const FileMask &pictures,
        const QString &alongWith = {});

    // The name a sidecar of pictureName takes when the picture is filed as
    // newName: "a.jpg.xmp" of "a.jpg" becomes "b.jpg.xmp" for "b.jpg", and
    // "a.xmp" becomes "b.xmp"; the sidecar keeps its own spelling of its
    // ending.
    static QString renamed(const QString &sidecarName, const QString &pictureName, const QString &newName);

    // The name before the last "." ("IMG_1" of "IMG_1.CR2"); a name
    // without one, or with it only first (".profile"), is its own base.
    static QString baseName(const QString &name);

    // The name ends in a sidecar's ending (".xmp", ".pp3", ".dop"), in any
    // letter case.
    static bool isSidecarName(const QString &name);
};

} // namespace vornet::files
