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
// conversion, what else libheif does, the copy into a QImage) the way the
// reader decoded before (libheif alone: one libde265 thread, its conversion
// to RGBA) and now (HEIC: libde265 threaded, every core for the tiles, RGB
// planes by libyuv; AVIF: libavif with dav1d on every core); loadImage whole
// and at screen size; against heif-convert and avifdec -j all writing .y4m
// (no RGB conversion, no encoding of the output). Each figure is taken once a
// round, interleaved with its reference, and the load average is printed:
// the machine may be shared.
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
#include "imaging/heif/RowBands.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <avif/avif.h>
#include <libheif/heif.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <webp/decode.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vornet::imaging;
using namespace vornet::bench;
using namespace vornet::test;

namespace {

const QSize View(191, 188);

// Each round is timed from just before the call until it returns. The first failing round ends the
// measurement with -1 and drops the times so far, so a median is made of successful rounds only.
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
        // What the tools print is not wanted; what they write is.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execvp(arguments[0], const_cast<char *const *>(arguments.data()));
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ratio is our time over the reference's, so smaller is better: 30 ms against 20 ms gives
// 1.50. A reference time that is not positive gives 0.00 instead of a division. The goal is
// printed beside the ratio and not evaluated.
void report(const char *what, double ours, const char *reference, double theirs, QSize shown, double goal)
{
    std::printf("%s: preview %dx%d\n", what, shown.width(), shown.height());
    std::printf("  loadImage               median %8.1f ms\n", ours);
    std::printf("  %-23s median %8.1f ms\n", reference, theirs);
    std::printf("  ratio %.2f (goal <= %.2f)\n", theirs > 0 ? ours / theirs : 0.0, goal);
}

// Every round starts from a new context and reads the file again, as loadImage also gets only a
// file name. Decoding to interleaved RGB includes the colour conversion in the time.
double heifDecodeMs(const QString &file, int rounds)
{
    const QByteArray name = QFile::encodeName(file);
    return medianOf(rounds, [&] {
        heif_context *context = heif_context_alloc();
        heif_image_handle *handle = nullptr;
        heif_image *image = nullptr;
        // The chain stops at the first call that fails, which leaves the later pointers null. That
        // is why the image and the handle are released only when set, while the context is freed
        // in every case.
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

// Reads the file inside the timed round too, then lets libwebp scale while it decodes, so no
// full-size picture is handed out. The target should be the size loadImage produced, or the two
// would not do the same work.
double webpScaledMs(const QString &file, QSize target, int rounds)
{
    return medianOf(rounds, [&] {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = in.readAll();
        WebPDecoderConfig config;
        // Must come before any field is set, as it fills in the defaults. It fails when the header
        // and the library do not match in version.
        if (!WebPInitDecoderConfig(&config))
            return false;
        config.options.use_scaling = 1;
        config.options.scaled_width = target.width();
        config.options.scaled_height = target.height();
        config.output.colorspace = MODE_BGRA;
        const bool ok
            = WebPDecode(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &config)
            == VP8_STATUS_OK;
        // The output memory was allocated by libwebp, since the config names no buffer of its own,
        // and has to be given back in each round.
        WebPFreeDecBuffer(&config.output);
        return ok;
    });
}

// The load average over the last minute, as uptime prints it.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

// The times of one decoding, split where it goes.
struct Split
{
    double stream = 0; // the compressed stream's decoding, timed by our decoder
    double colour = 0; // YCbCr to RGB by libyuv (our decoder's, or libavif's)
    // The rest of libheif's decoding: its own conversions, and a grid's
    // tiles, which it decodes and converts on its tile threads.
    double rest = 0;
    double copy = 0; // into the QImage
    double total() const { return stream + colour + rest + copy; }
};

QImage pictureOfPlanes(const heif_image *image)
{
    int rs = 0, gs = 0, bs = 0;
    const uint8_t *r = heif_image_get_plane_readonly(image, heif_channel_R, &rs);
    const uint8_t *g = heif_image_get_plane_readonly(image, heif_channel_G, &gs);
    const uint8_t *b = heif_image_get_plane_readonly(image, heif_channel_B, &bs);
    const int w = heif_image_get_width(image, heif_channel_R);
    const int h = heif_image_get_height(image, heif_channel_R);
    QImage picture(w, h, QImage::Format_RGB32);
    if (!r || !g || !b || picture.isNull())
        return {};
    inRowBands(w, h, [&](int first, int rows) {
        libyuv::MergeARGBPlane(r + qsizetype(first) * rs, rs, g + qsizetype(first) * gs, gs,
            b + qsizetype(first) * bs, bs, nullptr, 0, picture.scanLine(first), int(picture.bytesPerLine()),
            w, rows);
    });
    return picture;
}

// libheif's decoding of the primary picture of a HEIC file. As the reader
// was: libde265 on one thread (our decoder plugin, only to time the stream),
// four tile threads, libheif's conversion to RGBA and a copy into a QImage.
// As it is now: libde265 threaded, every core for the tiles, the picture
// converted by the decoder to RGB planes (DecoderScope), interleaved into the
// QImage by libyuv in bands.
bool heicDecode(const QByteArray &name, bool now, Split *split)
{
    const auto started = std::chrono::steady_clock::now();
    heif_context *context = heif_context_alloc();
    useThreadedHevcDecoder(context);
    if (now)
        heif_context_set_max_decoding_threads(context, decodingThreads());
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    DecoderTimes times;
    bool ok = heif_context_read_from_file(context, name.constData(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok;
    if (ok) {
        const QSize stored(
            heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
        const DecoderScope scope(now ? decodingThreads() : 1, now ? stored : QSize(),
            now ? &libyuv::kYuvJPEGConstants : nullptr, &times);
        ok = heif_decode_image(handle, &image, heif_colorspace_RGB,
                 now ? heif_chroma_444 : heif_chroma_interleaved_RGBA, nullptr)
                 .code
            == heif_error_Ok;
    }
    const double decodeMs = elapsedMs(started);
    if (ok) {
        const auto copyStarted = std::chrono::steady_clock::now();
        QImage picture;
        if (now) {
            picture = pictureOfPlanes(image);
        } else {
            int stride = 0;
            const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int w = heif_image_get_width(image, heif_channel_interleaved);
            const int h = heif_image_get_height(image, heif_channel_interleaved);
            picture = QImage(w, h, QImage::Format_RGBX8888);
            for (int y = 0; y < h; ++y)
                std::memcpy(picture.scanLine(y), plane + qsizetype(y) * stride, size_t(w) * 4);
        }
        ok = !picture.isNull();
        split->copy = elapsedMs(copyStarted);
    }
    split->stream = times.streamMs;
    split->colour = times.colourMs;
    split->rest = decodeMs - times.streamMs - times.colourMs;
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}

// An AVIF file as the reader was (libheif, its AV1 decoder and conversion to
// RGBA, a copy) and as it is now (libavif: dav1d on every core, its
// conversion by libyuv straight into the QImage).
bool avifDecode(const QByteArray &name, bool now, Split *split)
{
    if (!now) {
        const auto started = std::chrono::steady_clock::now();
        heif_context *context = heif_context_alloc();
        heif_image_handle *handle = nullptr;
        heif_image *image = nullptr;
        bool ok = heif_context_read_from_file(context, name.constData(), nullptr).code == heif_error_Ok
            && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok
            && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                    .code
                == heif_error_Ok;
        split->rest = elapsedMs(started);
        if (ok) {
            const auto copyStarted = std::chrono::steady_clock::now();
            int stride = 0;
            const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int w = heif_image_get_width(image, heif_channel_interleaved);
            const int h = heif_image_get_height(image, heif_channel_interleaved);
            QImage picture(w, h, QImage::Format_RGBX8888);
            for (int y = 0; y < h; ++y)
                std::memcpy(picture.scanLine(y), plane + qsizetype(y) * stride, size_t(w) * 4);
            split->copy = elapsedMs(copyStarted);
        }
        if (image)
            heif_image_release(image);
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(context);
        return ok;
    }
    const auto started = std::chrono::steady_clock::now();
    avifDecoder *decoder = avifDecoderCreate();
    decoder->maxThreads = decodingThreads();
    bool ok = avifDecoderSetIOFile(decoder, name.constData()) == AVIF_RESULT_OK
        && avifDecoderParse(decoder) == AVIF_RESULT_OK && avifDecoderNextImage(decoder) == AVIF_RESULT_OK;
    split->stream = elapsedMs(started);
    if (ok) {
        const auto colourStarted = std::chrono::steady_clock::now();
        QImage picture(int(decoder->image->width), int(decoder->image->height), QImage::Format_RGB32);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, decoder->image);
        rgb.depth = 8;
        rgb.format = AVIF_RGB_FORMAT_BGRA;
        rgb.pixels = picture.bits();
        rgb.rowBytes = uint32_t(picture.bytesPerLine());
        ok = !picture.isNull() && avifImageYUVToRGB(decoder->image, &rgb) == AVIF_RESULT_OK;
        split->colour = elapsedMs(colourStarted);
    }
    avifDecoderDestroy(decoder);
    return ok;
}

double loadMs(const QString &file, QSize view, QSize *shown)
{
    const auto started = std::chrono::steady_clock::now();
    const LoadResult result
        = loadImage(file, view, 1.0, {}, nullptr, view.isEmpty() ? Fit::Stretch : Fit::Inside);
    *shown = result.picture.size();
    return result.status == LoadStatus::Loaded ? elapsedMs(started) : -1;
}

Split medianSplit(const std::vector<Split> &splits)
{
    std::vector<double> stream, colour, rest, copy;
    for (const Split &split : splits) {
        stream.push_back(split.stream);
        colour.push_back(split.colour);
        rest.push_back(split.rest);
        copy.push_back(split.copy);
    }
    return { median(stream), median(colour), median(rest), median(copy) };
}

void printSplit(const char *what, const Split &split)
{
    std::printf("  %-28s stream %7.1f + libyuv %6.1f + libheif %6.1f + copy %5.1f = %7.1f ms\n", what,
        split.stream, split.colour, split.rest, split.copy, split.total());
}

// Every figure is taken once a round, the reference's first, so that a change
// of the machine's load reaches all of them alike; the medians are printed.
bool reportLarge(const char *what, const QString &file, bool avif, const std::vector<const char *> &reference,
    const char *referenceName, double goal, int rounds)
{
    const QByteArray name = QFile::encodeName(file);
    const double loadBefore = loadAverage();
    std::vector<double> theirs, ours, onScreen;
    std::vector<Split> before, after;
    QSize whole, screen;
    for (int round = 0; round < rounds; ++round) {
        const auto started = std::chrono::steady_clock::now();
        if (!runProgram(reference))
            return false;
        theirs.push_back(elapsedMs(started));
        Split old, now;
        if (!(avif ? avifDecode(name, false, &old) : heicDecode(name, false, &old))
            || !(avif ? avifDecode(name, true, &now) : heicDecode(name, true, &now)))
            return false;
        before.push_back(old);
        after.push_back(now);
        ours.push_back(loadMs(file, QSize(), &whole));
        onScreen.push_back(loadMs(file, QSize(1920, 1080), &screen));
        if (ours.back() < 0 || onScreen.back() < 0)
            return false;
    }
    const double reference_ = median(theirs);
    const double ourMs = median(ours);
    std::printf("%s, %dx%d, %d rounds, load average %.1f to %.1f\n", what, whole.width(), whole.height(),
        rounds, loadBefore, loadAverage());
    std::printf("  %-44s median %8.1f ms\n", referenceName, reference_);
    printSplit("as the reader was:", medianSplit(before));
    printSplit(avif ? "libavif, every core:" : "threaded, RGB planes:", medianSplit(after));
    std::printf("  loadImage, whole                             median %8.1f ms\n", ourMs);
    std::printf("  loadImage, screen %4dx%-4d (scaled planes)   median %8.1f ms\n", screen.width(),
        screen.height(), median(onScreen));
    const double ratio = reference_ > 0 ? ourMs / reference_ : 0;
    const bool met = ratio > 0 && ratio <= goal;
    std::printf("  ratio %.2f, before %.2f (goal <= %.2f): %s\n", ratio,
        reference_ > 0 ? medianSplit(before).total() / reference_ : 0.0, goal, met ? "met" : "NOT met");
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
    const int largeRounds = rounds;
    bool allMet = true;
    allMet &= reportLarge("HEIC 24 MP, one picture", single, false,
        { "heif-convert", singleName.constData(), y4mName.constData() }, "heif-convert to .y4m", 0.6,
        largeRounds);
    allMet &= reportLarge("HEIC 24 MP, 512 x 512 tiles and a thumbnail", tiled, false,
        { "heif-convert", tiledName.constData(), y4mName.constData() }, "heif-convert to .y4m", 0.6,
        largeRounds);
    allMet &= reportLarge("AVIF 24 MP", avif, true,
        { "avifdec", "-j", "all", avifName.constData(), y4mName.constData() }, "avifdec -j all to .y4m", 1.1,
        largeRounds);
    std::printf("24 MP goals: %s\n", allMet ? "all met" : "NOT all met");
    return 0;
}
