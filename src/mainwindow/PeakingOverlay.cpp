// SPDX-License-Identifier: MIT
#include "PeakingOverlay.h"

#include <QPainter>
#include <QWidget>

namespace vornet {

void PeakingOverlay::paint(
    QPainter &painter, QWidget &view, const QImage &image, const QRectF &source, const QRectF &target)
{
    mShown = false;
    if (image.isNull() || target.isEmpty())
        return;
    if (!mMarks.isNull() && mFor == target && mKey == image.cacheKey()) {
        painter.drawImage(target, mMarks);
        mShown = true;
        return;
    }
    if (mAskedFor == target && mAskedKey == image.cacheKey())
        return;
    mAskedFor = target;
    mAskedKey = image.cacheKey();
    const QSize shown = (target.size() * view.devicePixelRatioF()).toSize();
    mWork = imaging::analysis::peaking(image, source.toAlignedRect(), shown, &view,
        [this, &view, target, key = image.cacheKey()](QImage marks) {
            mWork.settle();
            mMarks = std::move(marks);
            mFor = target;
            mKey = key;
            view.update();
        });
}

void PeakingOverlay::clear()
{
    mWork.cancel();
    mMarks = QImage();
    mAskedFor = QRectF();
    mAskedKey = 0;
    mShown = false;
}

} // namespace vornet
