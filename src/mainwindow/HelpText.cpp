// SPDX-License-Identifier: MIT
#include "HelpText.h"

#include <QFile>

namespace vornet {

QString helpHtml()
{
    // Compiled in with the library (src/CMakeLists.txt); it can only be
    // missing from a broken build, which the help test catches.
    QFile document(QStringLiteral(":/help/help.html"));
    if (!document.open(QIODevice::ReadOnly)) {
        qWarning("The help document %s is missing", qPrintable(document.fileName()));
        return {};
    }
    return QString::fromUtf8(document.readAll());
}

QList<HelpTopic> helpTopics()
{
    return {
        { ContentsHelpContext, QStringLiteral("contents"), QStringLiteral("Contents") },
        { 10, QStringLiteral("folders"), QStringLiteral("Opening a folder") },
        { 20, QStringLiteral("pictures"), QStringLiteral("Stepping through pictures") },
        { 25, QStringLiteral("largeview"), QStringLiteral("The large view") },
        { 30, QStringLiteral("deleting"), QStringLiteral("Deleting a picture") },
        { 40, QStringLiteral("targets"), QStringLiteral("Filing a picture into a target") },
        { 50, QStringLiteral("configuring"), QStringLiteral("Configuring the targets") },
        { 60, QStringLiteral("duplicates"),
            QStringLiteral("When the target already holds a file of that name") },
        { 65, QStringLiteral("sidecars"), QStringLiteral("Sidecar files (.xmp, .pp3, .dop)") },
        { 70, QStringLiteral("statistics"), QStringLiteral("Statistics") },
        { 80, QStringLiteral("formats"), QStringLiteral("Extended file formats") },
        { 85, QStringLiteral("pairs"), QStringLiteral("RAW+JPEG pairs as one picture") },
        { 90, QStringLiteral("keys"), QStringLiteral("Keys") },
        { 100, QStringLiteral("settings"), QStringLiteral("Where the settings live") },
    };
}

QString helpAnchorForContext(int context)
{
    const QList<HelpTopic> topics = helpTopics();
    for (const HelpTopic &topic : topics) {
        if (topic.context == context)
            return topic.anchor;
    }
    return topics.first().anchor;
}

} // namespace vornet
