// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace vornet::test {

// The folders of src/ and which others each may include: the arrows of the
// layout (app → mainwindow → dialogs → {controls, actions}; actions →
// {state, imaging}; state → files; controls → imaging → files), followed as
// far as they go.
bool mayInclude(const QString &fromFolder, const QString &toFolder);
bool isKnownFolder(const QString &folder);

// Every include under srcRoot, quoted or in <…> naming a folder of the
// layout, that points up or sideways, or names a file that is not there, as
// "folder/File.cpp:12: includes \"x/Y.h\" (...)" or "... includes <x/Y.h> (...)".
QStringList includeViolations(const QString &srcRoot);

} // namespace vornet::test
