// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::actions {

// The text after the last "/"; a colon is an ordinary character.
QString fileNamePart(const QString &path);
// Folder and name joined by one "/" ("/" + "a.jpg" is "/a.jpg").
QString joinPath(const QString &directory, const QString &name);
// A name that stays inside its folder: not empty, not "." or "..", no "/".
bool isPlainFileName(const QString &name);

} // namespace vornet::actions
