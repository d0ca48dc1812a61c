// SPDX-License-Identifier: MIT
#include "ActionWarnings.h"

#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "files/FileNames.h"
#include "files/FileServices.h"

namespace vornet::actions {

namespace {
const QString AttributesLost
    = QStringLiteral("Tags and other extended attributes could not be kept on this drive.");
} // namespace

QString withReason(const QString &failure, const QString &reason)
{
    return reason.isEmpty() ? failure : failure + QLatin1Char('\n') + reason;
}

ActionWarnings::ActionWarnings(MessageService &messages)
    : mMessages(messages)
{ }

void ActionWarnings::warnTrashFailed(const QString &path, const QString &reason)
{
    mMessages.showWarning(
        QStringLiteral("Cannot move %1 to the trash: %2").arg(files::displayName(fileNamePart(path)), reason),
        MessageService::WarningButtons::Ok);
}

void ActionWarnings::reportLostAttributes(const files::FileOutcome &outcome)
{
    if (!outcome.attributesLost || mLostAttributesReported)
        return;
    mLostAttributesReported = true;
    mMessages.showWarning(AttributesLost, MessageService::WarningButtons::Ok);
}

} // namespace vornet::actions
