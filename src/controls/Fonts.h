// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

namespace vornet::controls {

// "MS Sans Serif" and "Arial" are asked for by name; where the system has
// neither, Liberation Sans (Debian fonts-liberation) stands in.
void installFontSubstitutions();

// A font of the given family at a size in pixels.
QFont pixelFont(const QString &family, int pixelSize, bool bold = false);

// The forms' own font, "MS Sans Serif", at a size in pixels.
QFont formFont(int pixelSize, bool bold = false);

} // namespace vornet::controls
