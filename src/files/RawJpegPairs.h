// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vornet::files {

// One entry of a picture list: a picture, and the RAW file of the same shot
// that it stands for too (empty for a picture on its own).
struct ListedPicture
{
    QString name;
    QString partner;

    bool operator==(const ListedPicture &other) const = default;
};

// Cameras set to RAW+JPEG write two files per shot ("IMG_0042.CR3" and
// "IMG_0042.JPG", or a HEIC beside the RAW). Such a pair is one picture: the
// rendered file (the one the camera made to be looked at, and quick to
// decode) stands for both. A pair is a RAW and a rendered file of the same
// base name in one folder: the base exactly as the folder spells it (on
// Linux "IMG_1.JPG" and "img_1.CR3" are two shots), the extension in any
// letter case.
class RawJpegPairs
{
public:
    // A camera RAW format's extension, in any letter case.
    static bool isRawName(const QString &name);
    // A rendered picture a camera writes beside a RAW: JPEG or HEIF.
    static bool isRenderedName(const QString &name);

    // The names of one folder, in the list's order, as entries: each pair at
    // its rendered file's place with its RAW left out of the list. Where a
    // base has several candidates, the first rendered file in the order
    // given (a JPEG before a HEIF) takes the first RAW; the others stay
    // entries of their own.
    static QList<ListedPicture> of(const QStringList &names);

    // The name the partner takes when its picture is renamed to newName: the
    // new base with the partner's own extension ("IMG_9.JPG" makes
    // "IMG_1.CR3" "IMG_9.CR3").
    static QString renamedPartner(const QString &partnerName, const QString &newName);
};

} // namespace vornet::files
