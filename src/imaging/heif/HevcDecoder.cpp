// SPDX-License-Identifier: MIT
#include "HevcDecoder.h"

#include "imaging/heif/RowBands.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace vornet::imaging {

namespace {

thread_local DecoderScope *tScope = nullptr;

double msSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// A thread per this much of the stream: a small picture (a thumbnail, a
// tile) is not worth starting threads for.
constexpr size_t kBytesPerThread = 256 * 1024;

struct Decoder
{
    de265_decoder_context *context = nullptr;
    // The threads this picture may use, fixed on the thread that makes it.
    int threads = tScope ? tScope->threads() : 0;
    size_t pushed = 0;
    bool strict = false;
};

heif_error failure(heif_error_code code, heif_suberror_code subcode, const char *message)
{
    return heif_error { code, subcode, message };
}

constexpr heif_error kOk { heif_error_Ok, heif_suberror_Unspecified, "Success" };

const char *pluginName()
{
    return "libde265, threaded";
}

int supports(heif_compression_format format)
{
    // Above the built-in libde265 plugin's 100.
    return format == heif_compression_HEVC ? 110 : 0;
}

heif_error newDecoder(void **out)
{
    auto *decoder = new Decoder;
    decoder->context = de265_new_decoder();
    if (!decoder->context) {
        delete decoder;
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no libde265 decoder");
    }
    *out = decoder;
    return kOk;
}

void freeDecoder(void *raw)
{
    auto *decoder = static_cast<Decoder *>(raw);
    if (!decoder)
        return;
    de265_free_decoder(decoder->context);
    delete decoder;
}

void setStrict(void *raw, int flag)
{
    static_cast<Decoder *>(raw)->strict = flag != 0;
}

// libheif hands over NAL units, each after its length in four bytes.
heif_error pushData(void *raw, const void *data, size_t size)
{
    auto *decoder = static_cast<Decoder *>(raw);
    const auto *bytes = static_cast<const uint8_t *>(data);
    size_t at = 0;
    while (at < size) {
        if (size - at < 4)
            return failure(heif_error_Decoder_plugin_error, heif_suberror_End_of_data, "cut NAL size");
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16
            | size_t(bytes[at + 2]) << 8 | size_t(bytes[at + 3]);
        at += 4;
        if (length > size - at || length > size_t(INT32_MAX))
            return failure(heif_error_Decoder_plugin_error, heif_suberror_End_of_data, "cut NAL unit");
        if (!de265_isOK(de265_push_NAL(decoder->context, bytes + at, int(length), 0, nullptr)))
            return failure(
                heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "libde265 refused data");
        at += length;
    }
    decoder->pushed += size;
    return kOk;
}

heif_error toHeifImage(const de265_image *picture, heif_image **out)
{
    const de265_chroma chroma = de265_get_chroma_format(picture);
    heif_chroma heifChroma = heif_chroma_monochrome;
    switch (chroma) {
    case de265_chroma_mono:
        heifChroma = heif_chroma_monochrome;
        break;
    case de265_chroma_420:
        heifChroma = heif_chroma_420;
        break;
    case de265_chroma_422:
        heifChroma = heif_chroma_422;
        break;
    case de265_chroma_444:
        heifChroma = heif_chroma_444;
        break;
    }
    const int width = de265_get_image_width(picture, 0);
    const int height = de265_get_image_height(picture, 0);
    heif_image *image = nullptr;
    heif_error error = heif_image_create(width, height, heif_colorspace_YCbCr, heifChroma, &image);
    if (error.code != heif_error_Ok)
        return error;
    const heif_channel channels[] = { heif_channel_Y, heif_channel_Cb, heif_channel_Cr };
    const int planes = chroma == de265_chroma_mono ? 1 : 3;
    for (int c = 0; c < planes; ++c) {
        const int bits = de265_get_bits_per_pixel(picture, c);
        const int planeWidth = de265_get_image_width(picture, c);
        const int planeHeight = de265_get_image_height(picture, c);
        int sourceStride = 0;
        const uint8_t *source = de265_get_image_plane(picture, c, &sourceStride);
        if (bits <= 0 || bits > 16 || planeWidth <= 0 || planeHeight <= 0 || !source) {
            heif_image_release(image);
            return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "odd libde265 plane");
        }
        error = heif_image_add_plane(image, channels[c], planeWidth, planeHeight, bits);
        if (error.code != heif_error_Ok) {
            heif_image_release(image);
            return error;
        }
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, channels[c], &stride);
        const size_t rowBytes = size_t(planeWidth) * ((bits + 7) / 8);
        if (!plane || size_t(stride) < rowBytes || size_t(sourceStride) < rowBytes) {
            heif_image_release(image);
            return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "odd libde265 plane");
        }
        for (int y = 0; y < planeHeight; ++y)
            std::memcpy(plane + size_t(y) * stride, source + size_t(y) * sourceStride, rowBytes);
    }
    *out = image;
    return kOk;
}

