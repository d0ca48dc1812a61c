// SPDX-License-Identifier: MIT
#include "HomeFolder.h"

#include "FileNames.h"
#include "Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vornet::files {

// Takes the environment's answer when there is one and otherwise asks the password database about
// the real user id.
QString homeFolder()
{
    const QString fromEnvironment = environmentPath("HOME");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    // ERANGE means the entry's strings did not fit, so the buffer doubles and the call repeats;
    // any other result ends the loop.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] == '\0')
        return {};
    return fromFileName(QByteArray(found->pw_dir));
}

} // namespace vornet::files
