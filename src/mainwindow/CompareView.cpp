// SPDX-License-Identifier: MIT
#include "CompareView.h"

#include "actions/PathText.h"
#include "controls/FileListBox.h"
#include "controls/ImageView.h"
#include "files/FileNames.h"
#include "imaging/PreviewCache.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/SeriesTracker.h"
#include "mainwindow/TMainForm.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace vornet {

namespace {

constexpr int Gap = 6;
constexpr int FocusFrame = 4;
constexpr int BarPixels = 16;
constexpr qreal WheelStep = 1.25;
// Zoomed in as far as 8 device pixels an image pixel, as the single view.
constexpr qreal MostDevicePixelsPerImagePixel = 8.0;
// The panes' pictures and the next set's: at a pane's size each is small.
constexpr int KeptPictures = 8;
// The figures of the part in view and the marks wait until the zoom or the
// drag rests this long.
constexpr int AnalyseDelayMs = 60;
const QColor FocusColour(255, 196, 0);
const QColor SharpestColour(64, 220, 96);

// Panes across and down that give each picture of that aspect the most of
// the view; of two that give the same, the one with fewer empty cells.
QSize bestGrid(int panes, QSize view, int barHeight, qreal aspect)
{
    QSize best(panes, 1);
    qreal bestArea = -1;
    for (int rows = 1; rows <= panes; ++rows) {
        const int columns = (panes + rows - 1) / rows;
        const qreal width = (view.width() - Gap * (columns - 1)) / qreal(columns);
        const qreal height = (view.height() - Gap * (rows - 1)) / qreal(rows) - barHeight;
        if (width <= 0 || height <= 0)
            continue;
        const qreal pictureWidth = qMin(width, height * aspect);
        const qreal area = pictureWidth * (pictureWidth / aspect);
        if (area > bestArea * 1.001) {
            bestArea = area;
            best = QSize(columns, rows);
        }
    }
    return best;
}

} // namespace

