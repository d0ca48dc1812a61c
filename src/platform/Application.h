// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::platform {

// The application title, the caption of the standard error box.
inline QString applicationTitle()
{
    return QStringLiteral("Vornet 1.25e");
}

} // namespace vornet::platform