// The picture's 8-bit YCbCr converted by libyuv with matrix into RGB 4:4:4
// planes, in bands side by side; a failure where it cannot be (another
// depth or sampling) is told by a null *out with an Ok result.
heif_error toRgbImage(const de265_image *picture, const libyuv::YuvConstants *matrix, heif_image **out)
{
    *out = nullptr;
    const de265_chroma chroma = de265_get_chroma_format(picture);
    if (chroma == de265_chroma_mono)
        return kOk;
    for (int c = 0; c < 3; ++c) {
        if (de265_get_bits_per_pixel(picture, c) != 8)
            return kOk;
    }
    const bool wide = chroma == de265_chroma_420 || chroma == de265_chroma_422;
    const bool tall = chroma == de265_chroma_420;
    const int width = de265_get_image_width(picture, 0);
    const int height = de265_get_image_height(picture, 0);
    const int chromaWidth = wide ? (width + 1) / 2 : width;
    const int chromaHeight = tall ? (height + 1) / 2 : height;
    int strides[3] = {};
    const uint8_t *sources[3] = {};
    for (int c = 0; c < 3; ++c) {
        sources[c] = de265_get_image_plane(picture, c, &strides[c]);
        const int planeWidth = c == 0 ? width : chromaWidth;
        const int planeHeight = c == 0 ? height : chromaHeight;
        if (!sources[c] || strides[c] < planeWidth || de265_get_image_width(picture, c) < planeWidth
            || de265_get_image_height(picture, c) < planeHeight)
            return kOk;
    }

    heif_image *image = nullptr;
    heif_error error = heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_444, &image);
    if (error.code != heif_error_Ok)
        return error;
    const heif_channel channels[] = { heif_channel_R, heif_channel_G, heif_channel_B };
    uint8_t *targets[3] = {};
    int targetStrides[3] = {};
    for (int c = 0; c < 3; ++c) {
        error = heif_image_add_plane(image, channels[c], width, height, 8);
        if (error.code == heif_error_Ok)
            targets[c] = heif_image_get_plane(image, channels[c], &targetStrides[c]);
        if (error.code != heif_error_Ok || !targets[c] || targetStrides[c] < width) {
            heif_image_release(image);
            return error.code != heif_error_Ok
                ? error
                : failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no RGB plane");
        }
    }

    // A few rows at a time through a small interleaved buffer, which stays
    // in the cache, and split into the planes.
    constexpr int kRows = 16;
    std::atomic<bool> failed { false };
    inRowBands(width, height, [&](int first, int rows) {
        std::vector<uint8_t> argb;
        try {
            argb.resize(size_t(width) * 4 * kRows);
        } catch (const std::bad_alloc &) {
            failed.store(true);
            return;
        }
        for (int y = first; y < first + rows; y += kRows) {
            const int n = qMin(kRows, first + rows - y);
            const int chromaRow = tall ? y / 2 : y;
            const uint8_t *luma = sources[0] + qsizetype(y) * strides[0];
            const uint8_t *cb = sources[1] + qsizetype(chromaRow) * strides[1];
            const uint8_t *cr = sources[2] + qsizetype(chromaRow) * strides[2];
            if (tall)
                libyuv::I420ToARGBMatrix(luma, strides[0], cb, strides[1], cr, strides[2], argb.data(),
                    width * 4, matrix, width, n);
            else if (wide)
                libyuv::I422ToARGBMatrix(luma, strides[0], cb, strides[1], cr, strides[2], argb.data(),
                    width * 4, matrix, width, n);
            else
                libyuv::I444ToARGBMatrix(luma, strides[0], cb, strides[1], cr, strides[2], argb.data(),
                    width * 4, matrix, width, n);
            libyuv::SplitARGBPlane(argb.data(), width * 4, targets[0] + qsizetype(y) * targetStrides[0],
                targetStrides[0], targets[1] + qsizetype(y) * targetStrides[1], targetStrides[1],
                targets[2] + qsizetype(y) * targetStrides[2], targetStrides[2], nullptr, 0, width, n);
        }
    });
    if (failed.load()) {
        heif_image_release(image);
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no conversion buffer");
    }
    *out = image;
    return kOk;
}

