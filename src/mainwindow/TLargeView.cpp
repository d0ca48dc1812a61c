// SPDX-License-Identifier: MIT
#include "TLargeView.h"

#include "actions/PathText.h"
#include "controls/FileListBox.h"
#include "controls/ImageView.h"
#include "files/FileNames.h"
#include "imaging/LoaderService.h"
#include "imaging/PreviewCache.h"
#include "mainwindow/CompareView.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/SeriesTracker.h"
#include "mainwindow/TMainForm.h"
#include "state/Counters.h"
#include "state/TargetTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>

namespace vornet {

namespace {

constexpr int BarShownMs = 2000;
constexpr int BarFadeMs = 400;
constexpr qreal WheelStep = 1.25;
// Zoomed in as far as 8 device pixels an image pixel.
constexpr qreal MostDevicePixelsPerImagePixel = 8.0;
// The shown picture and the three around it: at the screen's size each
// weighs as much as a dozen previews of the main window.
constexpr int KeptPictures = 4;
// Pictures read ahead past the shown one: two, and one more while the steps
// come faster than the pictures decode.
constexpr int LeastAhead = 2;
constexpr int MostAhead = 3;
// The pictures this far on are also read ahead SmallDivisor times smaller
// than the screen, after the screen-size ones: stand-ins for steps quicker
// than the decodings. JPEG decodes at 1/8 scale in a fraction of the time, and
// eight of them at 480 x 270 weigh 4 MB.
constexpr int SmallAhead = 6;
constexpr int KeptSmall = 8;
constexpr int SmallDivisor = 4;

QPointF middleOf(const QWidget &widget)
{
    return QPointF(widget.width() / 2.0, widget.height() / 2.0);
}

// The keys that act while a stand-in shows: the steps, and Z, which waits.
bool actsOverStandIn(int key)
{
    switch (key) {
    case Qt::Key_Z:
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

TLargeView::TLargeView(TMainForm &form, controls::FileListBox &list, controls::ImageView &preview)
    : QWidget(&form, Qt::Window)
    , mForm(form)
    , mList(list)
    , mPreview(preview)
{
    setObjectName(QStringLiteral("LargeView"));
    setWindowTitle(applicationTitle());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);

    mBarTimer.setSingleShot(true);
    mBarTimer.setInterval(BarShownMs);
    connect(&mBarTimer, &QTimer::timeout, &mBarFade, [this] { mBarFade.start(); });
    mBarFade.setStartValue(1.0);
    mBarFade.setEndValue(0.0);
    mBarFade.setDuration(BarFadeMs);
    connect(&mBarFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        mBarOpacity = value.toReal();
        update();
    });

    mSeries = std::make_unique<SeriesTracker>();
    connect(mSeries.get(), &SeriesTracker::timesKnown, this, qOverload<>(&QWidget::update));
    mCompare = new CompareView(form, list, preview, *mSeries, this);
    connect(mCompare, &CompareView::shown, this, &TLargeView::shown);
    connect(mCompare, &CompareView::closeRequested, this, &TLargeView::endCompare);
    // The picture shown and those read ahead are larger than a pane's.
    mCompare->setSeed([this](const QString &path) -> std::optional<imaging::LoadResult> {
        if (path == mPath && mStatus == imaging::LoadStatus::Loaded && !mPicture.isNull())
            return imaging::LoadResult { mStatus, mPicture, mInfo, {}, {} };
        return mAhead ? mAhead->lookup(path, size(), devicePixelRatioF()) : std::nullopt;
    });
    // The panes emptied, the single view shows what is left, or it closes.
    connect(mCompare, &CompareView::emptied, this, [this] { mList.count() == 0 ? leave() : endCompare(); });
}

TLargeView::~TLargeView() = default;

void TLargeView::open()
{
    const QString path = mList.fullPathOfSelected();
    if (isOpen() || path.isEmpty())
        return;
    mFitted = true;
    mCentre = QPointF(0.5, 0.5);
    // Without a window manager the full-screen state alone leaves the window
    // at its default size.
    if (QScreen *screen = mForm.screen())
        setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    setFocus();
    mMouse = mapFromGlobal(QCursor::pos()).toPointF();
    showBar();
    if (mReadAheadEnabled) {
        mAhead = std::make_unique<imaging::PreviewCache>(KeptPictures, imaging::Fit::Inside);
        if (mStandInsEnabled)
            mSmallAhead = std::make_unique<imaging::PreviewCache>(KeptSmall, imaging::Fit::Inside);
    }
    showFile(path);
}

void TLargeView::leave()
{
    if (!isOpen())
        return;
    mCompare->close();
    cancelFullDecode();
    dropFull();
    // Its pictures are of the screen's size, of no use to the main window;
    // the workers stop at their next read.
    mAhead.reset();
    mSmallAhead.reset();
    mShownFromReadAhead = false;
    hide();
    mForm.raise();
    mForm.activateWindow();
    mList.setFocus();
}

QSize TLargeView::smallSize() const
{
    return QSize(qMax(1, width() / SmallDivisor), qMax(1, height() / SmallDivisor));
}

void TLargeView::readAheadSmall(int index)
{
    if (!mSmallAhead || index < 0)
        return;
    // Asked after the screen-size ones, so that their room in the decode
    // budget comes after those: at an even pace the sharp pictures come as
    // quickly as without them.
    QStringList small;
    const QStringList names = mList.names();
    for (int at = index + 1; at <= index + SmallAhead && at < names.size(); ++at)
        small << actions::joinPath(mList.directory(), names.at(at));
    mSmallAhead->prefetch(small, smallSize(), devicePixelRatioF());
}

void TLargeView::readAheadAround(int index, bool sharpShown)
{
    if (!mAhead || index < 0)
        return;
    const QStringList names = mList.names();
    QStringList wanted;
    // Over a stand-in the read-ahead moves on with the user, and leaves the
    // decoding of the shown picture under way, for the view to follow.
    if (!sharpShown && index < names.size())
        wanted << actions::joinPath(mList.directory(), names.at(index));
    const int ahead = qBound(LeastAhead, mAhead->depth(), MostAhead);
    for (int at = index + 1; at <= index + ahead && at < names.size(); ++at)
        wanted << actions::joinPath(mList.directory(), names.at(at));
    if (index > 0)
        wanted << actions::joinPath(mList.directory(), names.at(index - 1));
    mAhead->prefetch(wanted, size(), devicePixelRatioF());
    readAheadSmall(index);
    // The room in the decode budget goes by when work was asked for: the
    // pictures a step shows come before the sharp one of this picture, which
    // a quick step throws away.
    if (sharpShown && mStatus == imaging::LoadStatus::Loaded)
        startFullDecode();
}

bool TLargeView::isDecoding() const
{
    return isComparing() ? mCompare->isDecoding() : mDecoding;
}

bool TLargeView::shownFromReadAhead() const
{
    return isComparing() ? mCompare->shownFromReadAhead() : mShownFromReadAhead;
}

bool TLargeView::isComparing() const
{
    return mCompare->isActive();
}

void TLargeView::showFile(const QString &path)
{
    mSeries->readAround(listedPaths(mList), mList.selectedIndex());
    if (isComparing()) {
        mCompare->showSelected(path);
        return;
    }
    cancelFullDecode();
    dropFull();
    mPath = path;
    mDecoding = true;
    mShownFromReadAhead = false;
    mStandIn = false;
    mZoomWhenSharp = false;
    update();
    const QSize screen = size();
    const qreal ratio = devicePixelRatioF();
    std::unique_ptr<imaging::LoadJob> job;
    if (mAhead) {
        if (std::optional<imaging::LoadResult> kept = mAhead->lookup(path, screen, ratio)) {
            mShownJob.reset();
            mShownFromReadAhead = true;
            takeShown(std::move(*kept));
            return;
        }
    }
    // A name that leads to no regular file is settled without a decoding.
    if (std::optional<imaging::LoadResult> settled = imaging::settledWithoutReading(path)) {
        mShownJob.reset();
        takeShown(std::move(*settled));
        return;
    }
    // Until the sharp picture is there: what is at hand of this file, or
    // nothing, never the picture before.
    if (showStandIn(path))
        readAheadAround(mList.selectedIndex(), false);
    // A worker at this picture finishes it with progress reports instead of
    // a second decoding that competes with it.
    if (mAhead)
        job = mAhead->takeOver(path, screen, ratio);
    if (!job)
        job = imaging::LoaderService::shared().load({ path, screen, ratio, imaging::Fit::Inside });
    // The new one first, so that the busy state holds from one to the other.
    mShownJob = std::move(job);
    connect(mShownJob.get(), &imaging::LoadJob::finished, this, [this] {
        // Not deleted inside its own signal.
        imaging::LoadJob *done = mShownJob.release();
        done->deleteLater();
        takeShown(done->takeResult());
    });
}

void TLargeView::stopDecoding()
{
    mCompare->close();
    mShownJob.reset();
    cancelFullDecode();
}

bool TLargeView::showStandIn(const QString &path)
{
    std::optional<imaging::LoadResult> found;
    for (const imaging::PreviewCache *cache : { mSmallAhead.get(), mAhead.get(), mPreview.previewCache() }) {
        if (cache && !found && mStandInsEnabled)
            found = cache->keptAtAnySize(path);
    }
    if (!found) {
        mPicture = QImage();
        mMessage.clear();
        return false;
    }
    mStandIn = true;
    takePicture(*found);
    update();
    return true;
}

void TLargeView::takePicture(const imaging::LoadResult &result)
{
    mStatus = result.status;
    mInfo = result.status == imaging::LoadStatus::Unreadable
        ? imaging::ImageInfo { 0, 0, result.info.fileSize }
        : result.info;
    QImage picture = result.picture;
    picture.setDevicePixelRatio(devicePixelRatioF());
    mPicture = result.status == imaging::LoadStatus::NoFile ? QImage() : picture;
    const bool failed = result.status != imaging::LoadStatus::Loaded
        && result.status != imaging::LoadStatus::Stopped && result.status != imaging::LoadStatus::NoFile;
    mMessage = failed ? readFailedMessage(result.formatName, result.status, result.errorText) : QString();

    // The header's size is as stored; the decoded picture is upright.
    mFullSize = QSize(mInfo.width, mInfo.height);
    if (!mPicture.isNull() && mFullSize.width() != mFullSize.height()
        && (mFullSize.width() > mFullSize.height()) != (mPicture.width() > mPicture.height()))
        mFullSize.transpose();
    if (result.status != imaging::LoadStatus::Loaded)
        mFullSize = QSize();
    clampCentre();
}

void TLargeView::takeShown(imaging::LoadResult result)
{
    mDecoding = false;
    mStandIn = false;
    takePicture(result);
    mPreview.showDecoded(mPath, result);
    update();
    // Also at fit: Z then finds the sharp picture decoded, in most cases.
    if (mAhead)
        readAheadAround(mList.selectedIndex());
    else
        startFullDecode();
    if (std::exchange(mZoomWhenSharp, false) && mFitted)
        toggleZoom(rect().contains(mMouse.toPoint()) ? mMouse : middleOf(*this));
    Q_EMIT shown();
}

void TLargeView::startFullDecode()
{
    if (!mFull.isNull() || mFullAsked || mStatus != imaging::LoadStatus::Loaded)
        return;
    mFullAsked = true;
    // Not on the window's thread: it waits for room in the decode budget as
    // read-ahead does, and gives up at its next read once the view moves on.
    mFullJob = imaging::LoaderService::shared().loadSoon({ mPath, QSize(), 1.0, imaging::Fit::Stretch });
    connect(mFullJob.get(), &imaging::LoadJob::finished, this, [this] {
        imaging::LoadJob *done = mFullJob.release();
        done->deleteLater();
        imaging::LoadResult full = done->takeResult();
        if (full.status == imaging::LoadStatus::Loaded)
            takeFull(full.picture);
    });
}

void TLargeView::cancelFullDecode()
{
    // Not begun yet, a decoding is simply dropped.
    mFullJob.reset();
    mFullAsked = false;
}

void TLargeView::dropFull()
{
    if (mFull.isNull())
        return;
    // Giving back a hundred megabytes takes the kernel longer than a frame;
    // the last reference goes on another thread.
    imaging::LoaderService::shared().giveBack(std::exchange(mFull, QImage()));
}

void TLargeView::takeFull(const QImage &picture)
{
    mFull = picture;
    mFullSize = mFull.size();
    clampCentre();
    update();
}

QString TLargeView::barText() const
{
    QStringList targets;
    if (mForm.usesTargets()) {
        for (int slot = 1; slot <= state::TargetTable::SlotCount; ++slot)
            targets << mForm.targets().name(slot);
    }
    QString name = files::displayName(actions::fileNamePart(mPath));
    qint64 size = mInfo.fileSize;
    // An entry that stands for a RAW+JPEG pair: both names, both sizes.
    const QString partner = mList.fullPathOfSelectedPartner();
    if (!partner.isEmpty() && mList.fullPathOfSelected() == mPath) {
        name += QStringLiteral(" + ") + files::displayName(actions::fileNamePart(partner));
        if (const std::optional<files::FileStamp> stamp = mForm.fileServices().stampOf(partner))
            size += stamp->size;
    }
    QString text = largeViewBarText(name, mList.selectedIndex() + 1, mList.count(),
        state::Counters::kilobytes(size), mInfo.width, mInfo.height, targets, !mStandIn);
    const imaging::SeriesPlace series = mSeries->seriesOf(listedPaths(mList), mList.selectedIndex());
    if (series.isSeries())
        text += QStringLiteral("    ") + seriesText(series.place, series.count);
    return text;
}

void TLargeView::showBar()
{
    mBarFade.stop();
    mBarOpacity = 1.0;
    mBarTimer.start();
    update();
}

// Compare and peaking ------------------------------------------------------

void TLargeView::startCompare(bool series)
{
    const int index = mList.selectedIndex();
    if (!(series ? mCompare->openSeriesOf(index) : mCompare->openRun(index)))
        return;
    // The sharp picture of the single view is of no use to the panes.
    cancelFullDecode();
    dropFull();
    mCompare->setPeaking(mPeaking);
}

void TLargeView::endCompare()
{
    mCompare->close();
    setFocus();
    // The focused pane's picture, the main window's selection, shows alone.
    if (mList.selectedIndex() < 0)
        mForm.setSelectedIndex(mList.count() - 1);
    mForm.FileListBox1Change();
}

void TLargeView::togglePeaking()
{
    mPeaking = !mPeaking;
    mPeakingOverlay.clear();
    mCompare->setPeaking(mPeaking);
    update();
}

// Stepping ---------------------------------------------------------------

void TLargeView::step(int index)
{
    if (index < 0 || index >= mList.count() || index == mList.selectedIndex())
        return;
    mForm.setSelectedIndex(index);
    mForm.FileListBox1Change();
}

void TLargeView::afterAction()
{
    if (mList.selectedIndex() < 0)
        leave();
}

void TLargeView::undo()
{
    if (QAction *undo = mForm.findChild<QAction *>(QStringLiteral("Undo1"))) {
        if (undo->isEnabled())
            undo->trigger();
    }
}

// Zoom -------------------------------------------------------------------

qreal TLargeView::fitScale() const
{
    if (mFullSize.isEmpty())
        return 1.0;
    return qreal(imaging::fitRect(mFullSize, size(), imaging::Fit::Inside).width()) / mFullSize.width();
}

QRectF TLargeView::zoomedRect() const
{
    const QSizeF extent = QSizeF(mFullSize) * mScale;
    const QPointF topLeft
        = middleOf(*this) - QPointF(mCentre.x() * extent.width(), mCentre.y() * extent.height());
    return QRectF(topLeft, extent);
}

void TLargeView::clampCentre()
{
    if (mFullSize.isEmpty())
        return;
    // A picture wider (taller) than the screen shows no black beyond its
    // edges; a narrower one stays centred.
    auto clamp = [](qreal centre, qreal extent, qreal view) {
        if (extent <= view)
            return 0.5;
        const qreal half = view / 2.0 / extent;
        return qBound(half, centre, 1.0 - half);
    };
    mCentre = QPointF(clamp(mCentre.x(), mFullSize.width() * mScale, width()),
        clamp(mCentre.y(), mFullSize.height() * mScale, height()));
}

void TLargeView::toggleZoom(QPointF at)
{
    if (!mFitted) {
        mFitted = true;
        update();
        return;
    }
    if (mFullSize.isEmpty())
        return;
    const QRect fit = imaging::fitRect(mFullSize, size(), imaging::Fit::Inside);
    mCentre = QPointF(qBound(0.0, (at.x() - fit.x()) / fit.width(), 1.0),
        qBound(0.0, (at.y() - fit.y()) / fit.height(), 1.0));
    mScale = 1.0 / devicePixelRatioF();
    mFitted = false;
    clampCentre();
    startFullDecode();
    update();
}

void TLargeView::zoomBy(qreal factor, QPointF at)
{
    if (mFullSize.isEmpty())
        return;
    const qreal fit = fitScale();
    const qreal from = mFitted ? fit : mScale;
    const QPointF centre = mFitted ? QPointF(0.5, 0.5) : mCentre;
    // The point of the picture under the mouse stays under it.
    const QPointF offset = at - middleOf(*this);
    const QPointF imagePoint(centre.x() * mFullSize.width() + offset.x() / from,
        centre.y() * mFullSize.height() + offset.y() / from);
    const qreal to = qMin(from * factor, MostDevicePixelsPerImagePixel / devicePixelRatioF());
    if (to <= fit) {
        mFitted = true;
        update();
        return;
    }
    mScale = to;
    mCentre = QPointF((imagePoint.x() - offset.x() / to) / mFullSize.width(),
        (imagePoint.y() - offset.y() / to) / mFullSize.height());
    mFitted = false;
    clampCentre();
    startFullDecode();
    update();
}

void TLargeView::pan(QPointF logicalDelta)
{
    if (mFitted || mFullSize.isEmpty())
        return;
    mCentre -= QPointF(
        logicalDelta.x() / (mFullSize.width() * mScale), logicalDelta.y() / (mFullSize.height() * mScale));
    clampCentre();
    update();
}

// Events -----------------------------------------------------------------

void TLargeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!mPicture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (mFitted || mFullSize.isEmpty()) {
            const QRect fitted = imaging::fitRect(mPicture.deviceIndependentSize().toSize(), size(), imaging::Fit::Inside);
            painter.drawImage(fitted, mPicture);
            if (mPeaking)
                mPeakingOverlay.paint(painter, *this, mPicture, QRectF(mPicture.rect()), fitted);
        } else {
            // Until the full-resolution picture is there, the fitted one is
            // shown enlarged.
            const QImage &source = mFull.isNull() ? mPicture : mFull;
            const QRectF target = zoomedRect();
            const QRectF visible = target & QRectF(rect());
            const qreal sx = source.width() / target.width();
            const qreal sy = source.height() / target.height();
            const QRectF part((visible.x() - target.x()) * sx, (visible.y() - target.y()) * sy,
                visible.width() * sx, visible.height() * sy);
            painter.drawImage(visible, source, part);
            if (mPeaking)
                mPeakingOverlay.paint(painter, *this, source, part, visible);
        }
    }
    painter.setPen(Qt::white);
    QFont text = font();
    text.setPixelSize(18);
    painter.setFont(text);
    if (!mMessage.isEmpty())
        painter.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, mMessage);
    if (mBarOpacity > 0.0 && !mPath.isEmpty()) {
        const int height = QFontMetrics(text, this).height() * 2;
        const QRect bar(0, this->height() - height, width(), height);
        painter.setOpacity(mBarOpacity);
        painter.fillRect(bar, QColor(0, 0, 0, 170));
        painter.drawText(bar.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(text, this).elidedText(barText(), Qt::ElideMiddle, bar.width() - 32));
    }
}

