// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <memory>

namespace vornet {

class MainFormUi;

// The main window's busy state while a shown picture decodes: the gauge
// shows the progress, the browsing controls, the target grid and the Delete
// button are disabled, and the cursor is the hourglass. The input already
// waiting when a picture shows without one (read ahead) is dropped as the
// busy state would have refused it.
class BusyState
{
public:
    explicit BusyState(const MainFormUi &ui);
    ~BusyState();

    // Busy while the gauge shows.
    bool isBusy() const;
    // Moves the gauge, busy below 100.
    void showProgress(int percent);

    // Drops the input waiting now, for a few turns of the event loop.
    void dropWaitingInput();
    bool dropsWaitingInput() const;

private:
    class WaitingInputDrop;

    void BeginBusy();
    void EndBusy();

    const MainFormUi &mUi;
    bool mBusyCursor = false;
    std::unique_ptr<WaitingInputDrop> mInputDrop;
};

} // namespace vornet
