// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {

// The system's own text for an errno ("No such file or directory"), in the
// user's locale: what the file layer reports when a call fails.
QString systemErrorText(int error);

} // namespace vornet::files
