// SPDX-License-Identifier: MIT
#include "PathText.h"

namespace vornet::actions {

QString fileNamePart(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isPlainFileName(const QString &name)
{
    // A NUL would cut the name short in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace vornet::actions
