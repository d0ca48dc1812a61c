// SPDX-License-Identifier: MIT
#include "HeifHandler.h"

#include "imaging/ColourProfile.h"
#include "imaging/DecodedSize.h"
#include "imaging/ImageLoader.h"
#include "imaging/heif/HeifItems.h"
#include "imaging/heif/HevcDecoder.h"
#include "imaging/heif/RowBands.h"

#include <QBuffer>
#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <QVariant>
#include <QtEndian>

#include <libheif/heif.h>

#include <QImageReader>

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace vornet::imaging {

namespace {

// The file-type box comes first; its size word, "ftyp" and the main brand.
constexpr qint64 kBrandBytes = 12;
// The word before the TIFF structure of an EXIF block.
constexpr size_t kExifOffsetBytes = 4;

void initialiseLibheif()
{
    static std::once_flag once;
    // Loads libheif's decoder plugins; kept for the life of the process.
    std::call_once(once, [] { heif_init(nullptr); });
}

bool withinPixelLimit(int width, int height)
{
    return width > 0 && height > 0 && qint64(width) * height <= kMaxPixels;
}

// libheif 1.15 can bound only the sides of what it decodes, not their
// product, and it allocates a grid's whole canvas (as its header claims, which
// need not match the stored size) before we see it. The sides are held to
// those of a square picture that fits the allocation limit (16384 for 1 GB),
// so that no canvas is larger than the picture we would allocate anyway.
int sideLimit()
{
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 pixels = limitBytes > 0 ? qMin(kMaxPixels, limitBytes / 4) : kMaxPixels;
    // libheif refuses a side equal to the limit.
    return int(std::sqrt(double(pixels))) + 1;
}

QSize shownSize(const heif_image_handle *handle)
{
    return QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

struct ImageRelease
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

void releaseImage(void *image)
{
    heif_image_release(static_cast<heif_image *>(image));
}

// The canvas libheif builds for a handle before it crops and turns it.
QSize canvasSize(const heif_image_handle *handle)
{
    return QSize(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
}

// A codec codes whole blocks: HEVC's coding blocks and AV1's superblocks are
// at most 64 pixels a side, and libheif checks the coded size.
qint64 codedSide(int side)
{
    return (qint64(qMax(0, side)) + 63) / 64 * 64;
}

// What a decoding holds at its peak, in bytes a pixel of the canvas as coded:
// the codec's planes (4:4:4 at the worst, and alpha), for more than 8 bits a
// colour conversion's intermediate picture, and the interleaved picture that
// becomes ours without a copy. libyuv's route, which scales the planes
// first, holds less.
qint64 bytesPerPixel(const heif_image_handle *handle)
{
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const qint64 samples = heif_image_handle_has_alpha_channel(handle) ? 4 : 3;
    return samples * (deep ? 2 : 1) + (deep ? 8 : 0) + 4;
}

qint64 decodeCostOf(const heif_image_handle *handle)
{
    const QSize canvas = canvasSize(handle);
    return codedSide(canvas.width()) * codedSide(canvas.height()) * bytesPerPixel(handle);
}

// The matrix libheif converts the handle's YCbCr by, for the decoder to
// convert by libyuv (DecoderScope); null where libheif's own conversion is
// left to do it. libheif takes the file's 'colr' nclx, and BT.601 at full
// range, as JPEG does, for a file that names no colours (our decoder tells it
// none from the stream). libyuv's 8-bit conversion holds each coefficient to
// 2.0; for BT.709 and BT.2020 at limited range blue's is larger (2.11, 2.14)
// and their blues come out up to 15 levels off, so those stay with libheif.
// Of all YCbCr values, libyuv gives BT.601, BT.709 and BT.2020 at full range
// within 1 or 2 levels of the exact colour, BT.601 at limited range within 3.
const libyuv::YuvConstants *matrixOf(const heif_image_handle *handle)
{
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) {
        heif_nclx_color_profile_free(nclx);
        return &libyuv::kYuvJPEGConstants;
    }
    const bool full = nclx->full_range_flag;
    const libyuv::YuvConstants *matrix = nullptr;
    switch (nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_601_6:
    case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
        matrix = full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
        break;
    case heif_matrix_coefficients_ITU_R_BT_709_5:
        matrix = full ? &libyuv::kYuvF709Constants : nullptr;
        break;
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
        matrix = full ? &libyuv::kYuvV2020Constants : nullptr;
        break;
    default:
        break;
    }
    heif_nclx_color_profile_free(nclx);
    return matrix;
}

// One 8-bit plane of a decoded picture, checked to hold width x height.
struct Plane
{
    const uint8_t *data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

bool planeOf(const heif_image *image, heif_channel channel, QSize size, Plane *plane)
{
    if (!heif_image_has_channel(image, channel) || heif_image_get_bits_per_pixel_range(image, channel) != 8)
        return false;
    plane->data = heif_image_get_plane_readonly(image, channel, &plane->stride);
    plane->width = size.width();
    plane->height = size.height();
    return plane->data && plane->stride >= size.width()
        && heif_image_get_width(image, channel) >= size.width()
        && heif_image_get_height(image, channel) >= size.height();
}

// The R, G, B and alpha planes of a picture libheif decoded to RGB 4:4:4;
// owns them when they were scaled.
struct RgbPlanes
{
    Plane r, g, b, alpha;
    std::vector<uint8_t> scaled;
};

bool rgbPlanesOf(const heif_image *image, QSize size, bool alpha, RgbPlanes *planes)
{
    return heif_image_get_colorspace(image) == heif_colorspace_RGB
        && heif_image_get_chroma_format(image) == heif_chroma_444
        && planeOf(image, heif_channel_R, size, &planes->r)
        && planeOf(image, heif_channel_G, size, &planes->g)
        && planeOf(image, heif_channel_B, size, &planes->b)
        && (!alpha || planeOf(image, heif_channel_Alpha, size, &planes->alpha));
}

// The planes box-filtered down to target, as libyuv scales them, each on a
// thread of its own.
bool scalePlanes(RgbPlanes &planes, QSize target)
{
    std::vector<Plane *> each { &planes.r, &planes.g, &planes.b };
    if (planes.alpha.data)
        each.push_back(&planes.alpha);
    const size_t bytes = size_t(target.width()) * size_t(target.height());
    std::vector<uint8_t> scaled;
    try {
        scaled.resize(bytes * each.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    const auto scaleOne = [&](size_t i) {
        Plane &plane = *each[i];
        uint8_t *at = scaled.data() + bytes * i;
        libyuv::ScalePlane(plane.data, plane.stride, plane.width, plane.height, at, target.width(),
            target.width(), target.height(), libyuv::kFilterBox);
        plane = Plane { at, target.width(), target.width(), target.height() };
    };
    std::vector<std::thread> workers;
    for (size_t i = 1; i < each.size(); ++i) {
        try {
            workers.emplace_back(scaleOne, i);
        } catch (const std::system_error &) {
            scaleOne(i);
        }
    }
    scaleOne(0);
    for (std::thread &worker : workers)
        worker.join();
    planes.scaled = std::move(scaled);
    return true;
}

QImage::Format formatFor(bool alpha, bool premultiplied)
{
    return !alpha       ? QImage::Format_RGB32
        : premultiplied ? QImage::Format_ARGB32_Premultiplied
                        : QImage::Format_ARGB32;
}

// The planes interleaved into the picture, in bands side by side.
void mergePlanes(const RgbPlanes &planes, QImage &picture)
{
    const int outStride = int(picture.bytesPerLine());
    inRowBands(picture.width(), picture.height(), [&](int first, int rows) {
        const auto row = [first](const Plane &plane) { return plane.data + qsizetype(first) * plane.stride; };
        libyuv::MergeARGBPlane(row(planes.r), planes.r.stride, row(planes.g), planes.g.stride, row(planes.b),
            planes.b.stride, planes.alpha.data ? row(planes.alpha) : nullptr, planes.alpha.stride,
            picture.scanLine(first), outStride, picture.width(), rows);
    });
}

// libheif's own conversion to interleaved RGBA, for what the planes are not
// given for (more than 8 bits).
QImage convertedByLibheif(const heif_image_handle *handle, QSize expected, bool alpha)
{
    heif_decoding_options *options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    heif_error error {};
    {
        const DecoderScope scope(decodingThreads());
        error
            = heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options);
    }
    heif_decoding_options_free(options);
    HeifImage image(decoded);
    if (error.code != heif_error_Ok || !image)
        return {};
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (!plane || QSize(width, height) != expected || stride < width * 4
        || (limitBytes > 0 && qint64(stride) * height > limitBytes))
        return {};
    const QImage::Format format = !alpha                   ? QImage::Format_RGBX8888
        : heif_image_handle_is_premultiplied_alpha(handle) ? QImage::Format_RGBA8888_Premultiplied
                                                           : QImage::Format_RGBA8888;
    // libheif's picture itself, given back when the last copy goes.
    return QImage(plane, width, height, stride, format, &releaseImage, image.release());
}

// The picture libheif decodes from handle, turned, mirrored and cropped as
// the file says, at target (or larger where libheif converts it); null when
// it cannot be decoded.
QImage decodeHandle(heif_context *context, const heif_image_handle *handle, QSize target)
{
    const QSize expected = shownSize(handle);
    const QSize canvas = canvasSize(handle);
    if (!withinPixelLimit(expected.width(), expected.height())
        || !withinPixelLimit(canvas.width(), canvas.height()))
        return {};
    // A grid or an overlay builds its canvas by a header of its own, which
    // need not agree with the size stored for the picture: libheif is held to
    // the picture's own sides (as coded), so that it allocates no more than
    // was claimed.
    heif_context_set_maximum_image_size_limit(
        context, int(qMin<qint64>(sideLimit(), codedSide(qMax(canvas.width(), canvas.height())) + 1)));
    if (!target.isValid() || target.width() > expected.width() || target.height() > expected.height())
        target = expected;
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle);
    if (heif_image_handle_get_luma_bits_per_pixel(handle) != 8
        || heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return convertedByLibheif(handle, expected, alpha);

    heif_image *decoded = nullptr;
    heif_error error {};
    {
        // libheif turns, mirrors and crops RGB 4:4:4 planes and attaches the
        // alpha plane, and asked for them converts nothing more. The decoder
        // converts a picture that is not made of tiles (DecoderScope); a
        // grid's tiles are converted by libheif, each on its tile thread.
        const QSize stored(
            heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
        const DecoderScope scope(
            decodingThreads(), alpha ? QSize() : stored, alpha ? nullptr : matrixOf(handle));
        error = heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_444, nullptr);
    }
    const HeifImage image(decoded);
    if (error.code != heif_error_Ok || !image)
        return {};
    // A picture of another size than the file's header says is damaged.
    if (QSize(heif_image_get_primary_width(image.get()), heif_image_get_primary_height(image.get()))
        != expected)
        return {};
    RgbPlanes planes;
    if (!rgbPlanesOf(image.get(), expected, alpha, &planes))
        return {};
    if (target != expected && !scalePlanes(planes, target))
        return {};
    QImage picture;
    if (!QImageIOHandler::allocateImage(target, formatFor(alpha, premultiplied), &picture))
        return {};
    mergePlanes(planes, picture);
    return picture;
}

// The colours a nclx description names, where Qt can convert from them;
// none for sRGB itself (BT.709's primaries), an unspecified description, or
// a transfer Qt 6.4 has no curve for (PQ, HLG, the logarithmic ones). The
// BT.709 family's curves are a camera's, not a screen's: decoders show such
// 8-bit pictures as sRGB, and so does this one, converting only the gamut.
QColorSpace colourSpaceOf(const heif_color_profile_nclx &nclx)
{
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0.0f;
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_IEC_61966_2_1:
    case heif_transfer_characteristic_unspecified:
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
        break;
    case heif_transfer_characteristic_linear:
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    default:
        return {};
    }
    switch (nclx.color_primaries) {
    case heif_color_primaries_ITU_R_BT_709_5:
    case heif_color_primaries_unspecified:
        if (transfer == QColorSpace::TransferFunction::SRgb)
            return {};
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    case heif_color_primaries_ITU_R_BT_470_6_System_M:
    case heif_color_primaries_ITU_R_BT_470_6_System_B_G:
    case heif_color_primaries_ITU_R_BT_601_6:
    case heif_color_primaries_SMPTE_240M:
    case heif_color_primaries_generic_film:
    case heif_color_primaries_ITU_R_BT_2020_2_and_2100_0:
    case heif_color_primaries_SMPTE_RP_431_2:
    case heif_color_primaries_SMPTE_EG_432_1:
    case heif_color_primaries_EBU_Tech_3213_E:
        return QColorSpace(QPointF(nclx.color_primary_white_x, nclx.color_primary_white_y),
            QPointF(nclx.color_primary_red_x, nclx.color_primary_red_y),
            QPointF(nclx.color_primary_green_x, nclx.color_primary_green_y),
            QPointF(nclx.color_primary_blue_x, nclx.color_primary_blue_y), transfer, gamma);
    default:
        return {};
    }
}

// The colour space the handle's colr box gives: its ICC profile where it has
// one, else its nclx description; none where neither is usable.
QColorSpace colourSpaceOf(const heif_image_handle *handle)
{
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size == 0 || size > size_t(kMaxIccProfileBytes))
            return {};
        QByteArray profile(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
            return {};
        return QColorSpace::fromIccProfile(profile);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx *nclx = nullptr;
        QColorSpace space;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx)
            space = colourSpaceOf(*nclx);
        heif_nclx_color_profile_free(nclx);
        return space;
    }
    default:
        return {};
    }
}

bool sameShape(QSize a, QSize b)
{
    // Within a pixel's rounding of the larger side.
    return qAbs(qint64(a.width()) * b.height() - qint64(a.height()) * b.width())
        <= qMax(a.width(), a.height()) + qMax(b.width(), b.height());
}

struct ThumbnailChoice
{
    heif_item_id id = 0;
    QSize shown;
    qint64 cost = 0;
};

// The thumbnails that may stand for the primary picture (the same shape,
// within the pixel limit), smallest first.
std::vector<ThumbnailChoice> thumbnailsOf(const heif_image_handle *primary)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    std::vector<heif_item_id> ids(size_t(qMax(0, count)));
    const int listed
        = count > 0 ? heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count) : 0;
    std::vector<ThumbnailChoice> choices;
    const QSize shown = shownSize(primary);
    for (int i = 0; i < listed; ++i) {
        heif_image_handle *thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[size_t(i)], &thumbnail).code != heif_error_Ok)
            continue;
        const QSize size = shownSize(thumbnail);
        const QSize canvas = canvasSize(thumbnail);
        if (sameShape(size, shown) && withinPixelLimit(size.width(), size.height())
            && withinPixelLimit(canvas.width(), canvas.height()))
            choices.push_back({ ids[size_t(i)], size, decodeCostOf(thumbnail) });
        heif_image_handle_release(thumbnail);
    }
    std::stable_sort(choices.begin(), choices.end(), [](const ThumbnailChoice &a, const ThumbnailChoice &b) {
        return qint64(a.shown.width()) * a.shown.height() < qint64(b.shown.width()) * b.shown.height();
    });
    return choices;
}

} // namespace

