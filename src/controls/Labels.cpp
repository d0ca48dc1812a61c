// SPDX-License-Identifier: MIT
#include "Labels.h"

#include <QLabel>

namespace vornet::controls {

// Makes labels at fixed positions and keeps their size matched to their text. adjustSize() follows
// the text and font, since it measures with both.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
    const std::optional<QFont> &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (font)
        label->setFont(*font);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void setLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

} // namespace vornet::controls
