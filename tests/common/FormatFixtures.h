// SPDX-License-Identifier: MIT
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <map>

// Pictures of the formats made by other programs than Qt: HEIC by heif-enc
// and by libheif's encoder (which alone writes a rotation), AVIF by avifenc,
// and a minimal DNG written here.
namespace vornet::test {

// Stored red on the left and blue on the right, so that a test can tell
// which way a picture was turned.
inline QImage makeHalvesImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    QPainter(&image).fillRect(0, 0, width / 2, height, qRgb(255, 0, 0));
    return image;
}

// 200 x 100, the left half fully transparent, the right half opaque blue.
inline QImage makeClearLeftImage()
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 100, 100, QColor(0, 0, 0, 0));
    return image;
}

// Where the red half of a picture made by makeHalvesImage() ended up:
// "left", "right", "top" or "bottom", the half that is reddest on average.
inline QString redSide(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const std::pair<QString, QRect> halves[] = {
        { QStringLiteral("left"), QRect(0, 0, w / 2, h) },
        { QStringLiteral("right"), QRect(w - w / 2, 0, w / 2, h) },
        { QStringLiteral("top"), QRect(0, 0, w, h / 2) },
        { QStringLiteral("bottom"), QRect(0, h - h / 2, w, h / 2) },
    };
    QString side;
    qint64 best = -1;
    for (const auto &[name, area] : halves) {
        qint64 redness = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                redness += qRed(image.pixel(x, y)) - qBlue(image.pixel(x, y)) + 255;
        }
        if (redness > best) {
            best = redness;
            side = name;
        }
    }
    return side;
}

// The largest difference of any channel of any pixel; 256 when the sizes differ.
inline int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = qMax(largest,
                qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return largest;
}

// Empty when the program ran and exited with 0; otherwise what went wrong.
inline QString runTool(const QString &program, const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return program + QStringLiteral(" is missing (scripts/deps.sh installs it)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

// heif-enc of the picture (as a lossless PNG, or as the JPEG file given),
// with a thumbnail of that many pixels on its longer side when thumbnail > 0.
inline QString encodeHeic(const QString &path, const QImage &image, int thumbnail = 0)
{
    const QString source = path + QStringLiteral(".source.png");
    if (!image.save(source, "png"))
        return QStringLiteral("cannot write ") + source;
    QStringList arguments { QStringLiteral("-q"), QStringLiteral("90") };
    if (thumbnail > 0)
        arguments << QStringLiteral("-t") << QString::number(thumbnail);
    arguments << source << QStringLiteral("-o") << path;
    const QString failed = runTool(QStringLiteral("heif-enc"), arguments);
    QFile::remove(source);
    return failed;
}

inline QString encodeHeicFromJpeg(const QString &path, const QString &jpeg)
{
    return runTool(QStringLiteral("heif-enc"),
        { QStringLiteral("-q"), QStringLiteral("90"), jpeg, QStringLiteral("-o"), path });
}

// avifenc of the picture; irot quarter turns anticlockwise when 0..3.
inline QString encodeAvif(const QString &path, const QImage &image, int irot = -1)
{
    const QString source = path + QStringLiteral(".source.png");
    if (!image.save(source, "png"))
        return QStringLiteral("cannot write ") + source;
    QStringList arguments { QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("--min"),
        QStringLiteral("10"), QStringLiteral("--max"), QStringLiteral("20") };
    if (irot >= 0)
        arguments << QStringLiteral("--irot") << QString::number(irot);
    arguments << source << path;
    const QString failed = runTool(QStringLiteral("avifenc"), arguments);
    QFile::remove(source);
    return failed;
}

namespace detail {

inline heif_image *heifImageOf(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
            .code
        != heif_error_Ok)
        return nullptr;
    if (heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code
        != heif_error_Ok) {
        heif_image_release(image);
        return nullptr;
    }
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return image;
}

} // namespace detail

// A HEIC through libheif's encoder, with a rotation (EXIF-style orientation
// 1..8, written as irot/imir) and, when thumbnail is not null, that picture
// scaled to fit thumbnailBox as its thumbnail. Empty when it was written.
inline QString encodeHeicWithApi(const QString &path, const QImage &picture, heif_orientation orientation,
    const QImage &thumbnail = QImage(), int thumbnailBox = 0)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QString failed;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return QStringLiteral("libheif has no HEVC encoder");
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_image *image = detail::heifImageOf(picture);
    heif_image_handle *handle = nullptr;
    if (!image || heif_context_encode_image(context, image, encoder, options, &handle).code != heif_error_Ok)
        failed = QStringLiteral("encoding failed");
    if (failed.isEmpty() && !thumbnail.isNull()) {
        // heif_context_assign_thumbnail() of libheif 1.15 assigns the
        // other way round; this call scales the picture to fit the box.
        heif_image *small = detail::heifImageOf(thumbnail);
        heif_image_handle *smallHandle = nullptr;
        if (!small
            || heif_context_encode_thumbnail(
                   context, small, handle, encoder, options, thumbnailBox, &smallHandle)
                    .code
                != heif_error_Ok
            || !smallHandle)
            failed = QStringLiteral("encoding the thumbnail failed");
        if (smallHandle)
            heif_image_handle_release(smallHandle);
        if (small)
            heif_image_release(small);
    }
    if (failed.isEmpty()
        && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code != heif_error_Ok)
        failed = QStringLiteral("writing failed");
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return failed;
}

