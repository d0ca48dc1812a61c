// SPDX-License-Identifier: MIT
#pragma once

#include "common/Fixtures.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace vornet::test {

// Drives modal windows from inside their own exec(). Each step waits until
// the window of its object name is the active modal window and then runs on
// it; a step may open the next modal window (a Browse button), whose step
// then runs inside that nested exec().
//
// While the program is busy (its hourglass: a picture decodes, as the
// duplicate dialog's existing one does after the dialog came up), a step
// waits, as a user does.
//
// A watchdog keeps every test bounded: when the awaited window does not come
// up, or a window stays up after the last step (or after a failed check),
// it is closed with reject() and the script records a failure.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QDialog *)>;

    ModalScript()
    {
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] { tick(); });
        mTimer.start();
    }

    ModalScript &on(const QString &windowName, Step step)
    {
        mSteps.push_back({ windowName, std::move(step) });
        return *this;
    }

    bool finished() const { return mSteps.empty() && mRunning.isEmpty(); }
    QString failure() const { return mFailure; }

private:
    static constexpr int PatienceTicks = 500;

    struct Pending
    {
        QString windowName;
        Step step;
    };

    void tick()
    {
        QWidget *active = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QDialog *>(active);
        if (dialog && QTest::currentTestFailed()) {
            fail(QStringLiteral("a check failed while %1 was up").arg(dialog->objectName()), dialog);
            return;
        }
        for (const QPointer<QWidget> &running : mRunning) {
            if (running == active)
                return; // its step is still working on it
        }
        const bool busy
            = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        if (!mSteps.empty() && dialog && dialog->isVisible() && !busy
            && dialog->objectName() == mSteps.front().windowName) {
            Pending next = std::move(mSteps.front());
            mSteps.pop_front();
            mIdleTicks = 0;
            const QPointer<QDialog> target(dialog);
            mRunning << QPointer<QWidget>(dialog);
            // Run from a timer of its own, so that this one keeps ticking
            // inside any exec() the step starts.
            QTimer::singleShot(0, this, [this, target, step = std::move(next.step)] {
                if (target)
                    step(target);
                mRunning.removeAll(QPointer<QWidget>(target));
                mRunning.removeAll(QPointer<QWidget>());
            });
            return;
        }
        if (!dialog) {
            mIdleTicks = 0;
            return;
        }
        if (++mIdleTicks >= PatienceTicks) {
            fail(mSteps.empty() ? QStringLiteral("%1 stayed up after the last step").arg(dialog->objectName())
                                : QStringLiteral("waited for %1 while %2 was up")
                                      .arg(mSteps.front().windowName, dialog->objectName()),
                dialog);
        }
    }

    void fail(const QString &why, QDialog *dialog)
    {
        if (mFailure.isEmpty())
            mFailure = why;
        mIdleTicks = 0;
        dialog->reject();
    }

    QTimer mTimer;
    std::deque<Pending> mSteps;
    QList<QPointer<QWidget>> mRunning;
    QString mFailure;
    int mIdleTicks = 0;
};

// A PNG of exactly the given byte count: a one-bit picture, which encodes in
// a few hundred bytes at any size, padded after its end.
inline bool writeSizedPng(const QString &path, int width, int height, qint64 bytes, bool white = false)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(white ? 1 : 0);
    return writeImage(path, image, "png", false, bytes);
}

// The settings-file lines that put the main window on pics with the targets
// in use, PNG files listed, and the given targets.
inline QByteArray sessionSettings(
    const QString &pics, const QList<QPair<QString, QString>> &targets = {}, const QByteArray &extra = {})
{
    QByteArray text = "[Options]\nUse Targets=1\nExtended File Formats=1\n[Other]\nCurrent Directory="
        + pics.toUtf8() + "\n[Targets]\n";
    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray slot = QByteArray::number(i + 1);
        text += "Target " + slot + " Name=" + targets[i].first.toUtf8() + "\nTarget " + slot
            + " Directory=" + targets[i].second.toUtf8() + "\n";
    }
    return text + extra;
}

} // namespace vornet::test
