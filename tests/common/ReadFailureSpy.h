// SPDX-License-Identifier: MIT
#pragma once

#include "controls/ImageView.h"

#include <QObject>
#include <QStringList>

namespace vornet::test {

// Records each readFailed() of a view as "format: reason", in order.
struct ReadFailureSpy
{
    explicit ReadFailureSpy(controls::ImageView &view)
    {
        QObject::connect(&view, &controls::ImageView::readFailed, &view,
            [this](const QString &formatName, imaging::LoadStatus reason) {
                failures << formatName + QStringLiteral(": ")
                        + (reason == imaging::LoadStatus::TooLarge ? QStringLiteral("too large")
                                                                   : QStringLiteral("damaged"));
            });
    }
    QStringList failures;
};

} // namespace vornet::test