// Replaces the width and height of every 'ispe' box, as a forged header
// would. False when there is none.
inline bool setIspe(QByteArray &heif, quint32 width, quint32 height)
{
    bool found = false;
    for (qsizetype at = heif.indexOf("ispe"); at >= 0; at = heif.indexOf("ispe", at + 4)) {
        if (at + 16 > heif.size())
            break;
        qToBigEndian(width, heif.data() + at + 8);
        qToBigEndian(height, heif.data() + at + 12);
        found = true;
    }
    return found;
}

// What a minimal DNG holds: a CFA raw image of rawSize (LibRaw wants at least
// 22 x 22) and, in the first directory, a preview: the JPEG file given, or an
// uncompressed 8-bit RGB bitmap of bitmapPreview.
struct DngParts
{
    QSize rawSize { 24, 24 };
    QByteArray jpegPreview;
    QImage bitmapPreview;
    quint16 orientation = 1; // TIFF Orientation, 1..8
    // False leaves the raw image's bytes out, as a forged header would.
    bool rawData = true;
    // A Nikon NEF rather than a DNG (JPEG previews only): no DNG tags, the
    // make and model of a Nikon D850. LibRaw reads it by Nikon's rules and
    // takes the preview by its strip whatever its coding (one named by
    // JPEGInterchangeFormat, as in Nikon's own files, only when baseline).
    bool nikon = false;
    // IFD0's DateTime ("YYYY:MM:DD HH:MM:SS"), which LibRaw takes for the
    // capture time; none when empty.
    QByteArray dateTime;
};

