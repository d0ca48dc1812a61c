// SPDX-License-Identifier: MIT
#include "ImageLoader.h"

#include "files/FileNames.h"

#include "files/SystemError.h"
#include "imaging/ColourProfile.h"
#include "imaging/DecodeBudget.h"
#include "imaging/DecodedSize.h"
#include "imaging/FileReadDevice.h"
#include "imaging/ImageFormats.h"
#include "imaging/JpegMarkers.h"
#include "imaging/ProgressDevice.h"
#include "imaging/webp/WebpHandler.h"

#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornet::imaging {

namespace {

// Formats without scaled decoding are decoded whole first. No one image may
// take more than the whole decode budget, also where a reader could not
// tell its size before decoding (and so claimed nothing).
constexpr int kAllocationLimitMb = int(DecodeBudget::kDefaultBytes / (1024 * 1024));

struct FormatTraits
{
    const char *qtName;
    const char *shortName;
    // Qt's JPEG and GIF readers fill a buffer again and again until the data
    // says it is complete; asking again at the end of the file means the data
    // stopped early, but they show the rows they had and report success.
    bool truncatedWhenReadAtEnd;
    // The BMP reader asks for exactly the rows the header promises and keeps
    // what it got when a row comes up short.
    bool truncatedWhenShortRead;
    // Our HEIF and RAW readers give the picture upright and tell its size
    // beforehand (DecodedSize.h); a scaled size asked of them is upright too.
    bool turnedByDecoder = false;
    // Our own readers, whose image texts (DecodedSize.h) are ours: Qt's
    // readers hand on the texts a file holds, which must not steer anything.
    bool ownTexts = false;
};

constexpr FormatTraits kFormats[] = {
    { "jpeg", "jpg", true, false },
    { "gif", "gif", true, false },
    { "bmp", "bmp", false, true },
    { "png", "png", false, false },
    { "tiff", "tif", false, false },
    { "pcx", "pcx", false, false },
    // Animations, through Qt's reader; still pictures through ours.
    { "webp", "webp", false, false },
    { "libwebp", "webp", false, false, false, true },
    { "heic", "heic", false, false, true, true },
    { "heif", "heif", false, false, true, true },
    { "avif", "avif", false, false, true, true },
    // Named by the file's suffix ("nef", "cr2" ...).
    { "raw", nullptr, false, false, true, true },
};

// Camera RAW files, most of them TIFF files underneath: by content, the TIFF
// reader would claim them and show their first directory.
bool isRawSuffix(const QString &suffix)
{
    static const QLatin1String suffixes[] = { QLatin1String("dng"), QLatin1String("cr2"),
        QLatin1String("cr3"), QLatin1String("nef"), QLatin1String("arw"), QLatin1String("orf"),
        QLatin1String("rw2"), QLatin1String("raf"), QLatin1String("pef"), QLatin1String("srw") };
    return std::find(std::begin(suffixes), std::end(suffixes), suffix) != std::end(suffixes);
}

const FormatTraits *traitsFor(const QByteArray &qtName)
{
    for (const FormatTraits &traits : kFormats) {
        if (qtName == traits.qtName)
            return &traits;
    }
    return nullptr;
}

QString formatFromSuffix(const QString &path)
{
    // The text after the last "." of the last component, as QFileInfo
    // would say without looking at the name's bytes.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > path.lastIndexOf(QLatin1Char('/')) ? path.mid(dot + 1).toLower() : QString();
    if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe"))
        return QStringLiteral("jpg");
    if (suffix == QLatin1String("tiff"))
        return QStringLiteral("tif");
    return suffix;
}

void prepareReaders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ensureImageFormats();
        QImageReader::setAllocationLimit(kAllocationLimitMb);
    });
}

// Sends the closing report however loadImage() leaves.
class FinishReport
{
public:
    explicit FinishReport(ProgressDevice &device)
        : mDevice(device)
    { }
    ~FinishReport() { mDevice.finish(); }
    FinishReport(const FinishReport &) = delete;
    FinishReport &operator=(const FinishReport &) = delete;

private:
    ProgressDevice &mDevice;
};

