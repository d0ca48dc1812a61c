// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {
class FileServices;
}

namespace vornet::actions {

// The text a directory field gets back when it loses the focus: one trailing
// "/" dropped (the root "/" keeps its own), and "Undefined" for anything that
// is not an existing directory given by an absolute path.
QString NormalizeTargetDir(const QString &text, const files::FileServices &files);

// The settings file keeps one value a line, so a folder whose name holds a
// line break cannot be kept as a target: it is refused where it is set.
bool holdsLineBreak(const QString &folder);
// The standard error box's text for such a folder.
QString lineBreakFolderMessage();

} // namespace vornet::actions