// The picture as libheif takes it: converted here when the scope of this
// thread asks for it (see DecoderScope), otherwise its YCbCr planes.
heif_error handOver(const de265_image *picture, heif_image **out)
{
    DecoderScope *scope = tScope;
    const libyuv::YuvConstants *matrix = scope
        ? scope->takeConversion(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0))
        : nullptr;
    if (matrix) {
        const auto started = std::chrono::steady_clock::now();
        const heif_error converted = toRgbImage(picture, matrix, out);
        if (converted.code != heif_error_Ok || *out) {
            if (DecoderTimes *times = scope->times()) {
                times->colourMs += msSince(started);
                times->converted = *out != nullptr;
            }
            return converted;
        }
    }
    return toHeifImage(picture, out);
}

heif_error decodeImage(void *raw, heif_image **out)
{
    auto *decoder = static_cast<Decoder *>(raw);
    *out = nullptr;
    const int threads = std::clamp(int(decoder->pushed / kBytesPerThread), 1, std::max(1, decoder->threads));
    DecoderTimes *times = tScope ? tScope->times() : nullptr;
    auto started = std::chrono::steady_clock::now();
    de265_start_worker_threads(decoder->context, threads);
    de265_flush_data(decoder->context);
    int more = 0;
    do {
        more = 0;
        const de265_error error = de265_decode(decoder->context, &more);
        if (error != DE265_OK)
            break;
        if (const de265_image *picture = de265_get_next_picture(decoder->context)) {
            // The last picture of the stream is the one; an item holds one.
            if (*out)
                heif_image_release(*out);
            *out = nullptr;
            if (times)
                times->streamMs += msSince(started);
            const heif_error converted = handOver(picture, out);
            started = std::chrono::steady_clock::now();
            de265_release_next_picture(decoder->context);
            if (converted.code != heif_error_Ok)
                return converted;
        }
    } while (more);
    if (decoder->strict && *out) {
        const de265_error warning = de265_get_warning(decoder->context);
        if (warning != DE265_OK) {
            heif_image_release(*out);
            *out = nullptr;
            return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "libde265 warned");
        }
    }
    if (!*out)
        return failure(
            heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "libde265 gave no picture");
    return kOk;
}

const heif_decoder_plugin kPlugin = [] {
    heif_decoder_plugin plugin {};
    plugin.plugin_api_version = 3;
    plugin.get_plugin_name = &pluginName;
    plugin.init_plugin = nullptr;
    plugin.deinit_plugin = nullptr;
    plugin.does_support_format = &supports;
    plugin.new_decoder = &newDecoder;
    plugin.free_decoder = &freeDecoder;
    plugin.push_data = &pushData;
    plugin.decode_image = &decodeImage;
    plugin.set_strict_decoding = &setStrict;
    plugin.id_name = "vornet-libde265";
    return plugin;
}();

} // namespace

void useThreadedHevcDecoder(heif_context *context)
{
    heif_register_decoder(context, &kPlugin);
}

DecoderScope::DecoderScope(int threads, DecoderTimes *times)
    : mOuter(tScope)
    , mThreads(threads)
    , mTimes(times)
{
    tScope = this;
}

DecoderScope::DecoderScope(
    int threads, QSize rgbSize, const libyuv::YuvConstants *matrix, DecoderTimes *times)
    : DecoderScope(threads, times)
{
    mRgbSize = rgbSize;
    mMatrix = matrix;
}

DecoderScope::~DecoderScope()
{
    tScope = mOuter;
}

const libyuv::YuvConstants *DecoderScope::takeConversion(int width, int height)
{
    if (!mMatrix || QSize(width, height) != mRgbSize)
        return nullptr;
    const libyuv::YuvConstants *matrix = mMatrix;
    mMatrix = nullptr;
    return matrix;
}


} // namespace vornet::imaging
