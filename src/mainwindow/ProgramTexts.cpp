// SPDX-License-Identifier: MIT
#include "ProgramTexts.h"

#include "imaging/ImageLoader.h"

namespace vornet {

QString applicationTitle()
{
    return QStringLiteral("Vornet 1.25e");
}

QString readFailedMessage(const QString &formatName, imaging::LoadStatus status, const QString &errorText)
{
    const QString failed = formatName.isEmpty() ? QStringLiteral("Reading file failed")
                                                : QStringLiteral("Reading %1 file failed").arg(formatName);
    QString reason;
    if (status == imaging::LoadStatus::TooLarge) {
        // Megapixels as cameras count them, a million each, rounded down: a
        // picture refused is always larger than the number said.
        reason
            = QStringLiteral("The picture is larger than %1 megapixels").arg(imaging::kMaxPixels / 1000000);
    } else if (status == imaging::LoadStatus::TooManyScans) {
        reason = QStringLiteral("too many scans");
    } else if (status == imaging::LoadStatus::TooLargeToDecode) {
        reason = QStringLiteral("too large to decode");
    } else if (status == imaging::LoadStatus::Unreadable) {
        reason = errorText;
    }
    return reason.isEmpty() ? failed : failed + QLatin1Char('\n') + reason;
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

QString targetKeyToolTip(int slot, const QString &name)
{
    return QStringLiteral("%1: %2").arg(slot).arg(name);
}

} // namespace vornet
