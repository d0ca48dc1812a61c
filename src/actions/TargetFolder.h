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

} // namespace vornet::actions
