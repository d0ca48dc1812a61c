// SPDX-License-Identifier: MIT
#include "SystemError.h"

#include <cstring>

namespace vornet::files {

QString systemErrorText(int error)
{
    // A later strerror() call may overwrite its buffer, so the text is converted at once.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace vornet::files
