// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vornet {

// Ends the program on request (a termination signal) as closing its main
// window does, without cutting into what is under way. request() ends every
// modal window as its close box does (Cancel) and asks every running event
// loop to return; a modal window opened while they return ends at once.
// The handlers under those loops (a file action with its duplicate dialog,
// a message box) so run to their end, and the main window is closed by
// finish(), called once the application's own event loop has returned:
// outside every handler and modal loop. A picture still decoding then is
// dropped by the close; its worker is waited for a bounded time at the
// program's last step (LoaderService::shutDown()).
class EndOnRequest : public QObject
{
    Q_OBJECT
public:
    explicit EndOnRequest(QWidget *mainWindow, QObject *parent = nullptr);

    bool isRequested() const { return mRequested; }

public Q_SLOTS:
    // Any number of times: a request while the end is under way ends the
    // modal windows that came up meanwhile (a box about the settings file)
    // and changes nothing else.
    void request();

public:
    // After QApplication::exec() has returned: closes the main window when
    // the end was requested and the window is still open. Its close saves
    // the settings once, however often it was asked for.
    void finish();

private:
    QPointer<QWidget> mMainWindow;
    bool mRequested = false;
};

} // namespace vornet
