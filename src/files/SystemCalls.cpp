// SPDX-License-Identifier: MIT
#include "SystemCalls.h"

namespace vornet::files::detail {

void syncFolder(Sys &sys, const QByteArray &folder)
{
    Fd opened(sys,
        sys.openAt(AT_FDCWD, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Sys::Call::Open));
    if (opened.isOpen())
        sys.sync(opened.get());
}

} // namespace vornet::files::detail
