// SPDX-License-Identifier: MIT
#include "Paths.h"

namespace vornet::files {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace vornet::files