// libheif keeps reading through these callbacks while it decodes, so the
// device, and this object, must outlive the heif_context.
struct HeifHandler::Context
{
    QIODevice *device = nullptr;
    qint64 origin = 0;
    // A device that cannot seek is read whole first: libheif jumps about.
    QByteArray drained;
    QBuffer buffer;
    heif_reader reader {};
    heif_context *context = nullptr;
    heif_image_handle *primary = nullptr;
    bool readFailed = false;

    ~Context()
    {
        if (primary)
            heif_image_handle_release(primary);
        if (context)
            heif_context_free(context);
    }

    static Context *of(void *userdata) { return static_cast<Context *>(userdata); }

    static int64_t position(void *userdata)
    {
        const Context *self = of(userdata);
        return self->device->pos() - self->origin;
    }

    // libheif 1.15 asserts that a read within the size it was told of
    // succeeds, which would abort the program on an I/O error or on a
    // decoding stopped half-way. Such a read gives zeros instead and is noted:
    // whatever is decoded from them is thrown away.
    static int readBytes(void *data, size_t size, void *userdata)
    {
        Context *self = of(userdata);
        auto *out = static_cast<char *>(data);
        size_t done = 0;
        while (done < size) {
            const qint64 got = self->device->read(out + done, qint64(size - done));
            if (got <= 0) {
                std::memset(out + done, 0, size - done);
                self->readFailed = true;
                return 0;
            }
            done += size_t(got);
        }
        return 0;
    }

