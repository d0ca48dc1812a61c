// SPDX-License-Identifier: MIT
#include "ComparePane.h"

#include "imaging/LoaderService.h"
#include "imaging/PreviewCache.h"

#include <QPainter>

namespace vornet {

ComparePane::ComparePane(const QString &path)
    : mPath(path)
{ }

ComparePane::~ComparePane()
{
    // Giving back a hundred megabytes takes the kernel longer than a frame.
    if (!mFull.isNull())
        imaging::LoaderService::shared().giveBack(std::exchange(mFull, QImage()));
}

void ComparePane::load(QSize decodeBox, qreal devicePixelRatio, imaging::PreviewCache *ahead,
    std::optional<imaging::LoadResult> seed)
{
    mDecoding = true;
    mFromAhead = false;
    if (seed) {
        mFromAhead = true;
        take(std::move(*seed));
        return;
    }
    if (ahead) {
        if (std::optional<imaging::LoadResult> kept = ahead->lookup(mPath, decodeBox, devicePixelRatio)) {
            mFromAhead = true;
            take(std::move(*kept));
            return;
        }
    }
    // A name that leads to no regular file is settled without a decoding.
    if (std::optional<imaging::LoadResult> settled = imaging::settledWithoutReading(mPath)) {
        take(std::move(*settled));
        return;
    }
    if (ahead)
        mJob = ahead->takeOver(mPath, decodeBox, devicePixelRatio);
    if (!mJob)
        mJob = imaging::LoaderService::shared().load({ mPath, decodeBox, devicePixelRatio, imaging::Fit::Inside });
    connect(mJob.get(), &imaging::LoadJob::finished, this, [this] {
        // Not deleted inside its own signal.
        imaging::LoadJob *done = mJob.release();
        done->deleteLater();
        take(done->takeResult());
    });
}

void ComparePane::take(imaging::LoadResult result)
{
    mDecoding = false;
    if (result.status == imaging::LoadStatus::NoFile)
        result.picture = QImage();
    mResult = std::move(result);
    QImage &picture = mResult.picture;
    // The header's size is as stored; the decoded picture is upright.
    mFullSize = QSize(mResult.info.width, mResult.info.height);
    if (!picture.isNull() && mFullSize.width() != mFullSize.height()
        && (mFullSize.width() > mFullSize.height()) != (picture.width() > picture.height()))
        mFullSize.transpose();
    if (mResult.status != imaging::LoadStatus::Loaded || picture.isNull())
        mFullSize = QSize();
    if (!mFullSize.isEmpty()) {
        mWholeWork = imaging::analysis::sharpness(picture, QRectF(), this, [this](std::optional<imaging::Sharpness> s) {
            mWholeWork.settle();
            mWhole = s;
            Q_EMIT analysed();
        });
    }
    Q_EMIT pictureReady();
}

void ComparePane::loadFull()
{
    if (mFullAsked || mFullSize.isEmpty())
        return;
    mFullAsked = true;
    // Waits for room in the decode budget as read-ahead does, and gives up
    // at its next read once the pane moves on.
    mFullJob = imaging::LoaderService::shared().loadSoon({ mPath, QSize(), 1.0, imaging::Fit::Stretch });
    connect(mFullJob.get(), &imaging::LoadJob::finished, this, [this] {
        imaging::LoadJob *done = mFullJob.release();
        done->deleteLater();
        imaging::LoadResult full = done->takeResult();
        if (full.status != imaging::LoadStatus::Loaded || full.picture.isNull())
            return;
        mFull = std::move(full.picture);
        mFullSize = mFull.size();
        Q_EMIT pictureReady();
    });
}

void ComparePane::setGeometry(const QRect &pane, const QRect &pictureArea)
{
    mRect = pane;
    mArea = pictureArea;
}

QRectF ComparePane::fittedRect() const
{
    const QSize picture = mFullSize.isEmpty() ? mResult.picture.deviceIndependentSize().toSize() : mFullSize;
    return QRectF(imaging::fitRect(picture, mArea.size(), imaging::Fit::Inside).translated(mArea.topLeft()));
}

QRectF ComparePane::zoomedRect(const SharedZoom &zoom) const
{
    const QSizeF extent = QSizeF(mFullSize) * zoom.scale;
    const QPointF topLeft = QRectF(mArea).center()
        - QPointF(zoom.centre.x() * extent.width(), zoom.centre.y() * extent.height());
    return QRectF(topLeft, extent);
}

QRectF ComparePane::drawnRect(const SharedZoom &zoom) const
{
    if (zoom.fitted || mFullSize.isEmpty())
        return fittedRect();
    return zoomedRect(zoom) & QRectF(mArea);
}

QRectF ComparePane::visiblePart(const SharedZoom &zoom) const
{
    if (zoom.fitted || mFullSize.isEmpty())
        return QRectF(0, 0, 1, 1);
    const QRectF whole = zoomedRect(zoom);
    const QRectF shown = whole & QRectF(mArea);
    if (shown.isEmpty())
        return QRectF();
    return QRectF((shown.x() - whole.x()) / whole.width(), (shown.y() - whole.y()) / whole.height(),
        shown.width() / whole.width(), shown.height() / whole.height());
}

const QImage &ComparePane::source(const SharedZoom &zoom) const
{
    // Until the full-resolution picture is there, the pane's is enlarged.
    return zoom.fitted || mFull.isNull() ? mResult.picture : mFull;
}

QRectF ComparePane::sourcePart(const SharedZoom &zoom) const
{
    const QImage &image = source(zoom);
    const QRectF part = visiblePart(zoom);
    return QRectF(part.x() * image.width(), part.y() * image.height(), part.width() * image.width(),
        part.height() * image.height());
}

void ComparePane::paint(QPainter &painter, const SharedZoom &zoom, bool peaking) const
{
    const QImage &image = source(zoom);
    if (image.isNull())
        return;
    painter.save();
    painter.setClipRect(mArea);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = drawnRect(zoom);
    painter.drawImage(target, image, sourcePart(zoom));
    if (peaking && peakingShown(zoom))
        painter.drawImage(target, mPeaking);
    painter.restore();
}

std::optional<double> ComparePane::figure(const SharedZoom &zoom) const
{
    const std::optional<imaging::Sharpness> &shown = zoom.fitted ? mWhole : mPart;
    if (!shown)
        return std::nullopt;
    return shown->figure;
}

bool ComparePane::peakingShown(const SharedZoom &zoom) const
{
    return !mPeaking.isNull() && mPeakingFor == drawnRect(zoom) && mPeakingSource == source(zoom).cacheKey();
}

bool ComparePane::isAnalysing() const
{
    return mWholeWork.isActive() || mPartWork.isActive() || mPeakingWork.isActive();
}

void ComparePane::analyse(const SharedZoom &zoom, bool peaking, qreal devicePixelRatio)
{
    if (mFullSize.isEmpty())
        return;
    const QImage &image = source(zoom);
    if (!zoom.fitted) {
        const QRectF part = visiblePart(zoom);
        const bool fromFull = !mFull.isNull();
        if ((part != mPartAsked || fromFull != mPartFromFull) && !part.isEmpty()) {
            mPartAsked = part;
            mPartFromFull = fromFull;
            mPartWork = imaging::analysis::sharpness(image, part, this, [this](std::optional<imaging::Sharpness> s) {
                mPartWork.settle();
                mPart = s;
                Q_EMIT analysed();
            });
        }
    }
    if (!peaking)
        return;
    const QRectF drawn = drawnRect(zoom);
    if (drawn == mPeakingAsked && image.cacheKey() == mPeakingAskedSource)
        return;
    mPeakingAsked = drawn;
    mPeakingAskedSource = image.cacheKey();
    const QSize shown = (drawn.size() * devicePixelRatio).toSize();
    mPeakingWork = imaging::analysis::peaking(image, sourcePart(zoom).toAlignedRect(), shown, this,
        [this, drawn, key = image.cacheKey()](QImage marks) {
            mPeakingWork.settle();
            mPeaking = std::move(marks);
            mPeakingFor = drawn;
            mPeakingSource = key;
            Q_EMIT analysed();
        });
}

} // namespace vornet
