// SPDX-License-Identifier: MIT
#include "BusyState.h"

#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "controls/FileListBox.h"
#include "controls/Gauge.h"
#include "controls/StringGrid.h"
#include "mainwindow/MainFormUi.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace vornet {

// Drops the input that is already waiting when a picture shows at once, read
// ahead, without the busy state that would have refused it: it was given
// before the picture could be seen (the second Del of a quick double press).
// Waiting are the events posted before the picture showed, and the window
// system's, which reach the application between two passes over the posted
// ones; the drop ends with the second pass after the picture showed.
class BusyState::WaitingInputDrop : public QObject
{
public:
    void start()
    {
        if (!mActive) {
            qApp->installEventFilter(this);
            mActive = true;
        }
        const quint64 round = ++mRound;
        QMetaObject::invokeMethod(
            this,
            [this, round] {
                QMetaObject::invokeMethod(
                    this,
                    [this, round] {
                        if (round == mRound)
                            stop();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    bool isActive() const { return mActive; }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        // A release ends a press delivered before (on the list or the grid,
        // the press that made this change); without it that control would
        // keep the mouse. It acts on nothing of its own, nor does the mouse
        // coming and going without a button held.
        case QEvent::MouseButtonRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
            return false;
        case QEvent::MouseMove:
            return static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
        // Key presses from the window system trigger shortcuts on their own.
        case QEvent::Shortcut:
            return true;
        default:
            return event->isInputEvent();
        }
    }

private:
    void stop()
    {
        qApp->removeEventFilter(this);
        mActive = false;
    }

    bool mActive = false;
    quint64 mRound = 0;
};

BusyState::BusyState(const MainFormUi &ui)
    : mUi(ui)
    , mInputDrop(std::make_unique<WaitingInputDrop>())
{ }

BusyState::~BusyState()
{
    if (mBusyCursor)
        QApplication::restoreOverrideCursor();
}

bool BusyState::isBusy() const
{
    return !mUi.Gauge1->isHidden();
}

void BusyState::showProgress(int percent)
{
    mUi.Gauge1->setProgress(percent);
    if (mUi.Gauge1->progress() >= 100) {
        mUi.Gauge1->hide();
        EndBusy();
    } else {
        BeginBusy();
        mUi.Gauge1->show();
    }
}

void BusyState::BeginBusy()
{
    mUi.DirectoryListBox1->setEnabled(false);
    mUi.DriveComboBox1->setEnabled(false);
    mUi.StringGrid1->setEnabled(false);
    mUi.Delete->setEnabled(false);
    mUi.FileListBox1->setEnabled(false);
    if (!mBusyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        mBusyCursor = true;
    }
}

void BusyState::EndBusy()
{
    mUi.FileListBox1->setEnabled(true);
    mUi.DirectoryListBox1->setEnabled(true);
    mUi.DriveComboBox1->setEnabled(true);
    mUi.StringGrid1->setEnabled(true);
    mUi.Delete->setEnabled(true);
    mUi.FileListBox1->setFocus();
    if (mBusyCursor) {
        QApplication::restoreOverrideCursor();
        mBusyCursor = false;
    }
}

void BusyState::dropWaitingInput()
{
    mInputDrop->start();
}

bool BusyState::dropsWaitingInput() const
{
    return mInputDrop->isActive();
}

} // namespace vornet
