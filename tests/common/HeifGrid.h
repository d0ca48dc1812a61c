// SPDX-License-Identifier: MIT
#pragma once

#include "common/FormatFixtures.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <libheif/heif.h>

#include <vector>

// HEIC pictures as phones write them, which libheif 1.15 reads but cannot
// write: the picture cut into tiles (512 x 512 on phones), each its own HEVC
// stream, put together by a 'grid' item, with a thumbnail of the whole. Each
// tile and the thumbnail are encoded by libheif's encoder, one file each; their
// streams and properties are taken from those files and boxed anew here.
namespace vornet::test {

// How the YCbCr of an encoded picture is to be read back ('colr' nclx).
struct HeicColour
{
    heif_matrix_coefficients matrix = heif_matrix_coefficients_ITU_R_BT_601_6;
    bool fullRange = true;
    heif_chroma chroma = heif_chroma_420;
};

namespace detail {

inline heif_error writeToArray(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// Each box of bytes[from, to) by type, its whole bytes (header included).
inline std::vector<std::pair<QByteArray, QByteArray>> boxesIn(
    const QByteArray &bytes, qsizetype from, qsizetype to)
{
    std::vector<std::pair<QByteArray, QByteArray>> boxes;
    while (from + 8 <= to) {
        const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + from);
        if (size < 8 || from + size > to)
            break;
        boxes.emplace_back(bytes.mid(from + 4, 4), bytes.mid(from, size));
        from += size;
    }
    return boxes;
}

inline QByteArray box(const char *type, const QByteArray &content)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(8 + content.size()), out.data());
    return out + QByteArray(type, 4) + content;
}

inline QByteArray fullBox(const char *type, quint8 version, quint32 flags, const QByteArray &content)
{
    QByteArray head(4, '\0');
    qToBigEndian(quint32(version) << 24 | (flags & 0xffffff), head.data());
    return box(type, head + content);
}

inline QByteArray be16(quint32 value)
{
    QByteArray out(2, '\0');
    qToBigEndian(quint16(value), out.data());
    return out;
}

inline QByteArray be32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// One picture's HEVC stream and its 'hvcC' and 'colr' boxes, from a file
// libheif wrote of it alone.
struct EncodedItem
{
    QByteArray hvcC;
    QByteArray colr;
    QByteArray data;
};

inline QString encodeItem(const QImage &picture, const HeicColour &colour, int quality, EncodedItem *item,
    QByteArray *wholeFile = nullptr)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return QStringLiteral("libheif has no HEVC encoder");
    }
    heif_encoder_set_lossy_quality(encoder, quality);
    const char *chroma = colour.chroma == heif_chroma_444 ? "444"
        : colour.chroma == heif_chroma_422                ? "422"
                                                          : "420";
    heif_encoder_set_parameter_string(encoder, "chroma", chroma);
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    nclx->matrix_coefficients = colour.matrix;
    nclx->full_range_flag = colour.fullRange ? 1 : 0;
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->output_nclx_profile = nclx;
    // Written as a 'colr' box too, as phones do, not only in the stream.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    heif_image *image = heifImageOf(picture);
    // libheif 1.15 converts to YCbCr by the input picture's profile.
    if (image)
        heif_image_set_nclx_color_profile(image, nclx);
    QByteArray file;
    heif_writer writer { 1, &writeToArray };
    const bool written = image
        && heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok
        && heif_context_write(context, &writer, &file).code == heif_error_Ok;
    if (image)
        heif_image_release(image);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_encoder_release(encoder);
    heif_context_free(context);
    if (!written)
        return QStringLiteral("libheif could not encode a tile");
    if (wholeFile)
        *wholeFile = file;
    // A single picture: its stream is all of 'mdat'.
    for (const auto &[type, whole] : boxesIn(file, 0, file.size())) {
        if (type == "mdat")
            item->data = whole.mid(8);
        if (type != "meta")
            continue;
        for (const auto &[inner, innerWhole] : boxesIn(whole, 12, whole.size())) {
            if (inner != "iprp")
                continue;
            for (const auto &[prop, propWhole] : boxesIn(innerWhole, 8, innerWhole.size())) {
                if (prop != "ipco")
                    continue;
                for (const auto &[entry, entryWhole] : boxesIn(propWhole, 8, propWhole.size())) {
                    if (entry == "hvcC")
                        item->hvcC = entryWhole;
                    else if (entry == "colr")
                        item->colr = entryWhole;
                }
            }
        }
    }
    if (item->hvcC.isEmpty() || item->data.isEmpty())
        return QStringLiteral("no HEVC stream in libheif's file");
    return {};
}

} // namespace detail

