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
//   bench_formats [ROUNDS]
//
// Prints the median time per picture of each and the ratio. The preview is
// 191 x 188 at a device pixel ratio of 1, as in the main window.

#include "BenchSupport.h"

#include "common/FormatFixtures.h"
#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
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

    // WebP
    const QString webp = dir.filePath(QStringLiteral("photo.webp"));
    if (!source.save(webp, "webp", 85)) {
        std::fprintf(stderr, "cannot write WebP\n");
        return 1;
    }
    QSize shown;
    const double webpOurs = previewMs(webp, rounds, &shown);
    report("WebP 12 MP", webpOurs, "libwebp scaled decode", webpScaledMs(webp, shown, rounds), shown, 1.5);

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
    report("HEIC 12 MP, 320-pixel thumbnail", previewMs(heicThumbnail, rounds, &shown), "heif_decode_image",
        heifDecodeMs(heicThumbnail, rounds), shown, 0.2);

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
    report("DNG, 12 MP JPEG preview", previewMs(dng, rounds, &shown), "simple_dcraw -e + djpeg", rawTheirs,
        shown, 1.2);
    return 0;
}
