// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QPointer>

namespace vornet {

// The results a modal window of this program ends with.
struct ModalResult
{
    static constexpr int Ok = 1;
    static constexpr int Cancel = 2;
    static constexpr int Retry = 4;
    static constexpr int Yes = 6;
    static constexpr int No = 7;
};

// A fixed-size modal window. However it ends — a button, the close box,
// Escape where Escape counts — exec() returns one of the ModalResult numbers:
// QDialog's own Rejected (0) never comes out, the close box gives Cancel.
class ModalForm : public QDialog
{
    Q_OBJECT
public:
    enum class Border {
        Dialog, // a dialog frame with the system menu
        ToolWindow, // a tool-window frame with the system menu only
    };

    ModalForm(Border border, QWidget *parent);

    // The client area's size; the user cannot change it.
    void setClientSize(int width, int height);
    // Moves the outer frame to the middle of the screen the window is on.
    void centreOnScreen();
    // The size of the outer frame. Before the window was first shown the
    // window system has not told its frame yet; the main window's is taken
    // as the likely one.
    QSize outerSize() const;

    // The close box and Escape (where it counts) end with Cancel.
    void reject() override;

protected:
    // Only windows with a cancel button let Escape end them; off by default.
    void setEscapeCloses(bool closes) { mEscapeCloses = closes; }
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Gives the window the user came from its keyboard back.
    void hideEvent(QHideEvent *event) override;

private:
    bool mEscapeCloses = false;
    bool mShownBefore = false;
    QPointer<QWidget> mReturnTo;
};

} // namespace vornet
