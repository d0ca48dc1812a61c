// SPDX-License-Identifier: MIT
#pragma once

#include <QImageReader>
#include <QSize>
#include <QString>

namespace vornet::imaging {

// Our HEIF and camera RAW readers hand over a picture that is already turned
// upright (libheif applies the file's rotation and mirroring, the RAW reader
// turns its thumbnail), and whose size need not follow from the stored size
// (a crop, or a thumbnail). They tell the size read() will produce before it
// is decoded through this image text, "<width>x<height>", so that the fit can
// be worked out beforehand; a scaled size asked of them is in that upright
// orientation.
inline constexpr char kDecodedSizeKey[] = "DecodedSize";

inline QString decodedSizeText(QSize size)
{
    return QStringLiteral("%1: %2x%3")
        .arg(QLatin1String(kDecodedSizeKey))
        .arg(size.width())
        .arg(size.height());
}

// An invalid size when the reader tells none.
inline QSize decodedSize(QImageReader &reader)
{
    const QString text = reader.text(QLatin1String(kDecodedSizeKey));
    const qsizetype cross = text.indexOf(QLatin1Char('x'));
    if (cross <= 0)
        return {};
    bool wide = false;
    bool high = false;
    const int width = text.left(cross).toInt(&wide);
    const int height = text.mid(cross + 1).toInt(&high);
    if (!wide || !high || width <= 0 || height <= 0)
        return {};
    return QSize(width, height);
}

} // namespace vornet::imaging
