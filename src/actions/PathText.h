// SPDX-License-Identifier: MIT
#pragma once

#include "files/Paths.h"

#include <QString>

namespace vornet::actions {

// The text after the last "/"; a colon is an ordinary character.
QString fileNamePart(const QString &path);
// Folder and name joined by one "/" ("/" + "a.jpg" is "/a.jpg").
using files::joinPath;
// The text before the last "/"; "/" for a name in the root.
using files::folderOf;
// A name that stays inside its folder: not empty, not "." or "..", no "/".
bool isPlainFileName(const QString &name);

} // namespace vornet::actions
