// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

class QGroupBox;
class QPushButton;

namespace vornet {

// Small pieces the dialogs share: the glyphs of the bitmap buttons and the
// look of their group frames.

// The small pictures of the bitmap buttons, drawn here so that they look the
// same under every style.
QIcon okGlyph(); // a green check mark
QIcon cancelGlyph(); // a red cross
QIcon retryGlyph(); // a circling arrow

// A push button with a glyph and a caption.
QPushButton *makeBitmapButton(
    QWidget *parent, const char *name, const QString &caption, const QIcon &glyph, const QRect &geometry);

// A group box with its caption on the frame line and the frame up to its
// top, so that the controls inside sit where the layout puts them. Call it
// once the group's controls are in it: this is a style sheet, and a control
// made under a style sheet takes the application's font, not its parent's.
void setFrameOnCaption(QGroupBox *group);

} // namespace vornet