// A little-endian TIFF with the DNG tags LibRaw needs: the preview in IFD0
// (NewSubfileType 1) and the raw image in its SubIFD.
inline QByteArray makeDng(const DngParts &parts)
{
    struct Entry
    {
        quint16 type;
        quint32 count;
        QByteArray data; // the values, little-endian
    };
    using Ifd = std::map<quint16, Entry>;
    auto shorts = [](std::initializer_list<quint16> values) {
        QByteArray out;
        for (quint16 v : values) {
            char b[2];
            qToLittleEndian(v, b);
            out.append(b, 2);
        }
        return Entry { 3, quint32(values.size()), out };
    };
    auto longs = [](std::initializer_list<quint32> values) {
        QByteArray out;
        for (quint32 v : values) {
            char b[4];
            qToLittleEndian(v, b);
            out.append(b, 4);
        }
        return Entry { 4, quint32(values.size()), out };
    };
    auto ascii = [](const char *text) {
        const QByteArray bytes(text, qsizetype(std::strlen(text)) + 1);
        return Entry { 2, quint32(bytes.size()), bytes };
    };
    auto bytes = [](std::initializer_list<quint8> values) {
        QByteArray out;
        for (quint8 v : values)
            out.append(char(v));
        return Entry { 1, quint32(values.size()), out };
    };
    auto ifdSize = [](const Ifd &ifd) {
        qsizetype size = 2 + 12 * qsizetype(ifd.size()) + 4;
        for (const auto &[tag, entry] : ifd) {
            if (entry.data.size() > 4)
                size += entry.data.size() + entry.data.size() % 2;
        }
        return size;
    };
    auto writeIfd = [](QByteArray &out, const Ifd &ifd) {
        const qsizetype start = out.size();
        qsizetype extra = start + 2 + 12 * qsizetype(ifd.size()) + 4;
        QByteArray tail;
        char b[4];
        qToLittleEndian(quint16(ifd.size()), b);
        out.append(b, 2);
        for (const auto &[tag, entry] : ifd) {
            qToLittleEndian(tag, b);
            out.append(b, 2);
            qToLittleEndian(entry.type, b);
            out.append(b, 2);
            qToLittleEndian(entry.count, b);
            out.append(b, 4);
            if (entry.data.size() <= 4) {
                out.append(entry.data.leftJustified(4, '\0'));
            } else {
                qToLittleEndian(quint32(extra + tail.size()), b);
                out.append(b, 4);
                tail.append(entry.data);
                if (entry.data.size() % 2)
                    tail.append('\0');
            }
        }
        out.append(QByteArray(4, '\0'));
        out.append(tail);
    };

    QByteArray preview;
    QSize previewSize;
    const bool bitmap = !parts.bitmapPreview.isNull();
    if (bitmap) {
        const QImage rgb = parts.bitmapPreview.convertToFormat(QImage::Format_RGB888);
        previewSize = rgb.size();
        for (int y = 0; y < rgb.height(); ++y)
            preview.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    } else {
        preview = parts.jpegPreview;
        QBuffer buffer(&preview);
        buffer.open(QIODevice::ReadOnly);
        previewSize = QImageReader(&buffer, "jpeg").size();
    }
    const qsizetype rawLength = qsizetype(parts.rawSize.width()) * parts.rawSize.height() * 2;
    const QByteArray raw = parts.rawData ? QByteArray(rawLength, '\x10') : QByteArray();

    // Two passes: the offsets depend on the sizes only.
    Ifd ifd0;
    Ifd ifd1;
    auto fill = [&](quint32 ifd1At, quint32 previewAt, quint32 rawAt) {
        ifd0 = {
            { 254, longs({ 1 }) },
            { 256, longs({ quint32(previewSize.width()) }) },
            { 257, longs({ quint32(previewSize.height()) }) },
            { 258, shorts({ 8, 8, 8 }) },
            { 259, shorts({ quint16(bitmap ? 1 : 7) }) },
            { 262, shorts({ quint16(bitmap ? 2 : 6) }) },
            { 271, ascii("Test") },
            { 272, ascii("Camera") },
            { 273, longs({ previewAt }) },
            { 274, shorts({ parts.orientation }) },
            { 277, shorts({ 3 }) },
            { 278, longs({ quint32(previewSize.height()) }) },
            { 279, longs({ quint32(preview.size()) }) },
            { 330, longs({ ifd1At }) },
            { 50706, bytes({ 1, 4, 0, 0 }) },
            { 50708, ascii("Test Camera") },
        };
        // Compression 6 keeps LibRaw from taking the preview for the raw image.
        if (parts.nikon) {
            ifd0.erase(50706);
            ifd0.erase(50708);
            ifd0[259] = shorts({ 6 });
            ifd0[271] = ascii("NIKON CORPORATION");
            ifd0[272] = ascii("NIKON D850");
        }
        if (!parts.dateTime.isEmpty())
            ifd0.emplace(quint16(306), ascii(parts.dateTime.constData()));
        ifd1 = {
            { 254, longs({ 0 }) },
            { 256, longs({ quint32(parts.rawSize.width()) }) },
            { 257, longs({ quint32(parts.rawSize.height()) }) },
            { 258, shorts({ 16 }) },
            { 259, shorts({ 1 }) },
            { 262, shorts({ 32803 }) },
            { 273, longs({ rawAt }) },
            { 277, shorts({ 1 }) },
            { 278, longs({ quint32(parts.rawSize.height()) }) },
            { 279, longs({ quint32(rawLength) }) },
            { 33421, shorts({ 2, 2 }) },
            { 33422, bytes({ 0, 1, 1, 2 }) },
        };
    };
    fill(0, 0, 0);
    const quint32 ifd1At = quint32(8 + ifdSize(ifd0));
    const quint32 previewAt = quint32(ifd1At + ifdSize(ifd1));
    const quint32 rawAt = quint32(previewAt + preview.size());
    fill(ifd1At, previewAt, rawAt);

    QByteArray out("II*\0\x08\0\0\0", 8);
    writeIfd(out, ifd0);
    writeIfd(out, ifd1);
    out.append(preview);
    out.append(raw);
    return out;
}

// The JPEG file of a picture, as a camera would embed it.
inline QByteArray jpegBytes(const QImage &picture, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "jpeg", quality);
    return bytes;
}

} // namespace vornet::test
