// SPDX-License-Identifier: MIT
#pragma once

#include "mainwindow/ComparePane.h"

#include <QPointF>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vornet::controls {
class FileListBox;
class ImageView;
} // namespace vornet::controls

namespace vornet::imaging {
class PreviewCache;
} // namespace vornet::imaging

namespace vornet {

class SeriesTracker;
class TMainForm;

// The full paths of the list's pictures, in its order.
QStringList listedPaths(const controls::FileListBox &list);

// The large view's compare: two to four pictures of the list side by side,
// one zoom for all of them, each pane with its bar (name, place, capture
// time, sharpness figure) and the sharpest marked. The focused pane's
// picture is the main window's selection, so that Del, 1 to 4 and Ctrl+Z go
// through the main window's own operations as in the single view; the pane a
// picture left is filled by the next one of the list not shown yet.
//
// Opened on a run of the list (C, +, −: the set walks the list), or on a
// series (B: the set pages through the series and stays inside it).
class CompareView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MostPanes = 4;

    CompareView(TMainForm &form, controls::FileListBox &list, controls::ImageView &preview,
        SeriesTracker &series, QWidget *parent);
    ~CompareView() override;

    // The picture at index of the list and the panes - 1 after it (before
    // it at the end of the list). False when the list has fewer than two.
    bool openRun(int index, int panes = 2);
    // The first frames (up to four) of the series that runs from first over
    // count pictures of the list, focus on the one at index.
    bool openSeries(int first, int count, int index);
    // B: the series of the picture at index, once its capture times are
    // read. False when it is in none.
    bool openSeriesOf(int index);
    void close();
    // Where the panes look first for a picture: those the single view holds
    // (its own and its read-ahead's), at least as large as a pane's.
    using Seed = std::function<std::optional<imaging::LoadResult>(const QString &path)>;
    void setSeed(Seed seed) { mSeed = std::move(seed); }
    bool isActive() const { return !mPanes.empty(); }
    bool inSeries() const { return mInSeries; }

    // The main window's selection changed to this file (TLargeView::showFile):
    // the pane that holds it gets the focus and shows it, another takes it
    // in the focused pane.
    void showSelected(const QString &path);
    // The picture of some pane is still being decoded.
    bool isDecoding() const;
    bool shownFromReadAhead() const;
    void setPeaking(bool on);
    // The view's figures and marks, and the capture times, are worked out.
    bool isAnalysing() const;

    int paneCount() const { return int(mPanes.size()); }
    int focusedPane() const { return mFocus; }
    QString paneFile(int pane) const;
    QRect paneRect(int pane) const;
    QString paneBarText(int pane) const;
    bool isSharpest(int pane) const;
    std::optional<double> paneFigure(int pane) const;
    bool panePeakingShown(int pane) const;
    bool paneHoldsFullResolution(int pane) const;
    // The layout: panes across and down.
    QSize grid() const { return mGrid; }
    const SharedZoom &zoom() const { return mZoom; }

Q_SIGNALS:
    // The picture showSelected() asked for shows now.
    void shown();
    // C, Enter or Escape: back to the single picture.
    void closeRequested();
    // The list ran out of pictures for any pane.
    void emptied();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // Tab and Shift+Tab move the focus between panes, not between widgets.
    bool focusNextPrevChild(bool next) override;

private:
    struct Acted
    {
        QString path;
        int pane = 0;
    };

    // The paths the set may draw from: the series' pictures still listed, or
    // the whole list.
    QStringList pool() const;
    void showSet(const QStringList &paths, int focus);
    void layoutPanes();
    QSize decodeBox() const;
    void paneReady(ComparePane *pane);
    void deliverSelected();
    void focusPane(int pane);
    void moveFocus(int by, bool walk);
    void walk(int by);
    void page(int by);
    void toFirstOrLast(bool last);
    void addPane();
    void removePane();
    void act(const std::function<void()> &action, bool undo);
    void refillAfterAction(const QString &acted, int pane);
    void putBack(const QString &path);
    void readAhead();
    void afterZoom();
    void analyse();
    int paneAt(QPointF at) const;
    void toggleZoom(QPointF at);
    void zoomBy(qreal factor, QPointF at);
    void pan(QPointF delta);
    void clampCentre();
    int sharpest() const;

    TMainForm &mForm;
    controls::FileListBox &mList;
    controls::ImageView &mPreview;
    SeriesTracker &mSeries;

    std::vector<std::unique_ptr<ComparePane>> mPanes;
    int mFocus = 0;
    QSize mGrid { 1, 1 };
    bool mInSeries = false;
    QStringList mMembers; // the series' pictures, in list order
    // The picture the main window asked to show, until its pane has it.
    QString mWanted;
    bool mActing = false;
    std::vector<Acted> mActed;

    SharedZoom mZoom;
    bool mPeaking = false;
    QPointF mMouse;
    QPointF mDragFrom;
    bool mDragging = false;
    QTimer mAnalyse;

    std::unique_ptr<imaging::PreviewCache> mAhead;
    Seed mSeed;
};

} // namespace vornet
