// SPDX-License-Identifier: MIT
#include "WindowActivation.h"

#include <QApplication>
#include <QWidget>

namespace vornet::controls {

QWidget *windowToReturnTo(QWidget *fallback)
{
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible() && active->windowType() != Qt::Popup)
        return active;
    return fallback ? fallback->window() : nullptr;
}

void returnActivation(QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    window->activateWindow();
}

} // namespace vornet::controls
