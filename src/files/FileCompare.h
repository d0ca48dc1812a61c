// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {

// Whether two files hold the same bytes: the sizes first, then the contents
// in chunks, stopping at the first difference. False when either cannot be
// read to the end: only a full comparison says "identical".
bool sameContents(const QString &a, const QString &b);

} // namespace vornet::files
