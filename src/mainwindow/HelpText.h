// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

namespace vornet {

// The program's own help: one HTML document with a named anchor at the
// heading of each topic, reached by a context number.
struct HelpTopic
{
    int context;
    QString anchor;
    QString title;
};

// Help › Contents asks for this context.
constexpr int ContentsHelpContext = 5;

QString helpHtml();
// Every topic of the document, the contents first.
QList<HelpTopic> helpTopics();
// The anchor of the topic for a context number; the contents for a number
// that names no topic.
QString helpAnchorForContext(int context);

} // namespace vornet