    static int seekTo(int64_t position, void *userdata)
    {
        const Context *self = of(userdata);
        return position >= 0 && self->device->seek(self->origin + position) ? 0 : 1;
    }

    // libheif reads a grid's tiles on its tile threads, each as its decoding
    // begins. The file is read to its end once first, on the reader's own
    // thread, so that every report of progress (a read further than any
    // before) is made there; libheif's reads then only read again what the
    // page cache holds, and still find the end once the decoding is stopped.
    bool readThrough()
    {
        if (device == &buffer)
            return true;
        const qint64 resume = device->pos();
        if (!device->seek(origin))
            return false;
        std::vector<char> chunk(256 * 1024);
        while (device->read(chunk.data(), qint64(chunk.size())) > 0) { }
        return device->seek(resume);
    }

    static heif_reader_grow_status waitForSize(int64_t target, void *userdata)
    {
        const Context *self = of(userdata);
        return target <= self->device->size() - self->origin ? heif_reader_grow_status_size_reached
                                                             : heif_reader_grow_status_size_beyond_eof;
    }
};

HeifHandler::HeifHandler() = default;

HeifHandler::~HeifHandler() = default;

QByteArray HeifHandler::formatOf(QIODevice *device)
{
    if (!device)
        return {};
    const QByteArray head = device->peek(kBrandBytes);
    if (head.size() < kBrandBytes)
        return {};
    const auto *bytes = reinterpret_cast<const uint8_t *>(head.constData());
    if (heif_check_filetype(bytes, int(head.size())) == heif_filetype_no)
        return {};
    switch (heif_main_brand(bytes, int(head.size()))) {
    case heif_heic:
    case heif_heix:
    case heif_hevc:
    case heif_hevx:
    case heif_heim:
    case heif_heis:
    case heif_hevm:
    case heif_hevs:
        return QByteArrayLiteral("heic");
    case heif_avif:
    case heif_avis:
        return QByteArrayLiteral("avif");
    case heif_mif1:
    case heif_msf1:
        return QByteArrayLiteral("heif");
    default:
        return {};
    }
}

