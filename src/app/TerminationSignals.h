// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <signal.h>

class QSocketNotifier;

namespace vornet {

// SIGTERM, SIGHUP and SIGINT as a Qt signal, delivered by the event loop. The
// handler only writes the signal's number to a pipe (all a handler may do
// safely); a socket notifier on the pipe's other end emits received() the
// next time an event loop runs. Only one may exist at a time; while
// it lives the three signals no longer end the process on their own, and
// when it goes they act as they did before it came.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe or a handler could not be set up (error() says
    // why); the signals then act as they did before.
    bool isValid() const { return mValid; }
    QString error() const { return mError; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();
    void restore();

    QSocketNotifier *mNotifier = nullptr;
    bool mOwnsPipe = false;
    bool mValid = false;
    QString mError;
    struct sigaction mPrevious[3] = {};
    bool mInstalled[3] = {};
};

} // namespace vornet