QSize scaledToFit(QSize picture, QSize view, qreal devicePixelRatio, Fit fit)
{
    if (view.isEmpty())
        return picture;
    const QSize fitted = fitRect(picture, view, fit).size();
    return QSize(qMax(1, qRound(fitted.width() * devicePixelRatio)),
        qMax(1, qRound(fitted.height() * devicePixelRatio)));
}

void unreadable(LoadResult &result, int error)
{
    result.status = LoadStatus::Unreadable;
    result.errorText = files::systemErrorText(error);
}

// The marker walk reads the file itself, not through the progress device,
// from its start, and leaves it where the decoder's reading stands. Nothing
// when the file could not be moved in.
std::optional<JpegLayout> walkFromStart(QIODevice &file)
{
    const qint64 resumeAt = file.pos();
    if (!file.seek(0))
        return std::nullopt;
    const JpegLayout layout = walkJpegMarkers(file);
    if (!file.seek(resumeAt))
        return std::nullopt;
    return layout;
}

// Turns the decoded picture upright as QImageReader's own turning would; that
// one, like QImage::transformed(), drops the picture's colour space in Qt 6.4.
void turnUpright(QImage &picture, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return;
    const QColorSpace space = picture.colorSpace();
    picture = picture.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
        transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        picture = picture.transformed(QTransform().rotate(90));
    picture.setColorSpace(space);
}

// Quarter turns clockwise, 0..3, as a transformation.
QImageIOHandler::Transformations quarterTurns(int turns)
{
    static const QImageIOHandler::Transformation byTurns[]
        = { QImageIOHandler::TransformationNone, QImageIOHandler::TransformationRotate90,
              QImageIOHandler::TransformationRotate180, QImageIOHandler::TransformationRotate270 };
    return byTurns[((turns % 4) + 4) % 4];
}

qint32 halfRoundedUp(qint64 spare)
{
    return qint32(spare >= 0 ? (spare + 1) / 2 : -((-spare) / 2));
}

qint32 scaledSide(qint64 side, qint64 to, qint64 from)
{
    return qint32(qMax<qint64>(1, (2 * side * to + from) / (2 * from)));
}

struct Request
{
    const QString &path;
    QSize viewSize;
    qreal devicePixelRatio;
    const DecodeControl *control;
    Fit fit;
};