bool HeifHandler::canRead() const
{
    const QByteArray found = formatOf(device());
    if (found.isEmpty() || found == "avif")
        return false;
    setFormat(found);
    return true;
}

// Parses the boxes of the HEIF file the device holds from its current
// position; null when they cannot be read.
std::unique_ptr<HeifHandler::Context> HeifHandler::openContext(QIODevice *dev)
{
    if (!dev || !dev->isReadable())
        return nullptr;
    initialiseLibheif();

    auto made = std::make_unique<Context>();
    if (dev->isSequential()) {
        made->drained = dev->readAll();
        made->buffer.setBuffer(&made->drained);
        if (!made->buffer.open(QIODevice::ReadOnly))
            return nullptr;
        made->device = &made->buffer;
    } else {
        made->device = dev;
        made->origin = dev->pos();
    }
    made->reader.reader_api_version = 1;
    made->reader.get_position = &Context::position;
    made->reader.read = &Context::readBytes;
    made->reader.seek = &Context::seekTo;
    made->reader.wait_for_file_size = &Context::waitForSize;
    made->context = heif_context_alloc();
    if (!made->context)
        return nullptr;
    // Nothing is allocated by the sizes while the boxes are read: every
    // stored size is told, so that one beyond the pixel limit is refused as
    // too large rather than as damaged.
    heif_context_set_maximum_image_size_limit(made->context, std::numeric_limits<int>::max());
    useThreadedHevcDecoder(made->context);
    // libheif 1.15 decodes four tiles at a time by default.
    heif_context_set_max_decoding_threads(made->context, decodingThreads());
    if (heif_context_read_from_reader(made->context, &made->reader, made.get(), nullptr).code != heif_error_Ok
        || made->readFailed || !derivedItemsSound(made->device, made->origin))
        return nullptr;
    if (heif_context_get_primary_image_handle(made->context, &made->primary).code != heif_error_Ok)
        return nullptr;
    return made;
}

