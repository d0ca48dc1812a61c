// SPDX-License-Identifier: MIT
#include "Paths.h"

#include "FileNames.h"

#include <cstdlib>

#include <unistd.h>

namespace vornet::files {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString currentFolder()
{
    // QDir::currentPath() decodes the bytes with loss.
    char *path = ::getcwd(nullptr, 0);
    if (!path)
        return {};
    const QString folder = fromFileName(QByteArray(path));
    std::free(path);
    return folder;
}

} // namespace vornet::files
