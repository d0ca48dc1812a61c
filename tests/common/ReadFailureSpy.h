// SPDX-License-Identifier: MIT
#pragma once

#include "controls/ImageView.h"

#include <QObject>
#include <QStringList>

namespace vornet::test {

// Records each readFailed() of a view as "format: status", in order, and the
// system's texts that came with them.
struct ReadFailureSpy
{
    explicit ReadFailureSpy(controls::ImageView &view)
    {
        QObject::connect(&view, &controls::ImageView::readFailed, &view,
            [this](const QString &formatName, imaging::LoadStatus status, const QString &errorText) {
                failures << formatName + QStringLiteral(": ") + statusName(status);
                errorTexts << errorText;
            });
    }
    static QString statusName(imaging::LoadStatus status)
    {
        switch (status) {
        case imaging::LoadStatus::TooLarge:
            return QStringLiteral("too large");
        case imaging::LoadStatus::Unreadable:
            return QStringLiteral("unreadable");
        case imaging::LoadStatus::TooManyScans:
            return QStringLiteral("too many scans");
        case imaging::LoadStatus::TooLargeToDecode:
            return QStringLiteral("too large to decode");
        case imaging::LoadStatus::ReadError:
            return QStringLiteral("read error");
        default:
            return QStringLiteral("damaged");
        }
    }
    QStringList failures;
    QStringList errorTexts;
};

} // namespace vornet::test
