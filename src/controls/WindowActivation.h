// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace vornet::controls {

// Without a window manager nothing gives the keyboard back when a box, a
// dialog or another window of the program closes: X moves its focus to the
// root window, no window of the program is active (so its shortcuts stop),
// and keys go to whichever window lies under the pointer. The program gives
// the keyboard back itself.

// The window to give the keyboard back to once a window shown now has
// closed: the active window (a popup menu does not count), else fallback's
// window.
QWidget *windowToReturnTo(QWidget *fallback);

// Makes window the active window again, which gives its focus widget the
// keyboard; nothing when it is gone or hidden.
void returnActivation(QWidget *window);

} // namespace vornet::controls
