// SPDX-License-Identifier: MIT
#include "ModalForm.h"

#include "controls/Fonts.h"
#include "controls/WindowActivation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

namespace vornet {

// Gives the dialogs a fixed size, a place on the screen and one way of closing. The close box and
// Escape arrive at reject(), which passes ModalResult::Cancel to the virtual done(), so an
// override of done() sees these endings too. showEvent() notes that the frame is known, and
// outerSize() depends on that note.
ModalForm::ModalForm(Border border, QWidget *parent)
    : QDialog(parent)
{
    const Qt::WindowFlags kind = border == Border::ToolWindow ? Qt::Tool : Qt::Dialog;
    setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFont(controls::formFont(11));
    setSizeGripEnabled(false);
}

void ModalForm::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void ModalForm::centreOnScreen()
{
    const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    const QRect area = where->geometry();
    const QSize frame = outerSize();
    move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
}

QSize ModalForm::outerSize() const
{
    if (mShownBefore || !parentWidget())
        return frameGeometry().size();
    const QWidget *main = parentWidget()->window();
    // A size of 350 x 182 and a main window of 800 x 600 in a frame of 808 x 630 give 358 x 212.
    return size() + (main->frameGeometry().size() - main->size());
}

void ModalForm::showEvent(QShowEvent *event)
{
    // Before this form takes the activation.
    if (!event->spontaneous())
        mReturnTo = controls::windowToReturnTo(parentWidget());
    QDialog::showEvent(event);
    mShownBefore = true;
}

void ModalForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Not when another window has the keyboard: a form ended from outside
    // (the program asked to end) takes it from nowhere the user is.
    if (!event->spontaneous() && (isActiveWindow() || !QApplication::activeWindow()))
        controls::returnActivation(mReturnTo);
}

void ModalForm::reject()
{
    done(ModalResult::Cancel);
}

void ModalForm::keyPressEvent(QKeyEvent *event)
{
    // Accepted here so that it reaches no other window either.
    if (!mEscapeCloses && event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vornet
