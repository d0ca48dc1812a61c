// SPDX-License-Identifier: MIT
#pragma once

#include "actions/UndoStep.h"
#include "state/Counters.h"

#include <QString>

#include <memory>
#include <vector>

namespace vornet::actions {

// The actions of this run, last first. Undo takes them back strictly in
// that order; a barrier (something that cannot be undone) hides everything
// before it for good. A step whose undo can never succeed is taken off
// without being undone, which uncovers the one before it.
class UndoHistory
{
public:
    void push(std::unique_ptr<UndoStep> step);
    bool isEmpty() const { return mSteps.empty(); }
    // The step Undo would take back; only when not empty.
    const UndoStep &last() const { return *mSteps.back(); }
    UndoStep &last() { return *mSteps.back(); }
    // The last step, off the list; only when not empty.
    std::unique_ptr<UndoStep> takeLast();
    // Takes the last step off without undoing it; now are the counters as
    // they are, with what its action counted.
    void dropRefused(const state::Counters &now);
    // How many steps were ever pushed: an action that pushed none did not happen.
    quint64 pushes() const { return mPushes; }
    // The last two steps, those of a RAW+JPEG pair's picture and then its
    // RAW, become one; now are the counters as they are after both. Nothing
    // changes unless both are on the list.
    void joinPair(quint64 pushesBefore, const state::Counters &now);
    // Puts step in the place of the last one.
    void replaceLast(std::unique_ptr<UndoStep> step) { mSteps.back() = std::move(step); }
    // A step lies before the last one.
    bool hasStepBeforeLast() const { return mSteps.size() > 1; }
    // "Undo" alone when there is nothing to undo.
    QString menuText() const;

private:
    std::vector<std::unique_ptr<UndoStep>> mSteps;
    quint64 mPushes = 0;
};

} // namespace vornet::actions
