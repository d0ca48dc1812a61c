// SPDX-License-Identifier: MIT
// The previews of the newer formats against their libraries' own fastest
// routes, on 12-megapixel (4000 x 3000) pictures made here from a fractal
// plasma photograph (ImageMagick's convert, heif-enc, LibRaw's tools):
//
//   WebP  loadImage (our libwebp reader)  against libwebp's scaled decode
//                                          (WebPDecoderConfig use_scaling)
//   HEIC  loadImage                        against heif_decode_image of the
//                                          primary image (file read included)
//   HEIC  loadImage, thumbnail in the file against the same
//   RAW   loadImage of a DNG whose preview is a 12 MP JPEG
//                                          against "simple_dcraw -e" and
//                                          "djpeg -scale 1/8" on its output
//
// and, at 24 megapixels (6000 x 4000), HEIC as one picture (heif-enc) and as
// phones write it (512 x 512 tiles and a thumbnail, tests/common/HeifGrid.h),
// and AVIF (avifenc): where the time goes (the stream's decode, the colour
// conversion, the copy into a QImage) by libheif alone as the reader used it
// before, and by the reader now (libde265 threaded, all tile threads);
// loadImage whole and at screen size; against heif-convert and avifdec -j all
// writing .y4m (no RGB conversion, no encoding of the output).
//
//   bench_formats [ROUNDS] [--large-only]
//
// Prints the median time per picture of each and the ratio. The preview is
// 191 x 188 at a device pixel ratio of 1, as in the main window.

#include "BenchSupport.h"

#include "common/FormatFixtures.h"
#include "common/HeifGrid.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"
#include "imaging/heif/HevcDecoder.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>

#include <libheif/heif.h>
#include <webp/decode.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace vornet::imaging;
using namespace vornet::bench;
using namespace vornet::test;

namespace {

const QSize View(191, 188);

double medianOf(int rounds, const std::function<bool()> &run)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto started = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        times.push_back(elapsedMs(started));
    }
    return median(times);
}

double previewMs(const QString &file, int rounds, QSize *shown)
{
    return medianOf(rounds, [&] {
        const LoadResult result = loadImage(file, View, 1.0, {});
        *shown = result.picture.size();
        return result.status == LoadStatus::Loaded;
    });
}

