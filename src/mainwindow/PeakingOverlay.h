// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/PictureAnalysis.h"

#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;
class QWidget;

namespace vornet {

// The focus-peaking marks over a picture a view draws: worked out on a
// worker for the part of the picture drawn and the size it is drawn at, and
// drawn once they are there and still fit; meanwhile the picture shows
// without them.
class PeakingOverlay
{
public:
    // Draws the marks for part source of image drawn into target, when they
    // are ready; asks for them otherwise, and view is updated when they come.
    void paint(QPainter &painter, QWidget &view, const QImage &image, const QRectF &source, const QRectF &target);
    // The marks drawn last fit the picture as it was drawn.
    bool shown() const { return mShown; }
    void clear();

private:
    QImage mMarks;
    QRectF mFor;
    qint64 mKey = 0;
    QRectF mAskedFor;
    qint64 mAskedKey = 0;
    bool mShown = false;
    imaging::AnalysisHandle mWork;
};

} // namespace vornet
