// SPDX-License-Identifier: MIT
#include "AvifHandler.h"

#include "imaging/DecodedSize.h"
#include "imaging/ImageLoader.h"
#include "imaging/heif/HeifHandler.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <QTransform>
#include <QVariant>

#include <avif/avif.h>
#include <libyuv/scale.h>

#include <climits>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace vornet::imaging {

namespace {

// Read in steps, so that the progress moves while a large picture comes in
// and a stop takes effect before the rest is read.
constexpr qint64 kReadStep = 256 * 1024;

int decodingThreads()
{
    return qBound(1, QThread::idealThreadCount(), 64);
}

bool withinPixelLimit(QSize size)
{
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= kMaxPixels;
}

// The pixels libavif and dav1d may decode: those of a picture of 4 bytes a
// pixel under Qt's allocation limit, and never more than libavif's own limit.
uint32_t decodablePixels()
{
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 pixels = limitBytes > 0 ? qMin<qint64>(AVIF_DEFAULT_IMAGE_SIZE_LIMIT, limitBytes / 4)
                                         : qint64(AVIF_DEFAULT_IMAGE_SIZE_LIMIT);
    return uint32_t(qMax<qint64>(1, pixels));
}

bool refusedByLibavif(QSize stored, const avifDecoder &decoder)
{
    return qint64(stored.width()) * stored.height() > qint64(decoder.imageSizeLimit)
        || qMax(stored.width(), stored.height()) > qint64(decoder.imageDimensionLimit);
}

// libyuv's 8-bit conversion holds each coefficient to 2.0; for BT.709 and
// BT.2020 at limited range blue's is larger (2.11, 2.14), and libavif's
// conversion through libyuv gives their blues up to 15 levels off. Those go
// through libavif's own exact conversion.
bool libyuvConvertsWell(const avifImage &image)
{
    const bool bt709 = image.matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_BT709;
    const bool bt2020 = image.matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
    return image.yuvRange == AVIF_RANGE_FULL || !(bt709 || bt2020);
}

struct ImageRelease
{
    void operator()(avifImage *image) const { avifImageDestroy(image); }
};
using AvifImage = std::unique_ptr<avifImage, ImageRelease>;

// Runs each job, the first on this thread and the others on threads of their
// own where the system gives them.
template <class Job> void runSideBySide(std::vector<Job> &jobs)
{
    std::vector<std::thread> workers;
    for (size_t i = 1; i < jobs.size(); ++i) {
        try {
            workers.emplace_back([&jobs, i] { jobs[i](); });
        } catch (const std::system_error &) {
            jobs[i]();
        }
    }
    if (!jobs.empty())
        jobs.front()();
    for (std::thread &worker : workers)
        worker.join();
}

// A decoded picture's planes scaled to another size by libyuv (box-filtered
// down); image shares the description of the picture it was made from (its
// matrix, range, depth and sampling) and points into bytes.
struct ScaledImage
{
    avifImage image {};
    std::vector<uint8_t> bytes;
};

bool scalePlanes(const avifImage &from, QSize to, ScaledImage *out)
{
    avifPixelFormatInfo info;
    avifGetPixelFormatInfo(from.yuvFormat, &info);
    const size_t sample = from.depth > 8 ? 2 : 1;
    const auto chromaWidth = [&info](int width) { return (width + info.chromaShiftX) >> info.chromaShiftX; };
    const auto chromaHeight
        = [&info](int height) { return (height + info.chromaShiftY) >> info.chromaShiftY; };

    struct Plane
    {
        const uint8_t *source;
        uint32_t sourceBytes;
        int sourceWidth;
        int sourceHeight;
        size_t offset;
        int width;
        int height;
    };
    std::vector<Plane> planes;
    size_t total = 0;
    const auto add = [&](const uint8_t *source, uint32_t rowBytes, int sourceWidth, int sourceHeight,
                         int width, int height) {
        planes.push_back({ source, rowBytes, sourceWidth, sourceHeight, total, width, height });
        total += size_t(width) * size_t(height) * sample;
    };
    const int w = to.width();
    const int h = to.height();
    const int fromW = int(from.width);
    const int fromH = int(from.height);
    add(from.yuvPlanes[AVIF_CHAN_Y], from.yuvRowBytes[AVIF_CHAN_Y], fromW, fromH, w, h);
    if (!info.monochrome) {
        for (const int channel : { AVIF_CHAN_U, AVIF_CHAN_V }) {
            if (!from.yuvPlanes[channel])
                return false;
            add(from.yuvPlanes[channel], from.yuvRowBytes[channel], chromaWidth(fromW), chromaHeight(fromH),
                chromaWidth(w), chromaHeight(h));
        }
    }
    if (from.alphaPlane)
        add(from.alphaPlane, from.alphaRowBytes, fromW, fromH, w, h);
    try {
        out->bytes.resize(total);
    } catch (const std::bad_alloc &) {
        return false;
    }

    uint8_t *base = out->bytes.data();
    std::vector<std::function<void()>> jobs;
    for (const Plane &plane : planes) {
        jobs.emplace_back([plane, base, sample] {
            uint8_t *target = base + plane.offset;
            if (sample == 1) {
                libyuv::ScalePlane(plane.source, int(plane.sourceBytes), plane.sourceWidth,
                    plane.sourceHeight, target, plane.width, plane.width, plane.height, libyuv::kFilterBox);
            } else {
                libyuv::ScalePlane_16(reinterpret_cast<const uint16_t *>(plane.source),
                    int(plane.sourceBytes / 2), plane.sourceWidth, plane.sourceHeight,
                    reinterpret_cast<uint16_t *>(target), plane.width, plane.width, plane.height,
                    libyuv::kFilterBox);
            }
        });
    }
    runSideBySide(jobs);

    avifImage &image = out->image;
    image = from;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.imageOwnsYUVPlanes = AVIF_FALSE;
    image.imageOwnsAlphaPlane = AVIF_FALSE;
    image.icc = {};
    image.exif = {};
    image.xmp = {};
    for (uint8_t *&plane : image.yuvPlanes)
        plane = nullptr;
    for (uint32_t &rowBytes : image.yuvRowBytes)
        rowBytes = 0;
    size_t next = 0;
    const auto take = [&](uint8_t **plane, uint32_t *rowBytes) {
        *plane = base + planes[next].offset;
        *rowBytes = uint32_t(size_t(planes[next].width) * sample);
        ++next;
    };
    take(&image.yuvPlanes[AVIF_CHAN_Y], &image.yuvRowBytes[AVIF_CHAN_Y]);
    if (!info.monochrome) {
        take(&image.yuvPlanes[AVIF_CHAN_U], &image.yuvRowBytes[AVIF_CHAN_U]);
        take(&image.yuvPlanes[AVIF_CHAN_V], &image.yuvRowBytes[AVIF_CHAN_V]);
    }
    if (from.alphaPlane)
        take(&image.alphaPlane, &image.alphaRowBytes);
    return true;
}

} // namespace

