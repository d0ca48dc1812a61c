// SPDX-License-Identifier: MIT
#include "ImageView.h"

#include "controls/Fonts.h"
#include "imaging/ImageLoader.h"
#include "imaging/LoaderService.h"
#include "imaging/PreviewCache.h"

#include <QFontMetrics>
#include <QPainter>

namespace vornet::controls {

namespace {

// A picture many times the target's size smooth-scaled whole costs a frame's
// time; picked down to four pixels a target pixel first, the result looks
// the same at preview size.
QImage shrunk(const QImage &picture, QSize target)
{
    constexpr int Oversampling = 4;
    // For a 200 x 150 target this is 800 x 600: a 4000 x 3000 picture is first picked down to
    // that, while one of 800 x 600 goes straight to the smooth scaling.
    const QSize picked = target * Oversampling;
    // Both sides must be larger, or the fast step would enlarge one of them.
    if (picture.width() > picked.width() && picture.height() > picked.height())
        return picture.scaled(picked, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    mOverlayFont = formFont(13, true);
}

ImageView::~ImageView() = default;

void ImageView::setReadAheadEnabled(bool enabled)
{
    // Enabling twice must not build a new cache, which would drop the previews already held.
    if (enabled == readAheadEnabled())
        return;
    if (enabled)
        mPreviews = std::make_unique<imaging::PreviewCache>();
    else
        mPreviews.reset();
}

// Previews are requested for the present size and pixel ratio, the same values setFileName()
// passes when it looks for them.
void ImageView::readAhead(const QStringList &paths)
{
    if (mPreviews)
        mPreviews->prefetch(paths, size(), devicePixelRatioF());
}

int ImageView::readAheadDepth() const
{
    return mPreviews ? mPreviews->depth() : 0;
}

void ImageView::setFileName(const QString &path)
{
    mFileName = path;
    const qreal ratio = devicePixelRatioF();
    mShownFromReadAhead = false;
    std::unique_ptr<imaging::LoadJob> job;
    if (mPreviews) {
        if (std::optional<imaging::LoadResult> kept = mPreviews->lookup(path, size(), ratio)) {
            mLoading.reset();
            mShownFromReadAhead = true;
            takeResult(std::move(*kept));
            return;
        }
    }
    // A name that leads to no regular file is settled without a decoding,
    // and so without progress or the busy state.
    if (std::optional<imaging::LoadResult> settled = imaging::settledWithoutReading(path)) {
        mLoading.reset();
        takeResult(std::move(*settled));
        return;
    }
    // A worker already decoding this picture finishes it for us; a second
    // decoding would only compete with it.
    if (mPreviews)
        job = mPreviews->takeOver(path, size(), ratio);
    if (!job)
        job = imaging::LoaderService::shared().load({ path, size(), ratio, imaging::Fit::Stretch });
    // The new one first, so that the busy state holds from one to the other.
    mLoading = std::move(job);
    connect(mLoading.get(), &imaging::LoadJob::finished, this, &ImageView::takeLoaded);
}

void ImageView::stopLoading()
{
    mLoading.reset();
}

void ImageView::takeLoaded()
{
    // The job goes once control is back in the event loop: not inside its
    // own signal, nor in a box about a damaged file that this may bring up.
    imaging::LoadJob *done = mLoading.release();
    done->deleteLater();
    takeResult(done->takeResult());
}

void ImageView::takeResult(imaging::LoadResult result)
{
    mLoadStatus = result.status;
    if (result.status == imaging::LoadStatus::NoFile) {
        mPicture = QImage();
        update();
        Q_EMIT loaded();
        return;
    }
    result.picture.setDevicePixelRatio(devicePixelRatioF());
    mPicture = result.picture;
    // What the header said is not known for a file that could not be opened.
    mInfo = result.status == imaging::LoadStatus::Unreadable
        ? imaging::ImageInfo { 0, 0, result.info.fileSize }
        : result.info;
    update();
    if (result.status != imaging::LoadStatus::Loaded && result.status != imaging::LoadStatus::Stopped)
        Q_EMIT readFailed(result.formatName, result.status, result.errorText);
    Q_EMIT loaded();
}

void ImageView::copyPictureFrom(const ImageView &other)
{
    mLoading.reset();
    mShownFromReadAhead = false;
    mPicture = other.mPicture;
    update();
}

void ImageView::showDecoded(const QString &path, const imaging::LoadResult &result)
{
    mFileName = path;
    mLoading.reset();
    mShownFromReadAhead = false;
    mLoadStatus = result.status;
    if (result.status == imaging::LoadStatus::NoFile) {
        mPicture = QImage();
        update();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize upright = result.picture.deviceIndependentSize().toSize();
    const QSize target = imaging::fitRect(upright, size()).size() * ratio;
    mPicture = result.picture.isNull() || target.isEmpty() ? result.picture : shrunk(result.picture, target);
    mPicture.setDevicePixelRatio(ratio);
    mInfo = result.status == imaging::LoadStatus::Unreadable
        ? imaging::ImageInfo { 0, 0, result.info.fileSize }
        : result.info;
    update();
}

void ImageView::setOverlayText(const QString &text)
{
    if (text == mOverlayText)
        return;
    mOverlayText = text;
    update();
}

void ImageView::setOverlayFont(const QFont &font)
{
    mOverlayFont = font;
    update();
}

void ImageView::setOverlayPosition(QPoint position)
{
    mOverlayPosition = position;
    update();
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!mPicture.isNull()) {
        // Fitted anew at each paint, so after a resize the picture follows the view's size without
        // another decoding.
        const QRect target = imaging::fitRect(mPicture.deviceIndependentSize().toSize(), size());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, mPicture);
    }
    if (!mOverlayText.isEmpty()) {
        painter.setFont(mOverlayFont);
        // drawText() places the baseline at the point given, while the position means the top left
        // corner. With an ascent of 12, (17, 0) becomes (17, 12).
        const QPoint baseline = mOverlayPosition + QPoint(0, QFontMetrics(mOverlayFont, this).ascent());
        painter.setPen(Qt::black);
        // The black copy goes first, two pixels down and right, so the red text lies over its own
        // shadow.
        painter.drawText(baseline + QPoint(2, 2), mOverlayText);
        painter.setPen(Qt::red);
        painter.drawText(baseline, mOverlayText);
    }
}

} // namespace vornet::controls
