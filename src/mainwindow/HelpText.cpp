// SPDX-License-Identifier: MIT
#include "HelpText.h"

#include <QCoreApplication>
#include <QFile>

namespace vornet {

QString helpHtml()
{
    // Compiled in with the library (src/CMakeLists.txt), one document for
    // each language; a translation names its own. It can only be missing
    // from a broken build, which the help tests catch.
    const QString english = QStringLiteral("help.html");
    const QString translated = QCoreApplication::translate("vornet::HelpText", "help.html",
        "The help document in this language, help_<language>.html beside help.html in src/mainwindow/help");
    QFile document(QStringLiteral(":/help/") + translated);
    if (translated != english && !document.exists()) {
        qWarning(
            "The help document %s is missing; the English one is shown", qPrintable(document.fileName()));
        document.setFileName(QStringLiteral(":/help/") + english);
    }
    if (!document.open(QIODevice::ReadOnly)) {
        qWarning("The help document %s is missing", qPrintable(document.fileName()));
        return {};
    }
    return QString::fromUtf8(document.readAll());
}

QList<HelpTopic> helpTopics()
{
    return {
        { ContentsHelpContext, QStringLiteral("contents"),
            QCoreApplication::translate("vornet::HelpText", "Contents") },
        { 10, QStringLiteral("folders"),
            QCoreApplication::translate("vornet::HelpText", "Opening a folder") },
        { 20, QStringLiteral("pictures"),
            QCoreApplication::translate("vornet::HelpText", "Stepping through pictures") },
        { 25, QStringLiteral("largeview"),
            QCoreApplication::translate("vornet::HelpText", "The large view") },
        { 30, QStringLiteral("deleting"),
            QCoreApplication::translate("vornet::HelpText", "Deleting a picture") },
        { 40, QStringLiteral("targets"),
            QCoreApplication::translate("vornet::HelpText", "Filing a picture into a target") },
        { 50, QStringLiteral("configuring"),
            QCoreApplication::translate("vornet::HelpText", "Configuring the targets") },
        { 60, QStringLiteral("duplicates"),
            QCoreApplication::translate(
                "vornet::HelpText", "When the target already holds a file of that name") },
        { 65, QStringLiteral("sidecars"),
            QCoreApplication::translate("vornet::HelpText", "Sidecar files (.xmp, .pp3, .dop)") },
        { 70, QStringLiteral("statistics"), QCoreApplication::translate("vornet::HelpText", "Statistics") },
        { 80, QStringLiteral("formats"),
            QCoreApplication::translate("vornet::HelpText", "Extended file formats") },
        { 85, QStringLiteral("pairs"),
            QCoreApplication::translate("vornet::HelpText", "RAW+JPEG pairs as one picture") },
        { 90, QStringLiteral("keys"), QCoreApplication::translate("vornet::HelpText", "Keys") },
        { 100, QStringLiteral("settings"),
            QCoreApplication::translate("vornet::HelpText", "Where the settings live") },
    };
}

QString helpAnchorForContext(int context)
{
    const QList<HelpTopic> topics = helpTopics();
    for (const HelpTopic &topic : topics) {
        if (topic.context == context)
            return topic.anchor;
    }
    // Context 25 returns "largeview" above; 26 matches no entry and ends here with "contents".
    return topics.first().anchor;
}

} // namespace vornet
