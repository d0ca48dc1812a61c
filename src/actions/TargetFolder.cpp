// SPDX-License-Identifier: MIT
#include "TargetFolder.h"

#include "files/FileServices.h"
#include "state/TargetTable.h"

#include <QCoreApplication>
#include <QDir>

namespace vornet::actions {

QString NormalizeTargetDir(const QString &text, const files::FileServices &files)
{
    QString dir = text;
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    // A relative text would be resolved against whatever the process's
    // current folder happens to be, so it names no directory at all.
    if (dir.isEmpty() || QDir::isRelativePath(dir) || !files.directoryExists(dir))
        return state::UndefinedTargetDir;
    return dir;
}

bool holdsLineBreak(const QString &folder)
{
    return folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r'));
}

QString lineBreakFolderMessage()
{
    return QCoreApplication::translate("vornet::TargetFolder",
        "This folder's name holds a line break, which the settings cannot keep. "
        "Rename the folder or choose another one");
}

} // namespace vornet::actions
