// SPDX-License-Identifier: MIT
#pragma once

#include "controls/ImageView.h"
#include "imaging/LoaderService.h"

#include <QSignalSpy>
#include <QTest>

namespace vornet::test {

// The progress the window hears while this lives: every report of
// LoaderService::progressed(), in order.
class LoadProgress
{
public:
    LoadProgress()
        : mSpy(&imaging::LoaderService::shared(), &imaging::LoaderService::progressed)
    { }

    QList<int> seen() const
    {
        QList<int> percents;
        for (const QList<QVariant> &arguments : mSpy)
            percents << arguments.first().toInt();
        return percents;
    }
    void clear() { mSpy.clear(); }
    bool empty() const { return mSpy.isEmpty(); }
    int front() const { return seen().first(); }
    int back() const { return seen().last(); }

private:
    QSignalSpy mSpy;
};

// Waits until the view has taken the picture it was asked for last (at once
// for one read ahead); false when it has not within msecs.
inline bool waitForPicture(const controls::ImageView &view, int msecs = 20000)
{
    return QTest::qWaitFor([&view] { return !view.isLoading(); }, msecs);
}

// Names the file to the view and waits until its picture is taken.
inline bool showIn(controls::ImageView &view, const QString &path, int msecs = 20000)
{
    view.setFileName(path);
    return waitForPicture(view, msecs);
}

} // namespace vornet::test
