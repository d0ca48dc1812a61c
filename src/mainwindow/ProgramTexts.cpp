// SPDX-License-Identifier: MIT
#include "ProgramTexts.h"

namespace vornet {

QString applicationTitle()
{
    return QStringLiteral("Vornet 1.25e");
}

QString readFailedMessage(const QString &formatName)
{
    if (formatName.isEmpty())
        return QStringLiteral("Reading file failed");
    return QStringLiteral("Reading %1 file failed").arg(formatName);
}

QString temporaryFilePrefix()
{
    return QStringLiteral(".vornet-");
}

QString helpWindowTitle()
{
    return QStringLiteral("Vornet Help");
}

QString helpFileName()
{
    return QStringLiteral("vornet32.hlp");
}

} // namespace vornet
