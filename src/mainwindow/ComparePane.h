// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageLoader.h"
#include "imaging/PictureAnalysis.h"
#include "imaging/Sharpness.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace vornet::imaging {
class LoadJob;
class PreviewCache;
} // namespace vornet::imaging

namespace vornet {

// The zoom all panes of a compare share: fitted, or a scale in logical
// pixels per image pixel about a point given as a fraction of each
// picture's width and height, so that every pane shows the same relative
// spot (for pictures of one size, the same pixels).
struct SharedZoom
{
    bool fitted = true;
    qreal scale = 1.0;
    QPointF centre { 0.5, 0.5 };
};

// One pane of the compare: its picture, decoded at the pane's size (but no
// smaller than the sharpness figure's fixed scale, so that the figure is
// measured on the picture the pane already has), the same file at full
// resolution once the panes are zoomed, and the figure and the peaking
// marks worked out on a worker after the picture shows.
class ComparePane : public QObject
{
    Q_OBJECT

public:
    explicit ComparePane(const QString &path);
    ~ComparePane() override;

    const QString &path() const { return mPath; }
    // Decodes the picture for a pane of that size (logical pixels), taking
    // it from the read-ahead where it is kept or a worker is at it; a picture
    // the view already holds (seed) needs neither.
    void load(QSize decodeBox, qreal devicePixelRatio, imaging::PreviewCache *ahead,
        std::optional<imaging::LoadResult> seed = std::nullopt);
    bool isDecoding() const { return mDecoding; }
    bool shownFromReadAhead() const { return mFromAhead; }
    const imaging::LoadResult &result() const { return mResult; }
    const QImage &picture() const { return mResult.picture; }
    // Of the upright picture, in image pixels; empty when it did not load.
    QSize fullSize() const { return mFullSize; }
    bool holdsFullResolution() const { return !mFull.isNull(); }
    // Asks for the full-resolution picture, once.
    void loadFull();

    // Where the pane is drawn: the whole pane, and its picture's part of it
    // (above the bar).
    void setGeometry(const QRect &pane, const QRect &pictureArea);
    QRect rect() const { return mRect; }
    QRect pictureArea() const { return mArea; }
    // Where the fitted picture lies in the pane, and, zoomed, the whole
    // enlarged picture (mostly beyond the pane).
    QRectF fittedRect() const;
    QRectF zoomedRect(const SharedZoom &zoom) const;
    // The part of the picture in view, as fractions of it; the whole when
    // fitted.
    QRectF visiblePart(const SharedZoom &zoom) const;

    void paint(QPainter &painter, const SharedZoom &zoom, bool peaking) const;

    // The figure shown: of the part in view when zoomed (once worked out),
    // else of the whole picture.
    std::optional<double> figure(const SharedZoom &zoom) const;
    // Works out what is missing for this zoom: the figure of the part in
    // view, and the peaking marks when peaking is on.
    void analyse(const SharedZoom &zoom, bool peaking, qreal devicePixelRatio);
    bool peakingShown(const SharedZoom &zoom) const;
    bool isAnalysing() const;

Q_SIGNALS:
    // The picture (or its full resolution) came; decoding is over.
    void pictureReady();
    // A figure or the marks came.
    void analysed();

private:
    void take(imaging::LoadResult result);
    // The image drawn for this zoom and the part of it in view, in its pixels.
    const QImage &source(const SharedZoom &zoom) const;
    QRectF sourcePart(const SharedZoom &zoom) const;
    QRectF drawnRect(const SharedZoom &zoom) const;

    const QString mPath;
    imaging::LoadResult mResult;
    QSize mFullSize;
    QImage mFull;
    bool mDecoding = false;
    bool mFromAhead = false;
    bool mFullAsked = false;
    std::unique_ptr<imaging::LoadJob> mJob;
    std::unique_ptr<imaging::LoadJob> mFullJob;
    QRect mRect;
    QRect mArea;

    // The figures: of the whole picture, and of the part in view for the
    // zoom it was worked out for.
    std::optional<imaging::Sharpness> mWhole;
    std::optional<imaging::Sharpness> mPart;
    QRectF mPartFor;
    bool mPartFromFull = false;
    imaging::AnalysisHandle mWholeWork;
    imaging::AnalysisHandle mPartWork;
    QRectF mPartAsked;
    // The marks, and the drawn rectangle and source they were made for.
    QImage mPeaking;
    QRectF mPeakingFor;
    qint64 mPeakingSource = 0;
    imaging::AnalysisHandle mPeakingWork;
    QRectF mPeakingAsked;
    qint64 mPeakingAskedSource = 0;
};

} // namespace vornet
