// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace vornet::imaging {

// What an image view reports for the last picture file it read: width and
// height as stored in the file's header, and the file's length (64 bits, so a
// file over 2 GB is counted right). All 0 until the first file is read.
struct ImageInfo
{
    qint32 width = 0;
    qint32 height = 0;
    qint64 fileSize = 0;

    friend bool operator==(const ImageInfo &, const ImageInfo &) = default;
};

} // namespace vornet::imaging