HeifHandler::Context *HeifHandler::context() const
{
    if (mContextTried)
        return mContext.get();
    mContextTried = true;
    std::unique_ptr<Context> made = openContext(device());
    if (!made)
        return nullptr;
    // Only now, so that a stored size above the limit is still told.
    heif_context_set_maximum_image_size_limit(made->context, sideLimit());
    mContext = std::move(made);
    return mContext.get();
}

QByteArray HeifHandler::exifOf(QIODevice *device)
{
    const qint64 origin = device && !device->isSequential() ? device->pos() : 0;
    QByteArray tiff;
    if (const std::unique_ptr<Context> parsed = openContext(device)) {
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_metadata_block_IDs(parsed->primary, "Exif", &id, 1) == 1) {
            const size_t size = heif_image_handle_get_metadata_size(parsed->primary, id);
            if (size > kExifOffsetBytes && size <= size_t(kMaxExifBytes)) {
                QByteArray block(qsizetype(size), Qt::Uninitialized);
                if (heif_image_handle_get_metadata(parsed->primary, id, block.data()).code == heif_error_Ok
                    && !parsed->readFailed) {
                    // The block starts with the offset of the TIFF header
                    // from the end of that word. Some writers still put the
                    // "Exif" identifier of a JPEG's block before the header.
                    const quint32 offset = qFromBigEndian<quint32>(block.constData());
                    if (offset <= size - kExifOffsetBytes) {
                        tiff = block.mid(qsizetype(kExifOffsetBytes + offset));
                        if (tiff.startsWith(QByteArrayView("Exif\0", 5)))
                            tiff.remove(0, 6);
                    }
                }
            }
        }
    }
    if (device && !device->isSequential())
        device->seek(origin);
    return tiff;
}