CompareView::CompareView(TMainForm &form, controls::FileListBox &list, controls::ImageView &preview,
    SeriesTracker &series, QWidget *parent)
    : QWidget(parent)
    , mForm(form)
    , mList(list)
    , mPreview(preview)
    , mSeries(series)
{
    setObjectName(QStringLiteral("CompareView"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont bar = font();
    bar.setPixelSize(BarPixels);
    setFont(bar);
    hide();
    mAnalyse.setSingleShot(true);
    mAnalyse.setInterval(AnalyseDelayMs);
    connect(&mAnalyse, &QTimer::timeout, this, &CompareView::analyse);
    connect(&mSeries, &SeriesTracker::timesKnown, this, qOverload<>(&QWidget::update));
}

CompareView::~CompareView() = default;

QStringList listedPaths(const controls::FileListBox &list)
{
    QStringList paths;
    const QStringList names = list.names();
    paths.reserve(names.size());
    for (const QString &name : names)
        paths << actions::joinPath(list.directory(), name);
    return paths;
}

QStringList CompareView::pool() const
{
    const QStringList paths = listedPaths(mList);
    if (!mInSeries)
        return paths;
    QStringList listed;
    for (const QString &member : mMembers) {
        if (paths.contains(member))
            listed << member;
    }
    return listed;
}

QString CompareView::paneFile(int pane) const
{
    return pane >= 0 && pane < paneCount() ? mPanes[size_t(pane)]->path() : QString();
}

QRect CompareView::paneRect(int pane) const
{
    return pane >= 0 && pane < paneCount() ? mPanes[size_t(pane)]->rect() : QRect();
}

bool CompareView::openRun(int index, int panes)
{
    const QStringList paths = listedPaths(mList);
    if (paths.size() < 2 || index < 0 || index >= paths.size())
        return false;
    panes = qBound(2, panes, qMin(MostPanes, int(paths.size())));
    const int start = qMin(index, int(paths.size()) - panes);
    mInSeries = false;
    mMembers.clear();
    showSet(paths.mid(start, panes), index - start);
    return true;
}

bool CompareView::openSeries(int first, int count, int index)
{
    const QStringList paths = listedPaths(mList);
    if (count < 2 || first < 0 || first + count > paths.size())
        return false;
    mInSeries = true;
    mMembers = paths.mid(first, count);
    const int panes = qMin(MostPanes, count);
    showSet(mMembers.mid(0, panes), index - first < panes ? index - first : 0);
    return true;
}

bool CompareView::openSeriesOf(int index)
{
    // B waits for the times of its series; they are mostly read already.
    const QStringList paths = listedPaths(mList);
    mSeries.readAroundNow(paths, index);
    const imaging::SeriesPlace place = mSeries.seriesOf(paths, index);
    return place.isSeries() && openSeries(place.first, place.count, index);
}

void CompareView::close()
{
    mPanes.clear();
    mAhead.reset();
    mActed.clear();
    mWanted.clear();
    mMembers.clear();
    mInSeries = false;
    mZoom = SharedZoom();
    mDragging = false;
    mAnalyse.stop();
    hide();
}

void CompareView::showSet(const QStringList &paths, int focus)
{
    const bool opening = mPanes.empty();
    std::vector<std::unique_ptr<ComparePane>> panes;
    std::vector<ComparePane *> fresh;
    for (const QString &path : paths) {
        auto kept = std::find_if(mPanes.begin(), mPanes.end(),
            [&path](const std::unique_ptr<ComparePane> &pane) { return pane && pane->path() == path; });
        if (kept != mPanes.end()) {
            panes.push_back(std::move(*kept));
            continue;
        }
        auto pane = std::make_unique<ComparePane>(path);
        connect(pane.get(), &ComparePane::pictureReady, this, [this, raw = pane.get()] { paneReady(raw); });
        connect(pane.get(), &ComparePane::analysed, this, qOverload<>(&QWidget::update));
        fresh.push_back(pane.get());
        panes.push_back(std::move(pane));
    }
    const bool recount = panes.size() != mPanes.size();
    mPanes = std::move(panes);
    mFocus = qBound(0, focus, paneCount() - 1);
    if (opening) {
        if (QWidget *view = parentWidget())
            setGeometry(view->rect());
        mAhead = std::make_unique<imaging::PreviewCache>(KeptPictures, imaging::Fit::Inside);
        show();
        raise();
        setFocus();
    }
    if (opening || recount)
        layoutPanes();
    for (ComparePane *pane : fresh)
        pane->load(decodeBox(), devicePixelRatioF(), mAhead.get(), opening && mSeed ? mSeed(pane->path()) : std::nullopt);
    focusPane(mFocus);
    const QStringList list = listedPaths(mList);
    mSeries.readAround(list, int(list.indexOf(paneFile(0))));
    readAhead();
    update();
}

void CompareView::layoutPanes()
{
    const int count = paneCount();
    if (count == 0)
        return;
    qreal aspect = 1.5;
    const QImage shown = mPreview.picture();
    if (!shown.isNull() && shown.height() > 0)
        aspect = qreal(shown.width()) / shown.height();
    const int bar = QFontMetrics(font()).height() + 10;
    mGrid = bestGrid(count, size(), bar, aspect);
    const int columns = mGrid.width();
    const int rows = mGrid.height();
    const int width = (this->width() - Gap * (columns - 1)) / columns;
    const int height = (this->height() - Gap * (rows - 1)) / rows;
    for (int i = 0; i < count; ++i) {
        const QRect pane((i % columns) * (width + Gap), (i / columns) * (height + Gap), width, height);
        const QRect area = pane.adjusted(FocusFrame, FocusFrame, -FocusFrame, -bar);
        mPanes[size_t(i)]->setGeometry(pane, area);
    }
    clampCentre();
    afterZoom();
}

QSize CompareView::decodeBox() const
{
    // No smaller than the sharpness figure's fixed scale: the figure is then
    // measured on the pane's own picture, the same in every layout.
    const QSize area = mPanes.empty() ? size() : mPanes.front()->pictureArea().size();
    const int least = int(std::ceil(imaging::kSharpnessLongSide / devicePixelRatioF()));
    return QSize(qMax(area.width(), least), qMax(area.height(), least));
}

void CompareView::resizeEvent(QResizeEvent *)
{
    layoutPanes();
}

void CompareView::paneReady(ComparePane *pane)
{
    if (!mZoom.fitted)
        pane->loadFull();
    if (!mWanted.isEmpty() && pane->path() == mWanted)
        deliverSelected();
    mAnalyse.start();
    update();
}

bool CompareView::isDecoding() const
{
    return std::any_of(mPanes.cbegin(), mPanes.cend(), [](const auto &pane) { return pane->isDecoding(); });
}

bool CompareView::shownFromReadAhead() const
{
    // The focused pane's picture was on screen before it was selected: no
    // input was given in the dark.
    return false;
}

bool CompareView::isAnalysing() const
{
    return mAnalyse.isActive() || !mSeries.isIdle()
        || std::any_of(mPanes.cbegin(), mPanes.cend(), [](const auto &pane) { return pane->isAnalysing(); });
}

void CompareView::setPeaking(bool on)
{
    mPeaking = on;
    mAnalyse.start();
    update();
}

bool CompareView::panePeakingShown(int pane) const
{
    return mPeaking && pane >= 0 && pane < paneCount() && mPanes[size_t(pane)]->peakingShown(mZoom);
}

bool CompareView::paneHoldsFullResolution(int pane) const
{
    return pane >= 0 && pane < paneCount() && mPanes[size_t(pane)]->holdsFullResolution();
}

std::optional<double> CompareView::paneFigure(int pane) const
{
    if (pane < 0 || pane >= paneCount())
        return std::nullopt;
    return mPanes[size_t(pane)]->figure(mZoom);
}

int CompareView::sharpest() const
{
    // Only once every pane has its figure: a mark that moves as the figures
    // come would point at the wrong picture meanwhile.
    // A pane whose picture could not be read has no figure and is left out.
    int best = -1;
    int figures = 0;
    double highest = -1;
    for (int i = 0; i < paneCount(); ++i) {
        if (mPanes[size_t(i)]->fullSize().isEmpty() && !mPanes[size_t(i)]->isDecoding())
            continue;
        const std::optional<double> figure = paneFigure(i);
        if (!figure)
            return -1;
        ++figures;
        if (*figure > highest) {
            highest = *figure;
            best = i;
        }
    }
    return figures >= 2 ? best : -1;
}

bool CompareView::isSharpest(int pane) const
{
    return pane >= 0 && pane == sharpest();
}

QString CompareView::paneBarText(int pane) const
{
    if (pane < 0 || pane >= paneCount())
        return QString();
    const QString &path = mPanes[size_t(pane)]->path();
    const QString name = actions::fileNamePart(path);
    QString time;
    if (const std::optional<imaging::CaptureTime> taken = mSeries.timeOf(path))
        time = captureTimeText(taken->dateTime(), taken->subSeconds);
    return comparePaneBarText(files::displayName(name), int(mList.names().indexOf(name)) + 1, mList.count(), time,
        paneFigure(pane), isSharpest(pane));
}

// Selection ----------------------------------------------------------------

void CompareView::focusPane(int pane)
{
    if (pane < 0 || pane >= paneCount())
        return;
    mFocus = pane;
    update();
    const int index = int(mList.names().indexOf(actions::fileNamePart(paneFile(pane))));
    if (index < 0)
        return;
    // As a step in the single view: the main window selects the picture and
    // asks the large view to show it, which comes back to showSelected().
    mForm.setSelectedIndex(index);
    mForm.FileListBox1Change();
}

void CompareView::showSelected(const QString &path)
{
    // An action decides at its end what the panes show.
    if (mActing || mPanes.empty())
        return;
    mWanted = path;
    auto holder = std::find_if(
        mPanes.begin(), mPanes.end(), [&path](const auto &pane) { return pane->path() == path; });
    if (holder == mPanes.end()) {
        auto pane = std::make_unique<ComparePane>(path);
        connect(pane.get(), &ComparePane::pictureReady, this, [this, raw = pane.get()] { paneReady(raw); });
        connect(pane.get(), &ComparePane::analysed, this, qOverload<>(&QWidget::update));
        ComparePane *raw = pane.get();
        mPanes[size_t(mFocus)] = std::move(pane);
        layoutPanes();
        raw->load(decodeBox(), devicePixelRatioF(), mAhead.get());
        update();
        return;
    }
    mFocus = int(holder - mPanes.begin());
    if (!(*holder)->isDecoding())
        deliverSelected();
    update();
}

void CompareView::deliverSelected()
{
    auto holder = std::find_if(
        mPanes.begin(), mPanes.end(), [this](const auto &pane) { return pane->path() == mWanted; });
    if (holder == mPanes.end())
        return;
    const QString path = std::exchange(mWanted, QString());
    mPreview.showDecoded(path, (*holder)->result());
    Q_EMIT shown();
}

// Walking the set ----------------------------------------------------------

void CompareView::moveFocus(int by, bool walks)
{
    const int to = mFocus + by;
    if (to >= 0 && to < paneCount()) {
        focusPane(to);
        return;
    }
    if (walks)
        walk(by);
    else
        focusPane((to + paneCount()) % paneCount());
}

void CompareView::walk(int by)
{
    const QStringList from = pool();
    const int count = paneCount();
    const int at = int(from.indexOf(paneFile(0)));
    const int start = at + by;
    if (at < 0 || start < 0 || start + count > from.size())
        return;
    showSet(from.mid(start, count), mFocus);
}

void CompareView::page(int by)
{
    const QStringList from = pool();
    const int count = paneCount();
    const int at = int(from.indexOf(paneFile(0)));
    if (at < 0)
        return;
    const int start = by > 0 ? qMin(at + count, int(from.size()) - count) : qMax(at - count, 0);
    if (start == at || start < 0)
        return;
    showSet(from.mid(start, count), mFocus);
}

void CompareView::toFirstOrLast(bool last)
{
    const QStringList from = pool();
    const int count = paneCount();
    const int start = last ? int(from.size()) - count : 0;
    QStringList shown;
    for (const auto &pane : mPanes)
        shown << pane->path();
    if (start < 0 || from.mid(start, count) == shown)
        return;
    showSet(from.mid(start, count), mFocus);
}

void CompareView::addPane()
{
    const int count = paneCount();
    const QStringList from = pool();
    if (count >= MostPanes || count >= from.size())
        return;
    QStringList paths;
    for (const auto &pane : mPanes)
        paths << pane->path();
    // The next picture after the set, or at the end the one before it.
    const int last = int(from.indexOf(paths.last()));
    const int first = int(from.indexOf(paths.first()));
    for (int i = last + 1; i < from.size(); ++i) {
        if (!paths.contains(from.at(i))) {
            paths << from.at(i);
            showSet(paths, mFocus);
            return;
        }
    }
    for (int i = first - 1; i >= 0; --i) {
        if (!paths.contains(from.at(i))) {
            paths.prepend(from.at(i));
            showSet(paths, mFocus + 1);
            return;
        }
    }
}

void CompareView::removePane()
{
    if (paneCount() <= 2)
        return;
    QStringList paths;
    for (const auto &pane : mPanes)
        paths << pane->path();
    paths.removeLast();
    showSet(paths, qMin(mFocus, int(paths.size()) - 1));
}

// Actions ------------------------------------------------------------------

void CompareView::act(const std::function<void()> &action, bool undo)
{
    const QString acted = paneFile(mFocus);
    const int pane = mFocus;
    const QStringList before = pool();
    mActing = true;
    action();
    mActing = false;
    if (mPanes.empty())
        return;
    if (undo) {
        putBack(mForm.selectedFilePath());
        return;
    }
    if (listedPaths(mList).contains(acted)) {
        // Failed, refused or copied: the picture stays where it is.
        focusPane(mFocus);
        return;
    }
    mActed.push_back({ acted, pane });
    // The next picture not shown yet, after the one that went, else before it.
    QStringList shown;
    for (const auto &held : mPanes)
        shown << held->path();
    const QStringList listed = listedPaths(mList);
    const int at = int(before.indexOf(acted));
    QString next;
    for (int i = at + 1; i < before.size() && next.isEmpty(); ++i) {
        if (!shown.contains(before.at(i)) && listed.contains(before.at(i)))
            next = before.at(i);
    }
    for (int i = at - 1; i >= 0 && next.isEmpty(); --i) {
        if (!shown.contains(before.at(i)) && listed.contains(before.at(i)))
            next = before.at(i);
    }
    refillAfterAction(next, pane);
}

void CompareView::refillAfterAction(const QString &next, int pane)
{
    QStringList paths;
    for (const auto &held : mPanes)
        paths << held->path();
    if (next.isEmpty())
        paths.removeAt(pane);
    else
        paths[pane] = next;
    if (paths.isEmpty()) {
        close();
        Q_EMIT emptied();
        return;
    }
    showSet(paths, qMin(pane, int(paths.size()) - 1));
}

void CompareView::putBack(const QString &path)
{
    QStringList paths;
    for (const auto &held : mPanes)
        paths << held->path();
    if (path.isEmpty() || paths.contains(path)) {
        const int holder = int(paths.indexOf(path));
        focusPane(holder >= 0 ? holder : mFocus);
        return;
    }
    // Back into the pane it left; the picture that took that pane goes.
    int pane = mFocus;
    if (!mActed.empty() && mActed.back().path == path) {
        pane = mActed.back().pane;
        mActed.pop_back();
    }
    if (pane < paths.size())
        paths[pane] = path;
    else if (paths.size() < MostPanes)
        paths.insert(qMin(pane, int(paths.size())), path);
    else
        paths.last() = path;
    showSet(paths, qMin(pane, int(paths.size()) - 1));
}

void CompareView::readAhead()
{
    if (!mAhead || mPanes.empty())
        return;
    const QStringList from = pool();
    const int count = paneCount();
    const int at = int(from.indexOf(paneFile(0)));
    if (at < 0)
        return;
    QStringList shown;
    for (const auto &pane : mPanes)
        shown << pane->path();
    // What the next step shows first: the next page of a series, the next
    // picture of the list; then the one before.
    QStringList wanted;
    const int ahead = mInSeries ? count : 2;
    for (int i = at + count; i < from.size() && i < at + count + ahead; ++i)
        wanted << from.at(i);
    if (at > 0)
        wanted << from.at(at - 1);
    wanted.removeIf([&shown](const QString &path) { return shown.contains(path); });
    mAhead->prefetch(wanted, decodeBox(), devicePixelRatioF());
}

// Zoom ---------------------------------------------------------------------

int CompareView::paneAt(QPointF at) const
{
    for (int i = 0; i < paneCount(); ++i) {
        if (mPanes[size_t(i)]->rect().contains(at.toPoint()))
            return i;
    }
    return -1;
}

void CompareView::afterZoom()
{
    if (!mZoom.fitted) {
        for (const auto &pane : mPanes)
            pane->loadFull();
    }
    mAnalyse.start();
    update();
}

void CompareView::analyse()
{
    for (const auto &pane : mPanes)
        pane->analyse(mZoom, mPeaking, devicePixelRatioF());
}

void CompareView::clampCentre()
{
    if (mPanes.empty() || mZoom.fitted)
        return;
    const ComparePane &pane = *mPanes[size_t(mFocus)];
    if (pane.fullSize().isEmpty())
        return;
    // As in the single view: no black beyond the edges of a picture larger
    // than its pane.
    auto clamp = [](qreal centre, qreal extent, qreal view) {
        if (extent <= view)
            return 0.5;
        const qreal half = view / 2.0 / extent;
        return qBound(half, centre, 1.0 - half);
    };
    mZoom.centre = QPointF(clamp(mZoom.centre.x(), pane.fullSize().width() * mZoom.scale, pane.pictureArea().width()),
        clamp(mZoom.centre.y(), pane.fullSize().height() * mZoom.scale, pane.pictureArea().height()));
}

void CompareView::toggleZoom(QPointF at)
{
    if (!mZoom.fitted) {
        mZoom.fitted = true;
        afterZoom();
        return;
    }
    const int index = paneAt(at) >= 0 ? paneAt(at) : mFocus;
    const ComparePane &pane = *mPanes[size_t(index)];
    if (pane.fullSize().isEmpty())
        return;
    const QRectF fit = pane.fittedRect();
    if (!pane.rect().contains(at.toPoint()))
        at = fit.center();
    mZoom.centre = QPointF(qBound(0.0, (at.x() - fit.x()) / fit.width(), 1.0),
        qBound(0.0, (at.y() - fit.y()) / fit.height(), 1.0));
    mZoom.scale = 1.0 / devicePixelRatioF();
    mZoom.fitted = false;
    clampCentre();
    afterZoom();
}

void CompareView::zoomBy(qreal factor, QPointF at)
{
    const int index = paneAt(at) >= 0 ? paneAt(at) : mFocus;
    const ComparePane &pane = *mPanes[size_t(index)];
    const QSize full = pane.fullSize();
    if (full.isEmpty())
        return;
    const qreal fit = pane.fittedRect().width() / full.width();
    const qreal from = mZoom.fitted ? fit : mZoom.scale;
    const QPointF centre = mZoom.fitted ? QPointF(0.5, 0.5) : mZoom.centre;
    // The point of the picture under the mouse stays under it; the other
    // panes show the same point of theirs.
    const QPointF offset = at - QRectF(pane.pictureArea()).center();
    const QPointF imagePoint(
        centre.x() * full.width() + offset.x() / from, centre.y() * full.height() + offset.y() / from);
    const qreal to = qMin(from * factor, MostDevicePixelsPerImagePixel / devicePixelRatioF());
    if (to <= fit) {
        mZoom.fitted = true;
        afterZoom();
        return;
    }
    mZoom.scale = to;
    mZoom.centre = QPointF(
        (imagePoint.x() - offset.x() / to) / full.width(), (imagePoint.y() - offset.y() / to) / full.height());
    mZoom.fitted = false;
    clampCentre();
    afterZoom();
}

void CompareView::pan(QPointF delta)
{
    if (mZoom.fitted || mPanes.empty())
        return;
    const QSize full = mPanes[size_t(mFocus)]->fullSize();
    if (full.isEmpty())
        return;
    mZoom.centre -= QPointF(delta.x() / (full.width() * mZoom.scale), delta.y() / (full.height() * mZoom.scale));
    clampCentre();
    afterZoom();
}

// Events -------------------------------------------------------------------

void CompareView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QFontMetrics metrics(font(), this);
    const int best = sharpest();
    for (int i = 0; i < paneCount(); ++i) {
        const ComparePane &pane = *mPanes[size_t(i)];
        pane.paint(painter, mZoom, mPeaking);
        const imaging::LoadResult &result = pane.result();
        if (!pane.isDecoding() && result.status != imaging::LoadStatus::Loaded
            && result.status != imaging::LoadStatus::Stopped) {
            painter.setPen(Qt::white);
            painter.drawText(pane.pictureArea().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                result.status == imaging::LoadStatus::NoFile
                    ? QString()
                    : readFailedMessage(result.formatName, result.status, result.errorText));
        }
        const QRect bar(pane.rect().left(), pane.pictureArea().bottom() + 1, pane.rect().width(),
            pane.rect().bottom() - pane.pictureArea().bottom());
        painter.fillRect(bar, QColor(32, 32, 32));
        painter.setPen(i == best ? SharpestColour : QColor(Qt::white));
        painter.drawText(bar.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(paneBarText(i), Qt::ElideMiddle, bar.width() - 24));
        if (i == best) {
            const QString mark = QStringLiteral("sharpest");
            const QRect badge(pane.pictureArea().topLeft() + QPoint(8, 8),
                QSize(metrics.horizontalAdvance(mark) + 16, metrics.height() + 8));
            painter.fillRect(badge, SharpestColour);
            painter.setPen(Qt::black);
            painter.drawText(badge, Qt::AlignCenter, mark);
        }
        // The focused pane in a thick bright frame, the others in a thin dim one.
        const bool focused = i == mFocus;
        const int frame = focused ? FocusFrame : 1;
        QPen pen(focused ? FocusColour : QColor(80, 80, 80), frame);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(pane.rect()).adjusted(frame / 2.0, frame / 2.0, -frame / 2.0, -frame / 2.0));
    }
}

