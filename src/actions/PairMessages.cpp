// SPDX-License-Identifier: MIT
#include "PairMessages.h"

#include <utility>

namespace vornet::actions {

void PairMessages::showWarning(const QString &text, WarningButtons buttons)
{
    if (mKeeping)
        mKept << text;
    else
        mMessages.showWarning(text, buttons);
}

void PairMessages::showKept(const QString &heading, const QString &silent)
{
    mKeeping = false;
    const QStringList kept = std::exchange(mKept, {});
    if (!heading.isEmpty()) {
        const QString reasons = kept.isEmpty() ? silent : kept.join(QLatin1Char('\n'));
        mMessages.showWarning(
            reasons.isEmpty() ? heading : heading + QLatin1Char('\n') + reasons, WarningButtons::Ok);
        return;
    }
    for (const QString &text : kept)
        mMessages.showWarning(text, WarningButtons::Ok);
}

} // namespace vornet::actions