// libavif reads through io while it parses and decodes, so the device, and
// this object, must outlive the decoder.
struct AvifHandler::Parsed
{
    // libavif hands the avifIO back to its callbacks; they find this object
    // beside it.
    struct Io
    {
        avifIO io;
        Parsed *owner;
    };

    Io io {};
    QIODevice *device = nullptr;
    qint64 origin = 0;
    // A device that cannot seek is read whole first: libavif jumps about.
    QByteArray drained;
    // What the last read gave; libavif copies it before it reads again.
    std::vector<uint8_t> buffer;
    // A read came short of the end of the file (an I/O error, or a decoding
    // stopped half-way): whatever is decoded after it is thrown away.
    bool readFailed = false;
    avifDecoder *decoder = nullptr;

    QSize stored;
    avifCropRect crop {};
    int quarterTurns = 0; // anticlockwise
    bool mirrorLeftRight = false;
    bool mirrorTopBottom = false;

    ~Parsed()
    {
        if (decoder)
            avifDecoderDestroy(decoder);
    }

    QSize cropped() const { return QSize(int(crop.width), int(crop.height)); }
    QSize upright() const { return quarterTurns % 2 ? cropped().transposed() : cropped(); }

    static avifResult readAt(avifIO *io, uint32_t readFlags, uint64_t offset, size_t size, avifROData *out)
    {
        Parsed *self = reinterpret_cast<Io *>(io)->owner;
        const uint64_t total = io->sizeHint;
        if (readFlags != 0 || offset > total)
            return AVIF_RESULT_IO_ERROR;
        size = size_t(qMin<uint64_t>(size, total - offset));
        if (size == 0) {
            static const uint8_t nothing = 0;
            out->data = &nothing;
            out->size = 0;
            return AVIF_RESULT_OK;
        }
        if (!self->device->seek(self->origin + qint64(offset))) {
            self->readFailed = true;
            return AVIF_RESULT_IO_ERROR;
        }
        try {
            self->buffer.resize(size);
        } catch (const std::bad_alloc &) {
            return AVIF_RESULT_OUT_OF_MEMORY;
        }
        size_t done = 0;
        while (done < size) {
            const qint64 got = self->device->read(reinterpret_cast<char *>(self->buffer.data()) + done,
                qint64(qMin<size_t>(size - done, size_t(kReadStep))));
            if (got <= 0) {
                // libavif finds the file shorter than it is and gives up.
                self->readFailed = true;
                break;
            }
            done += size_t(got);
        }
        out->data = self->buffer.data();
        out->size = done;
        return AVIF_RESULT_OK;
    }
};

