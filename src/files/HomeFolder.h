// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {

// The user's home folder: $HOME when it is set and not empty, else the one
// the password database gives the user; empty when neither names one.
// Unlike QDir::homePath(), never "/" for want of a better answer.
QString homeFolder();

} // namespace vornet::files
