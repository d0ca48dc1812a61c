// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {

// Folder and name joined by one "/": "/" and "a.jpg" give "/a.jpg", "/pics"
// and "/pics/" both give "/pics/a.jpg".
QString joinPath(const QString &folder, const QString &name);

} // namespace vornet::files
