// SPDX-License-Identifier: MIT
#pragma once

#include "common/Fixtures.h"
#include "common/FormatFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <QtEndian>

#include <libheif/heif.h>

#include <cmath>

// Pictures tagged with a wide-gamut colour profile, in every format that
// carries one, and the colours LittleCMS (tificc, outside this program and
// Qt) gives them in sRGB.
namespace vornet::test {

// Eight flat patches of 32 x 32 in a 128 x 64 picture: the primaries, the
// colours of skin, sky and leaves, a grey and a dark tone.
inline QImage makeColourPatches()
{
    static const QRgb colours[] = { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(220, 170, 140),
        qRgb(90, 150, 220), qRgb(60, 120, 50), qRgb(128, 128, 128), qRgb(20, 30, 40) };
    QImage image(128, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < 8; ++i)
        painter.fillRect((i % 4) * 32, (i / 4) * 32, 32, 32, colours[i]);
    return image;
}

// "Adobe RGB", "ProPhoto" or "Display P3": the profiles of cameras, of raw
// converters and of phones.
inline QColorSpace wideSpace(const QString &name)
{
    if (name == QLatin1String("Adobe RGB"))
        return QColorSpace(QColorSpace::AdobeRgb);
    if (name == QLatin1String("ProPhoto"))
        return QColorSpace(QColorSpace::ProPhotoRgb);
    if (name == QLatin1String("Display P3"))
        return QColorSpace(QColorSpace::DisplayP3);
    return {};
}

// A profile that no reader accepts: the size of the real one, its header's
// length word kept, the rest overwritten.
inline QByteArray brokenProfile(const QByteArray &profile)
{
    QByteArray broken = profile;
    for (qsizetype i = 4; i < broken.size(); ++i)
        broken[i] = char(0x55);
    return broken;
}

// An sRGB profile as cameras and editors have embedded it for decades (ICC
// version 2, the curves as tables of 1024 steps, the primaries adapted to
// D50 as rounded by HP's "sRGB IEC61966-2.1").
inline QByteArray srgbProfileWithTables()
{
    QByteArray out;
    const auto put32 = [&out](quint32 value) {
        char word[4];
        qToBigEndian(value, word);
        out.append(word, 4);
    };
    const auto put16 = [&out](quint16 value) {
        char half[2];
        qToBigEndian(value, half);
        out.append(half, 2);
    };
    const auto fixed = [&put32](double value) { put32(quint32(qint32(qRound(value * 65536.0)))); };
    const auto xyz = [&](double x, double y, double z) {
        out.append("XYZ ", 4);
        put32(0);
        fixed(x);
        fixed(y);
        fixed(z);
    };
    // The tag table: desc, wtpt, rXYZ, gXYZ, bXYZ and the three curves,
    // which share one table.
    constexpr quint32 tags = 8;
    constexpr quint32 descAt = 128 + 4 + tags * 12;
    const QByteArray description("sRGB IEC61966-2.1");
    const quint32 descSize = 4 + 4 + 4 + quint32(description.size()) + 1 + 4 + 4 + 2 + 1 + 67;
    const quint32 wtptAt = (descAt + descSize + 3) & ~3u;
    const quint32 curveAt = wtptAt + 4 * 20;
    const quint32 curveSize = 12 + 1024 * 2;
    const quint32 total = curveAt + curveSize;

    put32(total);
    put32(0);
    put32(0x02100000);
    out.append("mntrRGB XYZ ", 12);
    out.append(QByteArray(12, '\0'));
    out.append("acsp", 4);
    out.append(QByteArray(4 + 4 + 4 + 4 + 8 + 4, '\0'));
    fixed(0.9642);
    fixed(1.0);
    fixed(0.8249);
    out.append(QByteArray(4 + 16 + 28, '\0'));

    put32(tags);
    const auto entry = [&](const char *signature, quint32 at, quint32 size) {
        out.append(signature, 4);
        put32(at);
        put32(size);
    };
    entry("desc", descAt, descSize);
    entry("wtpt", wtptAt, 20);
    entry("rXYZ", wtptAt + 20, 20);
    entry("gXYZ", wtptAt + 40, 20);
    entry("bXYZ", wtptAt + 60, 20);
    entry("rTRC", curveAt, curveSize);
    entry("gTRC", curveAt, curveSize);
    entry("bTRC", curveAt, curveSize);

    out.append("desc", 4);
    put32(0);
    put32(quint32(description.size()) + 1);
    out.append(description).append('\0');
    put32(0);
    put32(0);
    put16(0);
    out.append('\0');
    out.append(QByteArray(67, '\0'));
    out.append(QByteArray(qsizetype(wtptAt) - out.size(), '\0'));
    xyz(0.9642, 1.0, 0.8249);
    xyz(0.4361, 0.2225, 0.0139);
    xyz(0.3851, 0.7169, 0.0971);
    xyz(0.1431, 0.0606, 0.7141);
    out.append("curv", 4);
    put32(0);
    put32(1024);
    for (int i = 0; i < 1024; ++i) {
        const double v = i / 1023.0;
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        put16(quint16(qRound(linear * 65535.0)));
    }
    return out;
}

// The JPEG with the profile in an APP2 ICC_PROFILE segment right after its
// start-of-image marker, as a camera writes it.
inline QByteArray withJpegIccProfile(const QByteArray &jpeg, const QByteArray &profile)
{
    const QByteArray payload = QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile;
    const int length = int(payload.size()) + 2;
    const char header[] = { char(0xff), char(0xe2), char(length >> 8), char(length & 0xff) };
    return jpeg.left(2) + QByteArray(header, 4) + payload + jpeg.mid(2);
}

// A HEIC through libheif's encoder with its colour box: the ICC profile
// given, or else the nclx description of Display P3 (primaries 12, the sRGB
// curve). Empty when it was written.
inline QString encodeHeicInColours(const QString &path, const QImage &picture, const QByteArray &profile)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return QStringLiteral("libheif has no HEVC encoder");
    }
    heif_encoder_set_lossless(encoder, 1);
    heif_encoding_options *options = heif_encoding_options_alloc();
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_SMPTE_EG_432_1;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    QString failed;
    heif_image *image = detail::heifImageOf(picture);
    if (!image)
        failed = QStringLiteral("cannot make the picture");
    else if (!profile.isEmpty()
        && heif_image_set_raw_color_profile(image, "prof", profile.constData(), size_t(profile.size())).code
            != heif_error_Ok)
        failed = QStringLiteral("cannot set the profile");
    else if (profile.isEmpty() && heif_image_set_nclx_color_profile(image, nclx).code != heif_error_Ok)
        failed = QStringLiteral("cannot set the nclx description");
    if (profile.isEmpty()) {
        options->output_nclx_profile = nclx;
        // Else libheif 1.15 leaves the nclx box out of a HEIC.
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    heif_image_handle *handle = nullptr;
    if (failed.isEmpty()
        && heif_context_encode_image(context, image, encoder, options, &handle).code != heif_error_Ok)
        failed = QStringLiteral("encoding failed");
    if (failed.isEmpty()
        && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code != heif_error_Ok)
        failed = QStringLiteral("writing failed");
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    heif_nclx_color_profile_free(nclx);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return failed;
}

