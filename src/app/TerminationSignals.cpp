// SPDX-License-Identifier: MIT
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vornet {

namespace {

constexpr int Handled[3] = { SIGTERM, SIGHUP, SIGINT };

// The pipe's writing end for the handler; -1 while no instance lives.
std::atomic<int> sWriteEnd { -1 };
int sReadEnd = -1;

extern "C" void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = sWriteEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request to end: one more adds nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (sReadEnd >= 0) {
        mError = QStringLiteral("only one TerminationSignals may exist at a time");
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        mError = systemError("pipe2");
        return;
    }
    sReadEnd = ends[0];
    sWriteEnd.store(ends[1]);
    mOwnsPipe = true;

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls start again: the program's own reads and
    // writes never see EINTR because of a request to end.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(Handled[i], &action, &mPrevious[i]) != 0) {
            mError = systemError("sigaction");
            restore();
            return;
        }
        mInstalled[i] = true;
    }
    mNotifier = new QSocketNotifier(sReadEnd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    mValid = true;
}

TerminationSignals::~TerminationSignals()
{
    if (mOwnsPipe)
        restore();
}

void TerminationSignals::restore()
{
    for (int i = 0; i < 3; ++i) {
        if (mInstalled[i])
            ::sigaction(Handled[i], &mPrevious[i], nullptr);
        mInstalled[i] = false;
    }
    delete mNotifier;
    mNotifier = nullptr;
    const int writeEnd = sWriteEnd.exchange(-1);
    if (writeEnd >= 0)
        ::close(writeEnd);
    ::close(sReadEnd);
    sReadEnd = -1;
    mOwnsPipe = false;
    mValid = false;
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = ::read(sReadEnd, bytes, sizeof bytes);
        if (got > 0) {
            for (ssize_t i = 0; i < got; ++i)
                Q_EMIT received(int(bytes[i]));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Empty (EAGAIN) or broken: nothing more to read now.
        return;
    }
}

} // namespace vornet