bool runProgram(std::vector<const char *> arguments)
{
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execvp(arguments[0], const_cast<char *const *>(arguments.data()));
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void report(const char *what, double ours, const char *reference, double theirs, QSize shown, double goal)
{
    std::printf("%s: preview %dx%d\n", what, shown.width(), shown.height());
    std::printf("  loadImage               median %8.1f ms\n", ours);
    std::printf("  %-23s median %8.1f ms\n", reference, theirs);
    std::printf("  ratio %.2f (goal <= %.2f)\n", theirs > 0 ? ours / theirs : 0.0, goal);
}

double heifDecodeMs(const QString &file, int rounds)
{
    const QByteArray name = QFile::encodeName(file);
    return medianOf(rounds, [&] {
        heif_context *context = heif_context_alloc();
        heif_image_handle *handle = nullptr;
        heif_image *image = nullptr;
        bool ok = heif_context_read_from_file(context, name.constData(), nullptr).code == heif_error_Ok
            && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok
            && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                    .code
                == heif_error_Ok;
        if (image)
            heif_image_release(image);
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(context);
        return ok;
    });
}

double webpScaledMs(const QString &file, QSize target, int rounds)
{
    return medianOf(rounds, [&] {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = in.readAll();
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            return false;
        config.options.use_scaling = 1;
        config.options.scaled_width = target.width();
        config.options.scaled_height = target.height();
        config.output.colorspace = MODE_BGRA;
        const bool ok
            = WebPDecode(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &config)
            == VP8_STATUS_OK;
        WebPFreeDecBuffer(&config.output);
        return ok;
    });
}

// One libheif decoding of the primary picture: to YCbCr 4:2:0 (the stream's
// decode alone) or to RGBA copied into a QImage (the reader as it was). With
// threaded, as the reader decodes now.
bool heifDecode(const QByteArray &name, bool threaded, bool rgba, double *decodeMs, double *copyMs)
{
    const auto started = std::chrono::steady_clock::now();
    heif_context *context = heif_context_alloc();
    if (threaded) {
        useThreadedHevcDecoder(context);
        heif_context_set_max_decoding_threads(context, QThread::idealThreadCount());
    }
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    bool ok = heif_context_read_from_file(context, name.constData(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok;
    if (ok) {
        const DecoderThreadsScope threads(threaded ? QThread::idealThreadCount() : 0);
        ok = (rgba ? heif_decode_image(
                  handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                   : heif_decode_image(handle, &image, heif_colorspace_YCbCr, heif_chroma_420, nullptr))
                 .code
            == heif_error_Ok;
    }
    *decodeMs = elapsedMs(started);
    if (ok && rgba) {
        const auto copyStarted = std::chrono::steady_clock::now();
        int stride = 0;
        const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int w = heif_image_get_width(image, heif_channel_interleaved);
        const int h = heif_image_get_height(image, heif_channel_interleaved);
        QImage picture(w, h, QImage::Format_RGBX8888);
        for (int y = 0; y < h; ++y)
            std::memcpy(picture.scanLine(y), plane + qsizetype(y) * stride, size_t(w) * 4);
        *copyMs = elapsedMs(copyStarted);
    }
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}

struct Split
{
    double stream = 0;
    double withRgba = 0;
    double copy = 0;
};

Split heifSplit(const QString &file, bool threaded, int rounds)
{
    const QByteArray name = QFile::encodeName(file);
    std::vector<double> stream, rgba, copy;
    for (int round = 0; round < rounds; ++round) {
        double decodeMs = 0, copyMs = 0;
        if (!heifDecode(name, threaded, false, &decodeMs, &copyMs))
            return {};
        stream.push_back(decodeMs);
        if (!heifDecode(name, threaded, true, &decodeMs, &copyMs))
            return {};
        rgba.push_back(decodeMs);
        copy.push_back(copyMs);
    }
    return { median(stream), median(rgba), median(copy) };
}

double loadMs(const QString &file, QSize view, int rounds, QSize *shown)
{
    return medianOf(rounds, [&] {
        const LoadResult result
            = loadImage(file, view, 1.0, {}, nullptr, view.isEmpty() ? Fit::Stretch : Fit::Inside);
        *shown = result.picture.size();
        return result.status == LoadStatus::Loaded;
    });
}

double toolMs(const std::vector<const char *> &arguments, int rounds)
{
    return medianOf(rounds, [&] { return runProgram(arguments); });
}

bool reportLarge(const char *what, const QString &file, const std::vector<const char *> &reference,
    const char *referenceName, double goal, int rounds)
{
    QSize whole, screen;
    const double theirs = toolMs(reference, rounds);
    // Old and new the same way: the split, then loadImage.
    const Split before = heifSplit(file, false, rounds);
    const Split after = heifSplit(file, true, rounds);
    const double ours = loadMs(file, QSize(), rounds, &whole);
    const double onScreen = loadMs(file, QSize(1920, 1080), rounds, &screen);
    std::printf("%s, %dx%d\n", what, whole.width(), whole.height());
    std::printf("  %-44s median %8.1f ms\n", referenceName, theirs);
    std::printf("  libheif as the reader was: stream %7.1f  + colour %6.1f  + copy %5.1f  = %7.1f ms\n",
        before.stream, before.withRgba - before.stream, before.copy, before.withRgba + before.copy);
    std::printf("  threaded libde265, tiles:  stream %7.1f  + colour %6.1f  + copy %5.1f  = %7.1f ms\n",
        after.stream, after.withRgba - after.stream, after.copy, after.withRgba + after.copy);
    std::printf("  loadImage, whole                             median %8.1f ms\n", ours);
    std::printf("  loadImage, screen %4dx%-4d (libyuv scaled)   median %8.1f ms\n", screen.width(),
        screen.height(), onScreen);
    const double ratio = theirs > 0 ? ours / theirs : 0;
    const bool met = ratio > 0 && ratio <= goal;
    std::printf("  ratio %.2f, before %.2f (goal <= %.2f): %s\n", ratio,
        theirs > 0 ? (before.withRgba + before.copy) / theirs : 0.0, goal, met ? "met" : "NOT met");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    const bool largeOnly = argc > 2 && qstrcmp(argv[2], "--large-only") == 0;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    ensureImageFormats();
    QImageReader::supportedImageFormats();

    std::printf("making the pictures...\n");
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    if (!runProgram({ "convert", "-seed", "3", "-size", "4000x3000", "plasma:fractal", "-blur", "0x1",
            QFile::encodeName(photo).constData() })) {
        std::fprintf(stderr, "convert (imagemagick) failed\n");
        return 1;
    }
    const QImage source(photo);
    if (largeOnly)
        goto large;
    {
        // WebP
        const QString webp = dir.filePath(QStringLiteral("photo.webp"));
        if (!source.save(webp, "webp", 85)) {
            std::fprintf(stderr, "cannot write WebP\n");
            return 1;
        }
        QSize shown;
        const double webpOurs = previewMs(webp, rounds, &shown);
        report(
            "WebP 12 MP", webpOurs, "libwebp scaled decode", webpScaledMs(webp, shown, rounds), shown, 1.5);

        // HEIC, without and with a thumbnail
        const QString heic = dir.filePath(QStringLiteral("photo.heic"));
        const QString heicThumbnail = dir.filePath(QStringLiteral("thumbnail.heic"));
        const QString heicFailed = runTool(QStringLiteral("heif-enc"),
            { QStringLiteral("-q"), QStringLiteral("80"), photo, QStringLiteral("-o"), heic });
        const QString thumbnailFailed = runTool(QStringLiteral("heif-enc"),
            { QStringLiteral("-q"), QStringLiteral("80"), QStringLiteral("-t"), QStringLiteral("320"), photo,
                QStringLiteral("-o"), heicThumbnail });
        if (!heicFailed.isEmpty() || !thumbnailFailed.isEmpty()) {
            std::fprintf(stderr, "%s%s\n", qPrintable(heicFailed), qPrintable(thumbnailFailed));
            return 1;
        }
        const double heifReference = heifDecodeMs(heic, rounds);
        report("HEIC 12 MP", previewMs(heic, rounds, &shown), "heif_decode_image", heifReference, shown, 1.1);
        report("HEIC 12 MP, 320-pixel thumbnail", previewMs(heicThumbnail, rounds, &shown),
            "heif_decode_image", heifDecodeMs(heicThumbnail, rounds), shown, 0.2);

        // RAW: a DNG with a 12 MP raw image and a 12 MP JPEG preview, as cameras write
        DngParts parts;
        parts.rawSize = QSize(4000, 3000);
        parts.jpegPreview = jpegBytes(source, 92);
        const QString dng = dir.filePath(QStringLiteral("photo.dng"));
        QFile out(dng);
        const QByteArray dngBytes = makeDng(parts);
        if (!out.open(QIODevice::WriteOnly) || out.write(dngBytes) != dngBytes.size() || !out.flush()) {
            std::fprintf(stderr, "cannot write the DNG\n");
            return 1;
        }
        out.close();
        const QByteArray dngName = QFile::encodeName(dng);
        const QByteArray thumbName = dngName + ".thumb.jpg";
        const double rawTheirs = medianOf(rounds, [&] {
            return runProgram({ "simple_dcraw", "-e", dngName.constData() })
                && runProgram({ "djpeg", "-scale", "1/8", "-outfile", "/dev/null", thumbName.constData() });
        });
        report("DNG, 12 MP JPEG preview", previewMs(dng, rounds, &shown), "simple_dcraw -e + djpeg",
            rawTheirs, shown, 1.2);
    }

large:
    std::printf("making the 24 MP pictures...\n");
    const QString large = dir.filePath(QStringLiteral("large.png"));
    if (!runProgram({ "convert", "-seed", "5", "-size", "6000x4000", "plasma:fractal", "-blur", "0x1",
            "-depth", "8", QFile::encodeName(large).constData() })) {
        std::fprintf(stderr, "convert (imagemagick) failed\n");
        return 1;
    }
    const QString single = dir.filePath(QStringLiteral("large.heic"));
    const QString tiled = dir.filePath(QStringLiteral("large-tiles.heic"));
    const QString avif = dir.filePath(QStringLiteral("large.avif"));
    const QString y4m = dir.filePath(QStringLiteral("out.y4m"));
    QString failed = runTool(QStringLiteral("heif-enc"),
        { QStringLiteral("-q"), QStringLiteral("80"), large, QStringLiteral("-o"), single });
    // The maker reads the 24 MP source whole; the loader's own limit is not
    // being measured here.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    if (failed.isEmpty())
        failed = writeHeicGrid(tiled, QImage(large), 512, 320);
    QImageReader::setAllocationLimit(limit);
    if (failed.isEmpty())
        failed = runTool(QStringLiteral("avifenc"),
            { QStringLiteral("-s"), QStringLiteral("8"), QStringLiteral("-j"), QStringLiteral("all"),
                QStringLiteral("-y"), QStringLiteral("420"), large, avif });
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed));
        return 1;
    }
    const QByteArray singleName = QFile::encodeName(single);
    const QByteArray tiledName = QFile::encodeName(tiled);
    const QByteArray avifName = QFile::encodeName(avif);
    const QByteArray y4mName = QFile::encodeName(y4m);
    const int largeRounds = qMax(1, qMin(rounds, 5));
    bool allMet = true;
    allMet &= reportLarge("HEIC 24 MP, one picture", single,
        { "heif-convert", singleName.constData(), y4mName.constData() }, "heif-convert to .y4m", 0.6,
        largeRounds);
    allMet &= reportLarge("HEIC 24 MP, 512 x 512 tiles and a thumbnail", tiled,
        { "heif-convert", tiledName.constData(), y4mName.constData() }, "heif-convert to .y4m", 0.6,
        largeRounds);
    allMet &= reportLarge("AVIF 24 MP", avif,
        { "avifdec", "-j", "all", avifName.constData(), y4mName.constData() }, "avifdec -j all to .y4m", 1.1,
        largeRounds);
    std::printf("24 MP goals: %s\n", allMet ? "all met" : "NOT all met");
    return 0;
}
