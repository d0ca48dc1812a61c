// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "files/FileNames.h"
#include "files/Paths.h"

#include <algorithm>
#include <iterator>

namespace vornet {

namespace {

// The options Qt 6 takes from the command line itself (QGuiApplication,
// QApplication and the xcb platform), without their "-"; Qt takes each with
// "--" too. Left to Qt, a name after them would reach it as well, and Qt
// would take a name such as "-style" from the wrong place.
const char *const QtOptionsWithValue[] = { "platform", "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "name",
    "visual", "geometry", "title", "icon" };
const char *const QtFlags[] = { "reverse", "testability", "widgetcount", "nograb", "dograb" };
// Taken only with their value joined by "=".
const char *const QtJoinedOptions[] = { "style=", "stylesheet=", "qmljsdebugger=" };

bool isOneOf(const QByteArray &word, const char *const *first, const char *const *last)
{
    return std::any_of(first, last, [&](const char *known) { return word == known; });
}

} // namespace

CommandLine parseCommandLine(const QList<QByteArray> &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith('-') || argument == "-") {
            const QString name = files::fromFileName(argument);
            if (line.name)
                line.extraNames << name;
            else
                line.name = name;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        }
        if (argument == "-v" || argument == "--version") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        }
        const QByteArray word = argument.mid(argument.startsWith("--") ? 2 : 1);
        const auto joined = std::find_if(std::begin(QtJoinedOptions), std::end(QtJoinedOptions),
            [&](const char *prefix) { return word.startsWith(prefix); });
        const bool withValue = isOneOf(word, std::begin(QtOptionsWithValue), std::end(QtOptionsWithValue));
        if ((withValue && i + 1 >= arguments.size())
            || (joined != std::end(QtJoinedOptions) && word.size() == qsizetype(qstrlen(*joined)))) {
            line.action = CommandLine::Action::MissingValue;
            line.option = files::fromFileName(argument);
            return line;
        }
        if (withValue) {
            line.qtArguments << argument << arguments.at(++i);
            continue;
        }
        if (joined != std::end(QtJoinedOptions) || isOneOf(word, std::begin(QtFlags), std::end(QtFlags))) {
            line.qtArguments << argument;
            continue;
        }
        line.action = CommandLine::Action::UnknownOption;
        line.option = files::fromFileName(argument);
        return line;
    }
    return line;
}

QString startPath(const QString &name, const QString &startFolder)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || startFolder.isEmpty())
        return name;
    return files::joinPath(startFolder, name);
}

} // namespace vornet
