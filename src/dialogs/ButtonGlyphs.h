// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

class QPushButton;

namespace vornet {

// The small pictures of the bitmap buttons, drawn here so that they look the
// same under every style.
QIcon okGlyph(); // a green check mark
QIcon cancelGlyph(); // a red cross
QIcon retryGlyph(); // a circling arrow

// A push button with a glyph and a caption.
QPushButton *makeBitmapButton(
    QWidget *parent, const char *name, const QString &caption, const QIcon &glyph, const QRect &geometry);

} // namespace vornet