bool HeifHandler::read(QImage *image)
{
    Context *parsed = context();
    if (!image || !parsed || !parsed->readThrough())
        return false;
    const heif_image_handle *primary = parsed->primary;
    const QSize shown = shownSize(primary);
    if (!withinPixelLimit(
            heif_image_handle_get_ispe_width(primary), heif_image_handle_get_ispe_height(primary))
        || !withinPixelLimit(shown.width(), shown.height()))
        return false;
    const QSize target = mScaledSize.isValid() ? mScaledSize : shown;

    QImage picture;
    bool fromThumbnail = false;
    if (mScaledSize.isValid()) {
        // The smallest thumbnail that is at least as large as the target.
        for (const ThumbnailChoice &choice : thumbnailsOf(primary)) {
            if (choice.shown.width() < target.width() || choice.shown.height() < target.height())
                continue;
            heif_image_handle *thumbnail = nullptr;
            if (heif_image_handle_get_thumbnail(primary, choice.id, &thumbnail).code == heif_error_Ok) {
                picture = decodeHandle(parsed->context, thumbnail, target);
                heif_image_handle_release(thumbnail);
            }
            // Its cost is what the decoding claimed: a thumbnail that fails
            // leaves the picture undecoded rather than decoding the primary
            // picture unclaimed.
            fromThumbnail = true;
            break;
        }
    }
    if (!fromThumbnail)
        picture = decodeHandle(parsed->context, primary, target);
    if (picture.isNull() || parsed->readFailed)
        return false;
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A thumbnail is a smaller copy of the primary image, in its colours;
    // encoders give it a colour box of their defaults, or none.
    picture.setColorSpace(colourSpaceOf(primary));
    *image = picture;
    return !image->isNull();
}

QVariant HeifHandler::option(ImageOption option) const
{
    if (option == ScaledSize)
        return mScaledSize;
    if (option != Size && option != Description)
        return {};
    const Context *parsed = context();
    if (!parsed)
        return {};
    if (option == Size) {
        const QSize stored(heif_image_handle_get_ispe_width(parsed->primary),
            heif_image_handle_get_ispe_height(parsed->primary));
        return stored.isEmpty() ? QVariant() : QVariant(stored);
    }
    const QSize shown = shownSize(parsed->primary);
    const QSize decoded = mScaledSize.isValid() ? mScaledSize : shown;
    if (decoded.isEmpty())
        return {};
    // libheif holds the file's coded data from the moment it reads the boxes.
    const qint64 held = qMax<qint64>(0, parsed->device->size() - parsed->origin);
    QList<DecodeCostEntry> costs;
    for (const ThumbnailChoice &choice : thumbnailsOf(parsed->primary))
        costs.append({ choice.shown, choice.cost + held });
    costs.append({ shown, decodeCostOf(parsed->primary) + held });
    return QVariant(decodedSizeText(decoded) + QStringLiteral("\n\n") + decodeCostText(costs));
}

void HeifHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        mScaledSize = value.toSize();
}

bool HeifHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == Description;
}

} // namespace vornet::imaging
