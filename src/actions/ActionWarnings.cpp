// SPDX-License-Identifier: MIT
#include "ActionWarnings.h"

#include "actions/MessageService.h"
#include "actions/PathText.h"
#include "files/FileNames.h"
#include "files/FileServices.h"

#include <QCoreApplication>

namespace vornet::actions {

QString deleteFailed()
{
    return QCoreApplication::translate("vornet::ActionWarnings", "Delete Failed!");
}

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
        QCoreApplication::translate("vornet::ActionWarnings", "Cannot move %1 to the trash: %2")
            .arg(files::displayName(fileNamePart(path)), reason),
        MessageService::WarningButtons::Ok);
}

void ActionWarnings::reportLostAttributes(const files::FileOutcome &outcome)
{
    if (!outcome.attributesLost || mLostAttributesReported)
        return;
    mLostAttributesReported = true;
    mMessages.showWarning(QCoreApplication::translate("vornet::ActionWarnings",
                              "Tags and other extended attributes could not be kept on this drive."),
        MessageService::WarningButtons::Ok);
}

} // namespace vornet::actions
