// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {
struct FileOutcome;
} // namespace vornet::files

namespace vornet::actions {

class MessageService;

// The first line of the box for a picture that could not be deleted.
QString deleteFailed();

// The box's first line stays as it always was; the system's reason, when
// there is one, goes on a line of its own.
QString withReason(const QString &failure, const QString &reason);

// The warnings that more than one of the file actions gives.
class ActionWarnings
{
public:
    explicit ActionWarnings(MessageService &messages);

    void warnTrashFailed(const QString &path, const QString &reason);
    // Once in a run, after a copy that arrived without some of its extended
    // attributes (a drive that cannot hold them): the user hears it once.
    void reportLostAttributes(const files::FileOutcome &outcome);

private:
    MessageService &mMessages;
    bool mLostAttributesReported = false;
};

} // namespace vornet::actions
