// SPDX-License-Identifier: MIT
#pragma once

#include <QImageReader>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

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

namespace detail {

inline std::optional<QSize> sizeOf(QStringView text)
{
    const qsizetype cross = text.indexOf(QLatin1Char('x'));
    if (cross <= 0)
        return std::nullopt;
    bool wide = false;
    bool high = false;
    const int width = text.left(cross).toInt(&wide);
    const int height = text.mid(cross + 1).toInt(&high);
    if (!wide || !high || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace detail

// An invalid size when the reader tells none.
inline QSize decodedSize(QImageReader &reader)
{
    return detail::sizeOf(reader.text(QLatin1String(kDecodedSizeKey))).value_or(QSize());
}

// A camera RAW file whose preview is a JPEG file held whole inside it. The
// RAW reader does not decode that JPEG itself: it tells where it lies, so
// that the loader hands it to the same JPEG decoding as a .jpg file (marker
// walk, scan limit, decode budget, stop flags). Its first two bytes are read
// as a start-of-image marker whatever they hold, as LibRaw and dcraw do. The
// text is "<offset> <length> <quarter turns clockwise that make it upright>".
inline constexpr char kEmbeddedJpegKey[] = "EmbeddedJpeg";

struct EmbeddedJpeg
{
    qint64 offset = 0; // from the start of the device the reader was given
    qint64 length = 0;
    int quarterTurns = 0; // 0..3
};

inline QString embeddedJpegText(const EmbeddedJpeg &jpeg)
{
    return QStringLiteral("%1: %2 %3 %4")
        .arg(QLatin1String(kEmbeddedJpegKey))
        .arg(jpeg.offset)
        .arg(jpeg.length)
        .arg(jpeg.quarterTurns);
}

inline std::optional<EmbeddedJpeg> embeddedJpeg(QImageReader &reader)
{
    const QStringList parts = reader.text(QLatin1String(kEmbeddedJpegKey)).split(QLatin1Char(' '));
    if (parts.size() != 3)
        return std::nullopt;
    bool offsetRead = false;
    bool lengthRead = false;
    bool turnsRead = false;
    const EmbeddedJpeg jpeg { parts[0].toLongLong(&offsetRead), parts[1].toLongLong(&lengthRead),
        parts[2].toInt(&turnsRead) };
    if (!offsetRead || !lengthRead || !turnsRead || jpeg.offset < 0 || jpeg.length <= 0
        || jpeg.quarterTurns < 0 || jpeg.quarterTurns > 3)
        return std::nullopt;
    return jpeg;
}

// What a reader holds at its peak while it decodes, where the loader's own
// count (decodeCost(), the output picture) would say less: the decoder's
// own buffers, or the file's bytes it keeps. The text lists
// "<width>x<height>:<bytes>" entries, smallest first: a decoding to a scaled
// size within width x height holds at most bytes (a reader that decodes a
// smaller thumbnail for a small size); the last entry holds for any size.
inline constexpr char kDecodeCostKey[] = "DecodeCost";

struct DecodeCostEntry
{
    QSize within;
    qint64 bytes = 0;
};

inline QString decodeCostText(const QList<DecodeCostEntry> &entries)
{
    QStringList listed;
    for (const DecodeCostEntry &entry : entries)
        listed << QStringLiteral("%1x%2:%3")
                      .arg(entry.within.width())
                      .arg(entry.within.height())
                      .arg(entry.bytes);
    return QLatin1String(kDecodeCostKey) + QStringLiteral(": ") + listed.join(QLatin1Char(' '));
}

// What the reader says a decoding to scaled (as stored, or invalid for its
// own size) holds; 0 when it says nothing. An entry that cannot be read
// counts as nothing told.
inline qint64 readerDecodeCost(QImageReader &reader, QSize scaled)
{
    const QString text = reader.text(QLatin1String(kDecodeCostKey));
    if (text.isEmpty())
        return 0;
    qint64 last = 0;
    for (const QString &entry : text.split(QLatin1Char(' '))) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const std::optional<QSize> within = detail::sizeOf(QStringView(entry).left(colon));
        bool read = false;
        const qint64 bytes = colon > 0 ? entry.mid(colon + 1).toLongLong(&read) : 0;
        if (!within || !read || bytes < 0)
            return 0;
        last = bytes;
        if (scaled.isValid() && scaled.width() <= within->width() && scaled.height() <= within->height())
            return bytes;
    }
    return last;
}

} // namespace vornet::imaging