bool CompareView::focusNextPrevChild(bool)
{
    return false;
}

void CompareView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // Given before the pictures could be seen: refused, as in the single view.
    if (isDecoding())
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::ControlModifier && key == Qt::Key_Z) {
        if (!TMainForm::keyMayAct(this))
            return;
        act(
            [this] {
                if (QAction *undo = mForm.findChild<QAction *>(QStringLiteral("Undo1")); undo && undo->isEnabled())
                    undo->trigger();
            },
            true);
        return;
    }
    if (key == Qt::Key_Backtab) {
        moveFocus(-1, false);
        return;
    }
    // + is shifted on many keyboards.
    if (key == Qt::Key_Plus && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        addPane();
        return;
    }
    if (modifiers != Qt::NoModifier) {
        event->ignore();
        return;
    }
    const int panStep = qMax(1, qMin(width(), height()) / 8);
    switch (key) {
    case Qt::Key_C:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT closeRequested();
        return;
    case Qt::Key_Equal:
        addPane();
        return;
    case Qt::Key_Minus:
        removePane();
        return;
    case Qt::Key_Tab:
        moveFocus(1, false);
        return;
    case Qt::Key_Right:
        moveFocus(1, true);
        return;
    case Qt::Key_Left:
        moveFocus(-1, true);
        return;
    case Qt::Key_Up:
        pan(QPointF(0, panStep));
        return;
    case Qt::Key_Down:
        pan(QPointF(0, -panStep));
        return;
    case Qt::Key_Space:
    case Qt::Key_PageDown:
        if (mInSeries)
            page(1);
        else
            walk(1);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
        if (mInSeries)
            page(-1);
        else
            walk(-1);
        return;
    case Qt::Key_Home:
        toFirstOrLast(false);
        return;
    case Qt::Key_End:
        toFirstOrLast(true);
        return;
    case Qt::Key_Z:
        toggleZoom(paneAt(mMouse) >= 0 ? mMouse : QRectF(paneRect(mFocus)).center());
        return;
    case Qt::Key_Delete:
        if (TMainForm::keyMayAct(this))
            act([this] { mForm.DeleteClick(); }, false);
        return;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        if (TMainForm::keyMayAct(this))
            act([this, key] { mForm.fileByKey(key - Qt::Key_0); }, false);
        return;
    default:
        // P, F11 and the rest are the large view's.
        event->ignore();
    }
}

void CompareView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (isDecoding())
        return;
    if (event->button() == Qt::MiddleButton) {
        toggleZoom(event->position());
    } else if (event->button() == Qt::LeftButton) {
        const int pane = paneAt(event->position());
        if (pane >= 0 && pane != mFocus)
            focusPane(pane);
        mDragging = true;
        mDragFrom = event->position();
    }
}

void CompareView::mouseMoveEvent(QMouseEvent *event)
{
    mMouse = event->position();
    if (mDragging && !isDecoding()) {
        pan(event->position() - mDragFrom);
        mDragFrom = event->position();
    }
}

void CompareView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mDragging = false;
}

void CompareView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (!isDecoding() && event->button() == Qt::LeftButton)
        toggleZoom(event->position());
}

void CompareView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const int steps = event->angleDelta().y() / 120;
    if (isDecoding() || steps == 0)
        return;
    zoomBy(std::pow(WheelStep, steps), event->position());
}

} // namespace vornet
