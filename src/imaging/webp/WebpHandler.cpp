// SPDX-License-Identifier: MIT
#include "WebpHandler.h"

#include "imaging/ColourProfile.h"
#include "imaging/DecodedSize.h"
#include "imaging/ImageLoader.h"

#include <QIODevice>
#include <QImage>
#include <QVariant>

#include <webp/decode.h>
#include <webp/demux.h>

namespace vornet::imaging {

namespace {

// "RIFF", the length, "WEBP", then the first chunk's name and length and,
// for "VP8X", its flags.
constexpr qint64 kHeaderBytes = 21;
constexpr quint8 kAnimationFlag = 0x02;
// Read in steps, so that the progress moves while a large file comes in and
// a stop takes effect.
constexpr qint64 kReadStep = 256 * 1024;
// The headers come first; optional chunks (a colour profile) may stand
// before the picture's own header, so more is looked at where they do.
constexpr qint64 kFirstProbe = 4 * 1024;
constexpr qint64 kLastProbe = 4 * 1024 * 1024;

// The ICCP chunk of an extended WebP file whose start, up to the picture's
// own header, head holds (the chunk comes before it); empty when there is
// none. libwebp's decoder skips every chunk but the picture's.
QByteArray iccProfileOf(const QByteArray &head)
{
    const WebPData data { reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()) };
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    WebPDemuxer *demuxer = WebPDemuxPartial(&data, &state);
    if (!demuxer)
        return {};
    QByteArray profile;
    WebPChunkIterator chunk;
    if (state != WEBP_DEMUX_PARSE_ERROR && (WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG)
        && WebPDemuxGetChunk(demuxer, "ICCP", 1, &chunk)) {
        if (qint64(chunk.chunk.size) <= kMaxIccProfileBytes)
            profile
                = QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demuxer);
    return profile;
}

} // namespace

bool WebpHandler::isStillWebp(QIODevice *device)
{
    if (!device)
        return false;
    // Peeking leaves the read position alone, so load() still gets the file from its first byte.
    // The size check below also keeps head[20] in range.
    const QByteArray head = device->peek(kHeaderBytes);
    if (head.size() < kHeaderBytes || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return false;
    // A file whose first chunk is not "VP8X" has no flags byte and cannot be animated, so byte 20
    // is tested for "VP8X" alone.
    return head.mid(12, 4) != "VP8X" || !(quint8(head[20]) & kAnimationFlag);
}

bool WebpHandler::canRead() const
{
    if (!isStillWebp(device()))
        return false;
    setFormat("libwebp");
    return true;
}

bool WebpHandler::load() const
{
    if (mLoaded)
        return mLoadedOk;
    mLoaded = true;
    QIODevice *dev = device();
    if (!dev || !dev->isReadable())
        return false;
    WebPBitstreamFeatures features;
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    QByteArray head;
    for (qint64 probe = kFirstProbe; status == VP8_STATUS_NOT_ENOUGH_DATA && probe <= kLastProbe;
         probe *= 4) {
        head = dev->peek(probe);
        status = WebPGetFeatures(
            reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()), &features);
        if (head.size() < probe)
            break;
    }
    if (status != VP8_STATUS_OK)
        return false;
    if (features.width <= 0 || features.height <= 0 || qint64(features.width) * features.height > kMaxPixels)
        return false;
    mSize = QSize(features.width, features.height);
    mAlpha = features.has_alpha;
    mIccProfile = iccProfileOf(head);
    mFileSize = dev->isSequential() ? 0 : qMax<qint64>(0, dev->size() - dev->pos());
    mLoadedOk = !features.has_animation;
    return mLoadedOk;
}

bool WebpHandler::read(QImage *image)
{
    if (!image || !load())
        return false;
    const QSize target = mScaledSize.isValid() ? mScaledSize : mSize;
    QImage picture;
    if (!QImageIOHandler::allocateImage(
            target, mAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, &picture))
        return false;

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    if (target != mSize) {
        config.options.use_scaling = 1;
        config.options.scaled_width = target.width();
        config.options.scaled_height = target.height();
    }
    // Qt's 32-bit formats hold a pixel as one word, 0xAARRGGBB.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    config.output.colorspace = mAlpha ? MODE_bgrA : MODE_BGRA;
#else
    config.output.colorspace = mAlpha ? MODE_Argb : MODE_ARGB;
#endif
    config.output.is_external_memory = 1;
    config.output.width = target.width();
    config.output.height = target.height();
    config.output.u.RGBA.rgba = picture.bits();
    config.output.u.RGBA.stride = int(picture.bytesPerLine());
    config.output.u.RGBA.size = size_t(picture.sizeInBytes());
    WebPIDecoder *decoder = WebPIDecode(nullptr, 0, &config);
    if (!decoder)
        return false;
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    for (;;) {
        const QByteArray chunk = device()->read(kReadStep);
        if (chunk.isEmpty())
            break;
        status = WebPIAppend(
            decoder, reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
        if (status != VP8_STATUS_SUSPENDED)
            break;
    }
    WebPIDelete(decoder);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return false;
    // A profile Qt cannot read leaves the picture untagged.
    if (!mIccProfile.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(mIccProfile));
    *image = picture;
    return true;
}

QVariant WebpHandler::option(ImageOption option) const
{
    if (option == ScaledSize)
        return mScaledSize;
    if (option == Size && load())
        return mSize;
    // A lossless picture is decoded whole, four bytes a pixel, whatever the
    // size asked for; libwebp holds the file's bytes as they come.
    if (option == Description && load())
        return decodeCostText({ { mSize, qint64(mSize.width()) * mSize.height() * 4 + mFileSize } });
    return {};
}

void WebpHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        mScaledSize = value.toSize();
}

bool WebpHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == Description;
}

} // namespace vornet::imaging
