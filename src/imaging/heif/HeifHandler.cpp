// SPDX-License-Identifier: MIT
#include "HeifHandler.h"

#include "imaging/DecodedSize.h"
#include "imaging/ImageLoader.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QVariant>

#include <libheif/heif.h>

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace vornet::imaging {

namespace {

// The file-type box comes first; its size word, "ftyp" and the main brand.
constexpr qint64 kBrandBytes = 12;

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

// What libheif holds at its peak while it decodes a handle, in bytes a pixel
// of its canvas: the codec's planes (4:4:4 at the worst, and alpha), for more
// than 8 bits a colour conversion's intermediate picture, and the interleaved
// picture that becomes ours without a copy.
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

// The picture libheif decodes from handle, turned, mirrored and cropped as
// the file says; null when it cannot be decoded.
QImage decodeHandle(heif_context *context, const heif_image_handle *handle)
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
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_decoding_options *options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    // Four bytes a pixel even without alpha: Qt scales RGBX8888 without
    // converting it first.
    const heif_error error
        = heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options);
    heif_decoding_options_free(options);
    if (error.code != heif_error_Ok || !decoded) {
        if (decoded)
            heif_image_release(decoded);
        return {};
    }
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // A picture of another size than the file's header says is damaged.
    if (!plane || QSize(width, height) != expected || stride < width * 4
        || (limitBytes > 0 && qint64(stride) * height > limitBytes)) {
        heif_image_release(decoded);
        return {};
    }
    const QImage::Format format = !alpha                   ? QImage::Format_RGBX8888
        : heif_image_handle_is_premultiplied_alpha(handle) ? QImage::Format_RGBA8888_Premultiplied
                                                           : QImage::Format_RGBA8888;
    // libheif's picture itself, given back when the last copy goes.
    return QImage(plane, width, height, stride, format, &releaseImage, decoded);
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
    if (found.isEmpty())
        return false;
    setFormat(found);
    return true;
}

HeifHandler::Context *HeifHandler::context() const
{
    if (mContextTried)
        return mContext.get();
    mContextTried = true;
    QIODevice *dev = device();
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
    if (heif_context_read_from_reader(made->context, &made->reader, made.get(), nullptr).code
            != heif_error_Ok
        || made->readFailed)
        return nullptr;
    if (heif_context_get_primary_image_handle(made->context, &made->primary).code != heif_error_Ok)
        return nullptr;
    // Only now, so that a stored size above the limit is still told.
    heif_context_set_maximum_image_size_limit(made->context, sideLimit());
    mContext = std::move(made);
    return mContext.get();
}

bool HeifHandler::read(QImage *image)
{
    const Context *parsed = context();
    if (!image || !parsed)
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
                picture = decodeHandle(parsed->context, thumbnail);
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
        picture = decodeHandle(parsed->context, primary);
    if (picture.isNull() || parsed->readFailed)
        return false;
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