AvifHandler::AvifHandler() = default;

AvifHandler::~AvifHandler() = default;

bool AvifHandler::isAvif(QIODevice *device)
{
    return HeifHandler::formatOf(device) == "avif";
}

bool AvifHandler::canRead() const
{
    if (!isAvif(device()))
        return false;
    setFormat("avif");
    return true;
}

AvifHandler::Parsed *AvifHandler::parsed() const
{
    if (mParseTried)
        return mParsed.get();
    mParseTried = true;
    QIODevice *dev = device();
    if (!dev || !dev->isReadable())
        return nullptr;

    auto made = std::make_unique<Parsed>();
    made->decoder = avifDecoderCreate();
    if (!made->decoder)
        return nullptr;
    avifDecoder *decoder = made->decoder;
    decoder->maxThreads = decodingThreads();
    // libavif parses no larger picture (a grid's canvas included), so that
    // it allocates none; libheif tells the size of such a file below.
    decoder->imageSizeLimit = decodablePixels();
    decoder->imageDimensionLimit = AVIF_DEFAULT_IMAGE_DIMENSION_LIMIT;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    // As leniently as libheif reads them: files of encoders that leave out
    // a 'pixi' box, or write a 'clap' that does not fit, are still shown.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    if (dev->isSequential()) {
        made->drained = dev->readAll();
        if (avifDecoderSetIOMemory(decoder, reinterpret_cast<const uint8_t *>(made->drained.constData()),
                size_t(made->drained.size()))
            != AVIF_RESULT_OK)
            return nullptr;
    } else {
        made->device = dev;
        made->origin = dev->pos();
        made->io.owner = made.get();
        made->io.io.read = &Parsed::readAt;
        made->io.io.sizeHint = uint64_t(qMax<qint64>(0, dev->size() - made->origin));
        made->io.io.persistent = AVIF_FALSE;
        avifDecoderSetIO(decoder, &made->io.io);
    }

    if (avifDecoderParse(decoder) != AVIF_RESULT_OK || made->readFailed) {
        // libavif tells no size of a file larger than it parses; libheif can.
        QBuffer drained(&made->drained);
        QIODevice *source = dev;
        if (dev->isSequential()) {
            if (!drained.open(QIODevice::ReadOnly))
                return nullptr;
            source = &drained;
        } else if (!dev->seek(made->origin)) {
            return nullptr;
        }
        HeifHandler heif;
        heif.setDevice(source);
        const QSize stored = heif.option(Size).toSize();
        if (refusedByLibavif(stored, *decoder))
            mRefusedSize = stored;
        return nullptr;
    }

    const avifImage *image = decoder->image;
    made->stored
        = QSize(int(qMin<uint32_t>(image->width, INT_MAX)), int(qMin<uint32_t>(image->height, INT_MAX)));
    made->crop = avifCropRect { 0, 0, image->width, image->height };
    if (image->transformFlags & AVIF_TRANSFORM_CLAP) {
        avifCropRect crop;
        avifDiagnostics diagnostics;
        // A clean aperture that does not fit is left out, as libheif leaves
        // out what does not fit of one.
        if (avifCropRectConvertCleanApertureBox(
                &crop, &image->clap, image->width, image->height, image->yuvFormat, &diagnostics)
            && crop.width > 0 && crop.height > 0)
            made->crop = crop;
    }
    if (image->transformFlags & AVIF_TRANSFORM_IROT)
        made->quarterTurns = image->irot.angle & 3;
    if (image->transformFlags & AVIF_TRANSFORM_IMIR) {
        made->mirrorTopBottom = image->imir.mode == 0;
        made->mirrorLeftRight = image->imir.mode == 1;
    }
    mParsed = std::move(made);
    return mParsed.get();
}

