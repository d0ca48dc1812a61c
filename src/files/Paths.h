// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {

// Folder and name joined by one "/": "/" and "a.jpg" give "/a.jpg", "/pics"
// and "/pics/" both give "/pics/a.jpg".
QString joinPath(const QString &folder, const QString &name);

// The process's working folder as the system names it (see FileNames.h);
// empty when it cannot be told (it was removed, or its path is too long).
QString currentFolder();

} // namespace vornet::files
