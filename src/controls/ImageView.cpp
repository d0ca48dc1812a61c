// SPDX-License-Identifier: MIT
#include "ImageView.h"

#include "controls/Fonts.h"
#include "imaging/ImageLoader.h"
#include "imaging/PreviewCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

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

// Tries three sources in turn: a finished preview, a decoding already under way, and a full load
// here. The name and generation are set before any of them, so a nested call made during the wait
// supersedes this one.
void ImageView::setFileName(const QString &path)
{
    mFileName = path;
    // If this call takes generation 5 and a nested one raises it to 6, this one finds 5 != 6 on
    // return and drops its result.
    const quint64 generation = ++mGeneration;
    // Becomes null if the view is deleted during the load. It must be tested before mGeneration,
    // which is itself a member of the view.
    const QPointer<ImageView> self(this);
    // Read once, so that the size decoded for and the ratio set on the picture agree even if the
    // view's ratio changes during the load.
    const qreal ratio = devicePixelRatioF();
    mShownFromReadAhead = false;
    if (mPreviews) {
        if (std::optional<imaging::LoadResult> kept = mPreviews->lookup(path, size(), ratio)) {
            kept->picture.setDevicePixelRatio(ratio);
            mPicture = kept->picture;
            mInfo = kept->info;
            mLoadStatus = kept->status;
            mShownFromReadAhead = true;
            update();
            return;
        }
        // A worker already decoding this picture finishes it for us; a
        // second decoding would only compete with it.
        std::optional<imaging::LoadResult> taken = mPreviews->takeOver(path, size(), ratio);
        if (!self || generation != mGeneration)
            return;
        if (taken) {
            takeResult(std::move(*taken), ratio);
            return;
        }
    }
    imaging::LoadResult result = imaging::loadImage(path, size(), ratio, true);
    if (!self || generation != mGeneration)
        return;
    takeResult(std::move(result), ratio);
}

// Common end of both decoding paths in setFileName(), which calls it only after checking that the
// view still exists and the load is still the latest.
void ImageView::takeResult(imaging::LoadResult result, qreal ratio)
{
    mLoadStatus = result.status;
    // Returning here leaves mInfo untouched and emits nothing.
    if (result.status == imaging::LoadStatus::NoFile) {
        mPicture = QImage();
        update();
        return;
    }
    // Makes the picture's logical size its pixel size divided by the ratio: 800 pixels at ratio 2
    // count as 400 when painted.
    result.picture.setDevicePixelRatio(ratio);
    mPicture = result.picture;
    // What the header said is not known for a file that could not be opened.
    mInfo = result.status == imaging::LoadStatus::Unreadable
        ? imaging::ImageInfo { 0, 0, result.info.fileSize }
        : result.info;
    update();
    // Comes last because a receiver may start another load or delete the view; no member may be
    // touched after it.
    if (result.status != imaging::LoadStatus::Loaded && result.status != imaging::LoadStatus::Stopped)
        Q_EMIT readFailed(result.formatName, result.status, result.errorText);
}

void ImageView::copyPictureFrom(const ImageView &other)
{
    // A load still running in this view becomes outdated and cannot overwrite the copied picture.
    ++mGeneration;
    mShownFromReadAhead = false;
    mPicture = other.mPicture;
    update();
}

void ImageView::showDecoded(const QString &path, const imaging::LoadResult &result)
{
    mFileName = path;
    ++mGeneration;
    mShownFromReadAhead = false;
    mLoadStatus = result.status;
    if (result.status == imaging::LoadStatus::NoFile) {
        mPicture = QImage();
        update();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize upright = result.picture.deviceIndependentSize().toSize();
    // The fit is worked out in logical pixels and then turned into device pixels: a fitted 400 x
    // 300 at ratio 2 becomes 800 x 600.
    const QSize target = imaging::fitRect(upright, size()).size() * ratio;
    // A null picture or a view without area leaves nothing to scale to, so the picture is taken as
    // it is.
    mPicture = result.picture.isNull() || target.isEmpty() ? result.picture : shrunk(result.picture, target);
    // QImage shares its data until written to; this call changes only the view's copy, not the
    // caller's result.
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
