// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

namespace vornet::imaging {

// Whether every picture of a HEIF file that is made from others (an 'iden',
// 'grid' or 'iovl' item) is made only from items that are pictures. libheif
// 1.15 asserts this while it decodes an 'iden' or 'iovl' item, so a file
// whose derived picture refers to its EXIF block or to no item at all would
// abort the whole program; such a file is refused as damaged before libheif
// decodes anything. Reads the file-level boxes of the device from origin on
// and only the 'meta' box whole; a file whose item boxes are not well formed
// is refused too. The device's position is left where it was.
bool derivedItemsSound(QIODevice *device, qint64 origin);

} // namespace vornet::imaging
