// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageInfo.h"
#include "imaging/ImageLoader.h"
#include "mainwindow/PeakingOverlay.h"

#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace vornet::controls {
class FileListBox;
class ImageView;
} // namespace vornet::controls

namespace vornet::imaging {
class LoadJob;
class PreviewCache;
} // namespace vornet::imaging

namespace vornet {

class CompareView;
class SeriesTracker;
class TMainForm;

// The selected picture full screen, where the weeding goes on: stepping,
// deleting, filing and undoing act through the main window, whose file list
// selection is always the picture shown here. Zoom toggles between fit and
// 100% (one image pixel per device pixel), and the zoom level and the spot
// looked at are kept from one picture to the next.
//
// While the view is open, the pictures around the shown one (the next two,
// three while the steps come quickly, and the previous one) are read ahead at
// the screen's size on worker threads, and the shown picture is decoded at
// full resolution on another, so that steps and 100% need no waiting. The
// next six are read ahead at a small size too, after those: it decodes in a
// fraction of the time.
//
// A picture not read ahead is decoded by the LoaderService as the main
// window's preview is, with its busy state. Meanwhile the view shows at once
// what is at hand of that file (a small picture read ahead by this view or
// by the main window's preview), enlarged to the screen, and the bar says it
// is not yet sharp; it is replaced by the sharp picture when that is
// decoded. With such a stand-in on screen the keys that step go on stepping
// and Z waits for the sharp picture; every other key and click given until
// the sharp picture shows is refused, as the busy main window refuses them.
// Without one the screen stays black: never another file's picture.
//
// C compares the picture with the next ones side by side, B the pictures of
// its series (CompareView); P draws focus peaking over the picture. The bar
// tells the picture's place in its series, from the capture times read on a
// worker (SeriesTracker).
class TLargeView : public QWidget
{
    Q_OBJECT

public:
    TLargeView(TMainForm &form, controls::FileListBox &list, controls::ImageView &preview);
    ~TLargeView() override;

    // Full screen on the screen that holds the main window, showing the
    // selected picture. Does nothing when nothing is selected.
    void open();
    // Back to the main window, whose file list gets the focus.
    void leave();
    bool isOpen() const { return isVisible(); }

    // The main window's selection changed to this file while the view is
    // open: decodes it here and hands the preview a scaled copy, then
    // says shown(). At once when it was read ahead (or the name is empty).
    void showFile(const QString &path);
    // Drops the decodings under way (the program ends).
    void stopDecoding();

    bool isDecoding() const;
    QString fileName() const { return mPath; }
    imaging::LoadStatus loadStatus() const { return mStatus; }
    // The damaged file's message shown over the picture; empty otherwise.
    QString message() const { return mMessage; }
    // What the bar along the bottom says, and whether it is still drawn.
    QString barText() const;
    bool barVisible() const { return mBarOpacity > 0.0; }

    bool isFitted() const { return mFitted; }
    // Logical pixels per image pixel while zoomed.
    qreal zoomScale() const { return mScale; }
    // The point of the picture shown at the centre of the screen while
    // zoomed, as a fraction of the picture's width and height.
    QPointF centre() const { return mCentre; }
    // The full-resolution picture is shown, not the fitted one enlarged.
    bool showsFullResolution() const { return !mFitted && !mFull.isNull(); }

    // On by default; off for measuring. Takes effect when the view opens.
    void setReadAheadEnabled(bool enabled) { mReadAheadEnabled = enabled; }
    bool readAheadEnabled() const { return mReadAheadEnabled; }
    // Null while the view is closed or read-ahead is off.
    imaging::PreviewCache *readAheadCache() const { return mAhead.get(); }
    // The last picture shown came from the read-ahead: nothing was decoded
    // for it when it was asked for and no progress was reported.
    bool shownFromReadAhead() const;

    // The compare, open or not (C, B).
    CompareView *compare() const { return mCompare; }
    bool isComparing() const;
    SeriesTracker &series() const { return *mSeries; }
    bool isPeaking() const { return mPeaking; }
    // The peaking marks fit the picture as it is drawn now.
    bool peakingShown() const { return mPeaking && mPeakingOverlay.shown(); }
    // On by default; off for measuring (no stand-ins, no small read-ahead).
    // Takes effect when the view opens.
    void setStandInsEnabled(bool enabled) { mStandInsEnabled = enabled; }
    // A stand-in of the file's is shown until its sharp picture is decoded.
    bool showsStandIn() const { return mStandIn; }
    // Null while the view is closed or read-ahead is off.
    imaging::PreviewCache *smallReadAheadCache() const { return mSmallAhead.get(); }

Q_SIGNALS:
    // The picture showFile() asked for shows now.
    void shown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The decodings of this view: the shown picture at the screen's size,
    // and the same file at full resolution for 100%.
    void takeShown(imaging::LoadResult result);
    bool showStandIn(const QString &path);
    void takePicture(const imaging::LoadResult &result);
    QSize smallSize() const;
    void readAheadAround(int index, bool sharpShown = true);
    void readAheadSmall(int index);
    void startFullDecode();
    void cancelFullDecode();
    void dropFull();
    void takeFull(const QImage &picture);

    void step(int index);
    void afterAction();
    void undo();
    void toggleZoom(QPointF at);
    void zoomBy(qreal factor, QPointF at);
    void pan(QPointF logicalDelta);
    void clampCentre();
    qreal fitScale() const;
    QRectF zoomedRect() const;
    void showBar();
    void startCompare(bool series);
    void endCompare();
    void togglePeaking();

    TMainForm &mForm;
    controls::FileListBox &mList;
    controls::ImageView &mPreview;

    QString mPath;
    QImage mPicture; // at the screen's size, upright
    QImage mFull; // at full resolution, upright; null until decoded
    QSize mFullSize; // of the upright picture, in image pixels
    imaging::ImageInfo mInfo;
    imaging::LoadStatus mStatus = imaging::LoadStatus::NoFile;
    QString mMessage;
    // The shown picture is still being decoded.
    bool mDecoding = false;
    // Its decoding, and the full-resolution one; each dropped (and its
    // result with it) when the view moves on.
    std::unique_ptr<imaging::LoadJob> mShownJob;
    std::unique_ptr<imaging::LoadJob> mFullJob;
    // The full-resolution picture was asked for this picture; it is not
    // asked again when it failed.
    bool mFullAsked = false;

    bool mFitted = true;
    qreal mScale = 1.0;
    QPointF mCentre { 0.5, 0.5 };
    QPointF mMouse; // where the mouse was last seen over the view
    QPointF mDragFrom;
    bool mDragging = false;

    QTimer mBarTimer;
    QVariantAnimation mBarFade;
    qreal mBarOpacity = 0.0;

    bool mReadAheadEnabled = true;
    bool mShownFromReadAhead = false;
    std::unique_ptr<imaging::PreviewCache> mAhead;
    std::unique_ptr<imaging::PreviewCache> mSmallAhead;
    bool mStandInsEnabled = true;
    bool mStandIn = false;
    // Z was pressed while the stand-in showed.
    bool mZoomWhenSharp = false;

    std::unique_ptr<SeriesTracker> mSeries;
    CompareView *mCompare = nullptr;
    bool mPeaking = false;
    PeakingOverlay mPeakingOverlay;
};

} // namespace vornet