void TLargeView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Given before the picture could be seen: refused, but for the steps
    // and Z over a stand-in of the right file.
    if (mDecoding && !(mStandIn && modifiers == Qt::NoModifier && actsOverStandIn(key)))
        return;
    if (modifiers == Qt::ControlModifier && key == Qt::Key_Z) {
        if (!TMainForm::keyMayAct(this))
            return;
        undo();
        afterAction();
        return;
    }
    if (modifiers != Qt::NoModifier) {
        event->ignore();
        return;
    }
    // The compare's keys it leaves to the large view.
    if (isComparing()) {
        if (key == Qt::Key_P)
            togglePeaking();
        else if (key == Qt::Key_F11)
            leave();
        else
            event->ignore();
        return;
    }
    const int panStep = qMax(1, qMin(width(), height()) / 8);
    const int selected = mList.selectedIndex();
    switch (key) {
    case Qt::Key_C:
        startCompare(false);
        return;
    case Qt::Key_B:
        startCompare(true);
        return;
    case Qt::Key_P:
        togglePeaking();
        return;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F11:
        leave();
        return;
    case Qt::Key_Z:
        // The stand-in enlarged would show nothing worth a look.
        if (mDecoding)
            mZoomWhenSharp = !mZoomWhenSharp;
        else
            toggleZoom(rect().contains(mMouse.toPoint()) ? mMouse : middleOf(*this));
        return;
    case Qt::Key_Right:
        if (mFitted)
            step(selected + 1);
        else
            pan(QPointF(-panStep, 0));
        return;
    case Qt::Key_Left:
        if (mFitted)
            step(selected - 1);
        else
            pan(QPointF(panStep, 0));
        return;
    case Qt::Key_Up:
        pan(QPointF(0, panStep));
        return;
    case Qt::Key_Down:
        pan(QPointF(0, -panStep));
        return;
    case Qt::Key_Space:
    case Qt::Key_PageDown:
        step(selected + 1);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
        step(selected - 1);
        return;
    case Qt::Key_Home:
        step(0);
        return;
    case Qt::Key_End:
        step(mList.count() - 1);
        return;
    case Qt::Key_Delete:
        if (!TMainForm::keyMayAct(this))
            return;
        mForm.DeleteClick();
        afterAction();
        return;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        if (!TMainForm::keyMayAct(this))
            return;
        mForm.fileByKey(key - Qt::Key_0);
        afterAction();
        return;
    default:
        event->ignore();
    }
}

void TLargeView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (mDecoding)
        return;
    if (event->button() == Qt::MiddleButton) {
        toggleZoom(event->position());
    } else if (event->button() == Qt::LeftButton) {
        mDragging = true;
        mDragFrom = event->position();
    }
}

void TLargeView::mouseMoveEvent(QMouseEvent *event)
{
    showBar();
    mMouse = event->position();
    if (mDragging && !mDecoding) {
        pan(event->position() - mDragFrom);
        mDragFrom = event->position();
    }
}

void TLargeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mDragging = false;
}

void TLargeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (!mDecoding && event->button() == Qt::LeftButton)
        toggleZoom(event->position());
}

void TLargeView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const int steps = event->angleDelta().y() / 120;
    if (mDecoding || steps == 0)
        return;
    zoomBy(std::pow(WheelStep, steps), event->position());
}

void TLargeView::resizeEvent(QResizeEvent *)
{
    if (isComparing())
        mCompare->setGeometry(rect());
}

void TLargeView::closeEvent(QCloseEvent *event)
{
    // Closed by the window system, it leaves as Escape does.
    event->ignore();
    if (!isDecoding())
        leave();
}

} // namespace vornet