bool AvifHandler::read(QImage *image)
{
    Parsed *parsedFile = parsed();
    if (!image || !parsedFile)
        return false;
    if (!withinPixelLimit(parsedFile->stored))
        return false;
    const QSize target = mScaledSize.isValid() ? mScaledSize : parsedFile->upright();
    if (target.isEmpty())
        return false;

    avifDecoder *decoder = parsedFile->decoder;
    // Now that the stored size has been told and its room claimed: no more
    // than that, also where the stream says a larger size than the file.
    decoder->imageSizeLimit = uint32_t(qMin<qint64>(
        decoder->imageSizeLimit, qint64(parsedFile->stored.width()) * parsedFile->stored.height()));
    if (avifDecoderNextImage(decoder) != AVIF_RESULT_OK || parsedFile->readFailed)
        return false;
    const avifImage *decoded = decoder->image;
    if (QSize(int(decoded->width), int(decoded->height)) != parsedFile->stored
        || !decoded->yuvPlanes[AVIF_CHAN_Y])
        return false;
    const AvifImage view(avifImageCreateEmpty());
    if (!view || avifImageSetViewRect(view.get(), decoded, &parsedFile->crop) != AVIF_RESULT_OK)
        return false;

    // Scaled while the picture still lies as it is stored.
    const QSize converted = parsedFile->quarterTurns % 2 ? target.transposed() : target;
    const bool alpha = view->alphaPlane != nullptr;
    const bool premultiplied = alpha && view->alphaPremultiplied;
    const QImage::Format format = !alpha ? QImage::Format_RGB32
        : premultiplied                  ? QImage::Format_ARGB32_Premultiplied
                                         : QImage::Format_ARGB32;
    QImage picture;
    if (!QImageIOHandler::allocateImage(converted, format, &picture))
        return false;
    const avifImage *source = view.get();
    ScaledImage scaled;
    if (converted != parsedFile->cropped()) {
        if (!scalePlanes(*view, converted, &scaled))
            return false;
        source = &scaled.image;
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, source);
    rgb.depth = 8;
    // QImage's 32-bit formats hold 0xAARRGGBB in native byte order.
    rgb.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_ARGB;
    rgb.alphaPremultiplied = premultiplied ? AVIF_TRUE : AVIF_FALSE;
    rgb.avoidLibYUV = libyuvConvertsWell(*source) ? AVIF_FALSE : AVIF_TRUE;
    rgb.pixels = picture.bits();
    rgb.rowBytes = uint32_t(picture.bytesPerLine());
    if (avifImageYUVToRGB(source, &rgb) != AVIF_RESULT_OK)
        return false;

    if (parsedFile->quarterTurns != 0)
        picture = picture.transformed(QTransform().rotate(-90.0 * parsedFile->quarterTurns));
    if (parsedFile->mirrorLeftRight || parsedFile->mirrorTopBottom)
        picture = picture.mirrored(parsedFile->mirrorLeftRight, parsedFile->mirrorTopBottom);
    if (picture.size() != target)
        return false;
    *image = picture;
    return true;
}

QVariant AvifHandler::option(ImageOption option) const
{
    if (option == ScaledSize)
        return mScaledSize;
    if (option != Size && option != Description)
        return {};
    const Parsed *parsedFile = parsed();
    if (option == Size) {
        const QSize stored = parsedFile ? parsedFile->stored : mRefusedSize;
        return stored.isEmpty() ? QVariant() : QVariant(stored);
    }
    if (!parsedFile)
        return {};
    const QSize decoded = mScaledSize.isValid() ? mScaledSize : parsedFile->upright();
    return decoded.isEmpty() ? QVariant() : QVariant(decodedSizeText(decoded));
}

void AvifHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        mScaledSize = value.toSize();
}

bool AvifHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == Description;
}

} // namespace vornet::imaging
