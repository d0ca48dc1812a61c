// SPDX-License-Identifier: MIT
#pragma once

#include "files/SystemError.h"

#include <QString>

namespace vornet::test {

// A failure's warning as the user reads it: the failure's own line, then the
// system's text for the errno that caused it (in the locale the test runs in).
inline QString failedBecause(const char *failure, int error)
{
    return QString::fromLatin1(failure) + QLatin1Char('\n') + files::systemErrorText(error);
}

// A move whose copy arrived in the target but whose source could not be
// removed.
inline QString sourceKeptBecause(int error)
{
    return QStringLiteral("Delete Failed!\nThe picture was filed, but the original could not be removed: ")
        + files::systemErrorText(error);
}

// A move whose copy arrived in the target while another program replaced
// the original or wrote into it: the original stays.
inline QString sourceChangedText(const QString &name)
{
    return QStringLiteral("The picture was filed, but the original was changed meanwhile and was kept: ")
        + name;
}

} // namespace vornet::test
