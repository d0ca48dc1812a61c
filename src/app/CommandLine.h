// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vornet {

// The program's command line, read from argv's bytes before the application
// object exists: --help and --version need no display, and a name that is
// not UTF-8 keeps its bytes (files/FileNames.h).
struct CommandLine
{
    enum class Action { Start, ShowHelp, ShowVersion, UnknownOption, MissingValue };

    Action action = Action::Start;
    // The option that is unknown, or that has no value.
    QString option;
    // Qt's own options with their values, in their order, for the
    // application object; nothing else of the command line reaches it.
    QList<QByteArray> qtArguments;
    // The folder or picture to open, as given; the names after it are left alone.
    std::optional<QString> name;
    QStringList extraNames;
};

// arguments: argv without the program's name. Options come anywhere, "--"
// ends them; the first of --help, --version or a faulty option decides, as
// getopt does.
CommandLine parseCommandLine(const QList<QByteArray> &arguments);

// A name given at start as an absolute path: a relative one is taken in
// startFolder, the folder the program was started in. A name that cannot be
// placed (the start folder is unknown, or the name is empty) stays as it is
// and names nothing.
QString startPath(const QString &name, const QString &startFolder);

} // namespace vornet
