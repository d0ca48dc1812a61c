// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vornet::test {

// Runs body in a forked child and gives its exit code; -1 when it had not
// ended within timeoutMs and was killed (a call that blocks or never ends
// then fails the test instead of hanging it), -2 when it died otherwise.
// The child only runs non-GUI code and ends with _exit.
inline int inGuardedChild(const std::function<int()> &body, int timeoutMs = 20000)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -2;
    if (pid == 0)
        ::_exit(body());
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return -2;
        if (waited.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QThread::msleep(5);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

} // namespace vornet::test
