// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace vornet::controls {

// A label with its top left corner at (left, top) in its parent, sized to its
// text. Without a font of its own it takes its parent's.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
    const std::optional<QFont> &font = std::nullopt);

// Sets the text and sizes the label to it, its top left corner staying put.
void setLabelText(QLabel *label, const QString &text);

} // namespace vornet::controls