// One picture through libheif's encoder with that chroma and 'colr'.
inline QString writeHeicWithColour(
    const QString &path, const QImage &picture, const HeicColour &colour, int quality = 90)
{
    detail::EncodedItem item;
    QByteArray file;
    const QString failed = detail::encodeItem(picture, colour, quality, &item, &file);
    if (!failed.isEmpty())
        return failed;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.flush())
        return QStringLiteral("cannot write ") + path;
    return {};
}

// The picture as a grid of tile x tile tiles (the last row and column run
// over its edge, as phones do), with a thumbnail thumbnailSide pixels on its
// longer side unless that is 0. Empty when written.
inline QString writeHeicGrid(const QString &path, const QImage &picture, int tile, int thumbnailSide = 0,
    const HeicColour &colour = HeicColour(), int quality = 80)
{
    using namespace detail;
    if (picture.isNull() || tile <= 0)
        return QStringLiteral("no picture to write");
    const int columns = (picture.width() + tile - 1) / tile;
    const int rows = (picture.height() + tile - 1) / tile;
    if (columns > 256 || rows > 256 || columns * rows > 65000)
        return QStringLiteral("too many tiles");
    const QImage padded = picture.copy(0, 0, columns * tile, rows * tile);
    std::vector<EncodedItem> tiles(size_t(columns * rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString failed = encodeItem(padded.copy(c * tile, r * tile, tile, tile), colour, quality,
                &tiles[size_t(r * columns + c)]);
            if (!failed.isEmpty())
                return failed;
        }
    }
    EncodedItem thumbnail;
    QSize thumbnailSize;
    if (thumbnailSide > 0) {
        const QImage small
            = picture.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        thumbnailSize = small.size();
        const QString failed = encodeItem(small, colour, quality, &thumbnail);
        if (!failed.isEmpty())
            return failed;
    }

    // Items: 1 the grid, 2.. the tiles, then the thumbnail.
    const quint32 gridId = 1;
    const quint32 firstTile = 2;
    const quint32 tileCount = quint32(tiles.size());
    const quint32 thumbnailId = firstTile + tileCount;
    const bool hasThumbnail = thumbnailSide > 0;

    QByteArray gridData;
    gridData += QByteArray(2, '\0');
    gridData += char(rows - 1);
    gridData += char(columns - 1);
    gridData += be16(quint32(picture.width())) + be16(quint32(picture.height()));

    const auto ispe = [](QSize size) {
        return fullBox("ispe", 0, 0, be32(quint32(size.width())) + be32(quint32(size.height())));
    };
    // Properties, 1-based: the tiles' ispe, the grid's, the colour, the
    // thumbnail's hvcC and ispe, then the tiles' hvcC (one for all when they
    // are the same, as they are for the same size and settings).
    QByteArray ipco = ispe(QSize(tile, tile)) + ispe(picture.size());
    const int colrIndex = tiles[0].colr.isEmpty() ? 0 : 3;
    ipco += tiles[0].colr;
    const int thumbHvcC = colrIndex ? 4 : 3;
    if (hasThumbnail)
        ipco += thumbnail.hvcC + ispe(thumbnailSize);
    const int firstHvcC = thumbHvcC + (hasThumbnail ? 2 : 0);
    bool shared = true;
    for (const EncodedItem &t : tiles)
        shared = shared && t.hvcC == tiles[0].hvcC;
    for (const EncodedItem &t : tiles) {
        ipco += t.hvcC;
        if (shared)
            break;
    }
    if (firstHvcC + (shared ? 1 : int(tiles.size())) > 127)
        return QStringLiteral("too many properties for one-byte indices");
    QByteArray ipmaEntries;
    quint32 entries = 0;
    const auto associate = [&](quint32 id, std::vector<std::pair<int, bool>> properties) {
        ipmaEntries += be16(id) + QByteArray(1, char(properties.size()));
        for (const auto &[index, essential] : properties)
            ipmaEntries += char((essential ? 0x80 : 0) | index);
        ++entries;
    };
    std::vector<std::pair<int, bool>> gridProperties { { 2, false } };
    if (colrIndex)
        gridProperties.push_back({ colrIndex, true });
    associate(gridId, gridProperties);
    for (quint32 i = 0; i < tileCount; ++i)
        associate(firstTile + i, { { firstHvcC + (shared ? 0 : int(i)), true }, { 1, false } });
    if (hasThumbnail)
        associate(thumbnailId, { { thumbHvcC, true }, { thumbHvcC + 1, false } });
    const QByteArray iprp
        = box("iprp", box("ipco", ipco) + fullBox("ipma", 0, 0, be32(entries) + ipmaEntries));

    QByteArray infes;
    infes += fullBox("infe", 2, 0, be16(gridId) + be16(0) + QByteArray("grid") + QByteArray(1, '\0'));
    for (quint32 i = 0; i < tileCount; ++i)
        infes += fullBox(
            "infe", 2, 1, be16(firstTile + i) + be16(0) + QByteArray("hvc1") + QByteArray(1, '\0'));
    if (hasThumbnail)
        infes
            += fullBox("infe", 2, 0, be16(thumbnailId) + be16(0) + QByteArray("hvc1") + QByteArray(1, '\0'));
    const QByteArray iinf = fullBox("iinf", 0, 0, be16(tileCount + 1 + (hasThumbnail ? 1 : 0)) + infes);

    QByteArray dimg = be16(gridId) + be16(tileCount);
    for (quint32 i = 0; i < tileCount; ++i)
        dimg += be16(firstTile + i);
    QByteArray references = box("dimg", dimg);
    if (hasThumbnail)
        references += box("thmb", be16(thumbnailId) + be16(1) + be16(gridId));
    const QByteArray iref = fullBox("iref", 0, 0, references);

    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + QByteArray("mif1heic"));
    const QByteArray hdlr
        = fullBox("hdlr", 0, 0, be32(0) + QByteArray("pict") + QByteArray(12, '\0') + QByteArray(1, '\0'));
    const QByteArray pitm = fullBox("pitm", 0, 0, be16(gridId));

    // iloc v0, 4-byte offsets and lengths, one extent an item; its size does
    // not depend on the offsets, so it is laid out once with zeros first.
    const auto iloc = [&](quint32 mdatStart) {
        QByteArray items;
        quint32 at = mdatStart;
        const auto add = [&](quint32 id, qsizetype length) {
            items += be16(id) + be16(0) + be16(1) + be32(at) + be32(quint32(length));
            at += quint32(length);
        };
        add(gridId, gridData.size());
        for (quint32 i = 0; i < tileCount; ++i)
            add(firstTile + i, tiles[i].data.size());
        if (hasThumbnail)
            add(thumbnailId, thumbnail.data.size());
        return fullBox("iloc", 0, 0,
            QByteArray(1, char(0x44)) + QByteArray(1, '\0') + be16(tileCount + 1 + (hasThumbnail ? 1 : 0))
                + items);
    };
    const auto meta = [&](quint32 mdatStart) {
        return fullBox("meta", 0, 0, hdlr + pitm + iloc(mdatStart) + iinf + iref + iprp);
    };
    const quint32 mdatStart = quint32(ftyp.size() + meta(0).size() + 8);
    QByteArray mdat = gridData;
    for (const EncodedItem &t : tiles)
        mdat += t.data;
    mdat += thumbnail.data;
    const QByteArray file = ftyp + meta(mdatStart) + box("mdat", mdat);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.flush())
        return QStringLiteral("cannot write ") + path;
    return {};
}

} // namespace vornet::test