// Decodes the open file, read through device, into result (its fileSize and
// formatName from the suffix set, its status Damaged).
//
// This is the one door of every decoding: the pixel limit on what the header
// claims, for a JPEG the marker walk and its scan limit, the decoding's cost
// claimed in the one budget before a pixel is decoded, and every read through
// device, which sees the stop and cancel flags. A picture that a container
// holds for another decoder (a camera RAW file's JPEG preview) goes through
// the same door as a file of its own format: device then reads only its
// bytes, where they lie in the file.
void decodeOpened(const Request &request, FileReadDevice &whole, ProgressDevice &device, LoadResult &result)
{
    QImageReader reader(&device);
    if (isRawSuffix(result.formatName)) {
        reader.setFormat("raw");
        reader.setAutoDetectImageFormat(false);
    } else if (WebpHandler::isStillWebp(&device)) {
        // Qt's WebP reader would claim it by content, decoding it whole.
        reader.setFormat("libwebp");
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    // Turned below, keeping its colour space.
    reader.setAutoTransform(false);
    const bool readable = reader.canRead();
    const FormatTraits *traits = readable ? traitsFor(reader.format()) : nullptr;
    if (traits && traits->shortName)
        result.formatName = QString::fromLatin1(traits->shortName);
    if (device.stopped()) {
        result.status = LoadStatus::Stopped;
        return;
    }
    // Other formats Qt happens to read are not pictures this program files;
    // their detection is also loose enough to claim random bytes.
    if (!traits)
        return;

    const QSize stored = reader.size();
    if (device.stopped()) {
        result.status = LoadStatus::Stopped;
        return;
    }
    if (stored.isValid()) {
        result.info.width = stored.width();
        result.info.height = stored.height();
    }
    if (!stored.isEmpty() && qint64(stored.width()) * stored.height() > kMaxPixels) {
        result.status = LoadStatus::TooLarge;
        return;
    }

    // What is decoded: the file's own picture by its reader, or the JPEG a
    // camera RAW file embeds, by the JPEG reader, through the same device.
    QImageReader *decoder = &reader;
    const FormatTraits *decoderTraits = traits;
    std::optional<FileReadDevice> preview;
    std::optional<QImageReader> previewReader;
    // The JPEG the marker walk reads; none for other formats.
    QIODevice *jpegFile = qstrcmp(traits->qtName, "jpeg") == 0 ? &whole : nullptr;
    // Quarter turns clockwise, after decoding, of the embedded preview.
    int turns = 0;
    const std::optional<EmbeddedJpeg> embedded
        = qstrcmp(traits->qtName, "raw") == 0 ? embeddedJpeg(reader) : std::nullopt;
    if (embedded) {
        if (embedded->offset > whole.size() - embedded->length)
            return;
        preview.emplace(
            whole.descriptor(), false, embedded->offset, embedded->length, QByteArray("\xff\xd8", 2));
        if (!preview->open(QIODevice::ReadOnly) || !device.readFrom(&*preview))
            return;
        previewReader.emplace(&device, QByteArrayLiteral("jpeg"));
        previewReader->setAutoDetectImageFormat(false);
        // Its orientation is the RAW file's; an EXIF tag inside the preview
        // would turn it a second time.
        previewReader->setAutoTransform(false);
        decoder = &*previewReader;
        decoderTraits = traitsFor("jpeg");
        jpegFile = &*preview;
        turns = embedded->quarterTurns;
    }

    JpegLayout layout;
    if (jpegFile) {
        const std::optional<JpegLayout> walked = walkFromStart(*jpegFile);
        if (!walked)
            return;
        layout = *walked;
        if (layout.tooManyScans()) {
            result.status = LoadStatus::TooManyScans;
            return;
        }
    }
    // The picture the decoder reads, as stored.
    QSize decodedStored = stored;
    if (preview) {
        decodedStored = QSize(layout.width, layout.height);
        if (!layout.isJpeg || decodedStored.isEmpty())
            return;
        if (qint64(decodedStored.width()) * decodedStored.height() > kMaxPixels) {
            result.status = LoadStatus::TooLarge;
            return;
        }
    }
    const bool sizeKnown = !decodedStored.isEmpty();
    const QImageIOHandler::Transformations transformation
        = preview ? QImageIOHandler::TransformationNone : reader.transformation();
    const bool turned = transformation.testFlag(QImageIOHandler::TransformationRotate90);
    QSize target;
    QSize scaledTarget;
    // What the decoder makes its picture of, upright: the stored picture, or
    // the thumbnail a camera RAW file is shown by.
    QSize decodedFrom = decodedStored;
    if (sizeKnown) {
        if (preview) {
            decodedFrom = turns % 2 ? decodedStored.transposed() : decodedStored;
            target = scaledToFit(decodedFrom, request.viewSize, request.devicePixelRatio, request.fit);
            // It is scaled as stored, then turned.
            scaledTarget = turns % 2 ? target.transposed() : target;
        } else if (traits->turnedByDecoder) {
            const QSize decoded = decodedSize(reader);
            if (decoded.isValid())
                decodedFrom = decoded;
            target = scaledToFit(decodedFrom, request.viewSize, request.devicePixelRatio, request.fit);
            scaledTarget = target;
        } else {
            target = scaledToFit(turned ? stored.transposed() : stored, request.viewSize,
                request.devicePixelRatio, request.fit);
            // The reader scales before it turns the picture.
            scaledTarget = turned ? target.transposed() : target;
        }
        decoder->setScaledSize(scaledTarget);
    }

    // A reader that cannot tell the size beforehand is counted at nothing;
    // the allocation limit still bounds what it takes.
    // Counted in the orientation the decoder scales in.
    const QSize costFrom = traits->turnedByDecoder && !preview ? decodedFrom : decodedStored;
    qint64 cost = sizeKnown ? decodeCost(costFrom, scaledTarget, jpegFile != nullptr, layout) : 0;
    if (decoderTraits->ownTexts)
        cost = qMax(cost, readerDecodeCost(*decoder, scaledTarget));
    DecodeBudget &budget = DecodeBudget::shared();
    const DecodeControl *control = request.control;
    const bool readAhead = control && control->claim == DecodeControl::Claim::ReadAhead;
    const DecodeBudget::Grant grant = readAhead
        ? budget.claimForReadAhead(cost, control->stillWanted, control->rank, control->stop)
        : budget.claimForShown(cost, control ? control->stop : nullptr);
    if (!grant.isValid()) {
        result.status = cost > budget.totalBytes() ? LoadStatus::TooLargeToDecode : LoadStatus::Stopped;
        return;
    }
    device.setCancelFlag(grant.cancelFlag());

    device.clearEndNotes();
    if (control && control->pixelsBegin)
        control->pixelsBegin();
    QImage picture;
    const bool decoded = decoder->read(&picture);
    if (decoded)
        turnUpright(picture, transformation);
    const bool truncated = (decoderTraits->truncatedWhenReadAtEnd && device.readAtEnd())
        || (decoderTraits->truncatedWhenShortRead && device.shortRead());

    if (!sizeKnown && decoded && !picture.isNull()) {
        const QSize storedSize = turned ? picture.size().transposed() : picture.size();
        result.info.width = storedSize.width();
        result.info.height = storedSize.height();
    }
    if (!picture.isNull() && turns != 0) {
        if (decoded && picture.size() != scaledTarget)
            picture = picture.scaled(scaledTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        turnUpright(picture, quarterTurns(turns));
    }
    // A reader that failed leaves its partial picture unscaled, and one that
    // could not tell its size beforehand was never asked to scale.
    if (!picture.isNull()) {
        const QSize wanted = target.isValid() && decoded
            ? target
            : scaledToFit(picture.size(), request.viewSize, request.devicePixelRatio, request.fit);
        if (picture.size() != wanted)
            picture = picture.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Converted at the size it is shown, which costs a fraction of the
        // decoding; a stopped decoding is not shown. Qt's PNG reader makes
        // a colour space of a lone gAMA chunk too, which is no profile.
        if (qstrcmp(decoderTraits->qtName, "png") == 0 && !pngHasIccProfile(whole))
            picture.setColorSpace(QColorSpace());
        if (!device.stopped())
            convertToSrgb(picture);
    }
    result.picture = picture;

    if (device.stopped())
        result.status = LoadStatus::Stopped;
    else if (!decoded || truncated || device.readFailed())
        result.status = LoadStatus::Damaged;
    else
        result.status = LoadStatus::Loaded;
    if (preview && preview->readError() != 0 && result.status == LoadStatus::Damaged) {
        result.status = LoadStatus::ReadError;
        result.errorText = files::systemErrorText(preview->readError());
    }
}

} // namespace

QRect fitRect(QSize picture, QSize view)
{
    if (picture.isEmpty() || view.isEmpty())
        return {};
    if (picture.height() >= picture.width()) {
        const qint32 width = scaledSide(picture.width(), view.height(), picture.height());
        return QRect(halfRoundedUp(qint64(view.width()) - width), 0, width, view.height());
    }
    const qint32 height = scaledSide(picture.height(), view.width(), picture.width());
    return QRect(0, halfRoundedUp(qint64(view.height()) - height), view.width(), height);
}

QRect fitInside(QSize picture, QSize view)
{
    if (picture.isEmpty() || view.isEmpty())
        return {};
    // Taller than the view's shape: the height fills it.
    if (qint64(picture.height()) * view.width() >= qint64(picture.width()) * view.height()) {
        const qint32 width = qMin(view.width(), scaledSide(picture.width(), view.height(), picture.height()));
        return QRect(halfRoundedUp(qint64(view.width()) - width), 0, width, view.height());
    }
    const qint32 height = qMin(view.height(), scaledSide(picture.height(), view.width(), picture.width()));
    return QRect(0, halfRoundedUp(qint64(view.height()) - height), view.width(), height);
}

QRect fitRect(QSize picture, QSize view, Fit fit)
{
    return fit == Fit::Inside ? fitInside(picture, view) : fitRect(picture, view);
}

qint64 decodeCost(QSize stored, QSize target, bool jpeg, const JpegLayout &layout)
{
    if (stored.isEmpty())
        return 0;
    const qint64 width = stored.width();
    const qint64 height = stored.height();
    qint64 denominator = 1;
    // As Qt's JPEG reader chooses libjpeg's scale for a scaled size.
    if (jpeg && !target.isEmpty()) {
        const qint64 ratio = qMin(width / target.width(), height / target.height());
        denominator = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    }
    const qint64 output
        = (width + denominator - 1) / denominator * ((height + denominator - 1) / denominator);
    qint64 cost = output * 4;
    // The coefficients as libjpeg holds them; without the components'
    // sampling, every component at full size.
    if (jpeg && layout.progressive)
        cost += layout.coefficientBytes > 0 ? layout.coefficientBytes : width * height * qMax(1, layout.components) * 2;
    return cost;
}

namespace {

// The stat at the start of every load: its result when that settles it;
// otherwise the regular file's length, in *size.
std::optional<LoadResult> settledByStat(
    const QString &path, const std::optional<QByteArray> &fileName, qint64 *size = nullptr)
{
    LoadResult result;
    result.formatName = formatFromSuffix(path);
    // A text that names no file (see FileNames.h) leads nowhere.
    if (path.isEmpty() || !fileName)
        return result;
    struct stat st;
    if (::stat(fileName->constData(), &st) != 0) {
        // A name that leads nowhere (a dangling link too) is no file; one the
        // system will not look up (a loop of links, a name too long, a folder
        // we may not enter) is a file we cannot read.
        if (errno != ENOENT && errno != ENOTDIR)
            unreadable(result, errno);
        return result;
    }
    if (S_ISDIR(st.st_mode))
        return result;
    // A fifo or a device is no picture file, and opening a fifo would block;
    // the file services refuse to copy one with the same reason.
    if (!S_ISREG(st.st_mode)) {
        result.status = LoadStatus::Damaged;
        result.info.fileSize = st.st_size;
        unreadable(result, EINVAL);
        return result;
    }
    if (size)
        *size = st.st_size;
    return std::nullopt;
}

} // namespace

std::optional<LoadResult> settledWithoutReading(const QString &path)
{
    return settledByStat(path, path.isEmpty() ? std::nullopt : files::toFileName(path));
}

LoadResult loadImage(const QString &path, QSize viewSize, qreal devicePixelRatio,
    const ProgressCallback &progress, const DecodeControl *control, Fit fit)
{
    const std::optional<QByteArray> fileName = path.isEmpty() ? std::nullopt : files::toFileName(path);
    qint64 size = 0;
    if (std::optional<LoadResult> settled = settledByStat(path, fileName, &size))
        return std::move(*settled);
    const QByteArray &name = *fileName;
    LoadResult result;
    result.formatName = formatFromSuffix(path);
    result.status = LoadStatus::Damaged;
    result.info.fileSize = size;
    struct stat st;
    // Non-blocking, in case a fifo took the name since the stat.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        unreadable(result, errno);
        return result;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        unreadable(result, S_ISREG(st.st_mode) ? errno : EINVAL);
        ::close(fd);
        return result;
    }
    result.info.fileSize = st.st_size;
    // At the length the file had when it was opened: one that shrinks
    // meanwhile reads as cut short.
    FileReadDevice whole(fd, true, 0, st.st_size);
    if (!whole.open(QIODevice::ReadOnly))
        return result;

    prepareReaders();
    if (!(devicePixelRatio > 0))
        devicePixelRatio = 1;
    ProgressDevice device(&whole, progress);
    if (control) {
        device.setStopFlag(control->stop);
        device.setProgressSink(control->progress);
    }
    if (!device.open(QIODevice::ReadOnly))
        return result;
    const FinishReport finishReport(device);
    if (!device.start()) {
        result.status = LoadStatus::Stopped;
        return result;
    }
    const Request request { path, viewSize, devicePixelRatio, control, fit };
    decodeOpened(request, whole, device, result);
    // A read the system failed (a failing card, a network gone) is no
    // damage of the file: its reason is told.
    if (result.status == LoadStatus::Damaged && whole.readError() != 0) {
        result.status = LoadStatus::ReadError;
        result.errorText = files::systemErrorText(whole.readError());
    }
    return result;
}

} // namespace vornet::imaging