// avifenc of the picture at its finest, with the profile of a tagged
// picture (from its PNG's iCCP), or the nclx description of Display P3 for
// an untagged one.
inline QString encodeAvifInColours(const QString &path, const QImage &picture)
{
    const QString source = path + QStringLiteral(".source.png");
    if (!picture.save(source, "png"))
        return QStringLiteral("cannot write ") + source;
    QStringList arguments { QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-y"),
        QStringLiteral("444"), QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"),
        QStringLiteral("0") };
    if (!picture.colorSpace().isValid())
        arguments << QStringLiteral("--cicp") << QStringLiteral("12/13/6");
    arguments << source << path;
    const QString failed = runTool(QStringLiteral("avifenc"), arguments);
    QFile::remove(source);
    return failed;
}

// The file of the picture in format ("jpg", "png", "tif", "webp", "heic",
// "heic-thumbnail", "avif" or "dng", a camera's raw file with the picture as
// its JPEG preview),
// with the picture's colour space as its profile where it has one. Empty
// when it was written.
inline QString writeTagged(const QString &path, const QImage &picture, const QString &format)
{
    if (format == QLatin1String("heic"))
        return encodeHeicInColours(path, picture, picture.colorSpace().iccProfile());
    // heif-enc takes the profile of its PNG, and makes a thumbnail of 256.
    if (format == QLatin1String("heic-thumbnail"))
        return encodeHeic(path, picture, 256);
    if (format == QLatin1String("avif"))
        return encodeAvifInColours(path, picture);
    if (format == QLatin1String("dng")) {
        DngParts parts;
        parts.jpegPreview = jpegBytes(picture, 100);
        return writeFile(path, makeDng(parts)) ? QString() : QStringLiteral("cannot write ") + path;
    }
    const QByteArray qtFormat = format == QLatin1String("tif") ? "tiff" : format.toLatin1();
    return picture.save(path, qtFormat.constData(), 100) ? QString() : QStringLiteral("cannot write ") + path;
}

// The picture as its file stores it, turned upright but not converted, by
// Qt's reader and the program's plugins (imaging/ImageFormats.h registers
// them); for a camera's raw file (.dng, .nef) its JPEG preview, turned by
// quarterTurns clockwise. Null when it cannot be read.
inline QImage asStored(const QString &path, int quarterTurns = 0)
{
    QImage picture;
    if (path.endsWith(QLatin1String(".dng")) || path.endsWith(QLatin1String(".nef"))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(QByteArray("\xff\xd8\xff", 3));
        if (at < 0)
            return {};
        bytes.remove(0, at);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(false);
        picture = reader.read().transformed(QTransform().rotate(90 * quarterTurns));
    } else {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        picture = reader.read();
    }
    picture.setColorSpace(QColorSpace());
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The stored picture converted from space to sRGB by tificc (LittleCMS),
// relative colorimetric, through TIFF files in scratch; empty when it
// could not be run, with the reason in failure.
inline QImage srgbByLittleCms(
    const QImage &stored, const QColorSpace &space, const QString &scratch, QString *failure)
{
    static int made = 0;
    const QString in = QDir(scratch).filePath(QStringLiteral("lcms-in-%1.tif").arg(++made));
    const QString out = QDir(scratch).filePath(QStringLiteral("lcms-out-%1.tif").arg(made));
    QImage tagged = stored.convertToFormat(QImage::Format_RGB32);
    tagged.setColorSpace(space);
    if (!tagged.save(in, "tiff")) {
        *failure = QStringLiteral("cannot write ") + in;
        return {};
    }
    *failure = runTool(QStringLiteral("tificc"), { QStringLiteral("-t1"), in, out });
    if (!failure->isEmpty())
        return {};
    QImage converted(out);
    if (converted.isNull())
        *failure = QStringLiteral("tificc wrote nothing readable");
    return converted.convertToFormat(QImage::Format_RGB32);
}

} // namespace vornet::test
