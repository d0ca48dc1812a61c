// SPDX-License-Identifier: MIT
#include "HevcDecoder.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vornet::imaging {

namespace {

thread_local int tThreads = 0;

// A thread per this much of the stream: a small picture (a thumbnail, a
// tile) is not worth starting threads for.
constexpr size_t kBytesPerThread = 256 * 1024;

struct Decoder
{
    de265_decoder_context *context = nullptr;
    // The threads this picture may use, fixed on the thread that makes it.
    int threads = tThreads;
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

heif_error decodeImage(void *raw, heif_image **out)
{
    auto *decoder = static_cast<Decoder *>(raw);
    *out = nullptr;
    const int threads = std::clamp(int(decoder->pushed / kBytesPerThread), 1, std::max(1, decoder->threads));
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
            const heif_error converted = toHeifImage(picture, out);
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

DecoderThreadsScope::DecoderThreadsScope(int threads)
    : mOuter(tThreads)
{
    tThreads = threads;
}

DecoderThreadsScope::~DecoderThreadsScope()
{
    tThreads = mOuter;
}

} // namespace vornet::imaging
