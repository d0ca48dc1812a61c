// SPDX-License-Identifier: MIT
#include "UndoHistory.h"

#include <QCoreApplication>

namespace vornet::actions {

void UndoHistory::push(std::unique_ptr<UndoStep> step)
{
    // Nothing before a barrier can be undone, now or later.
    if (step->isBarrier())
        mSteps.clear();
    mSteps.push_back(std::move(step));
    ++mPushes;
}

void UndoHistory::joinPair(quint64 pushesBefore, const state::Counters &now)
{
    // A barrier among them cleared the list before it.
    if (mPushes != pushesBefore + 2 || mSteps.size() < 2)
        return;
    std::unique_ptr<UndoStep> raw = takeLast();
    std::unique_ptr<UndoStep> picture = takeLast();
    const QList<state::CountedFile> pictureCounted
        = raw->counters.counted().mid(picture->counters.counted().size());
    const QList<state::CountedFile> rawCounted = now.counted().mid(raw->counters.counted().size());
    auto pair = std::make_unique<PairStep>(std::move(picture), std::move(raw));
    pair->pictureCounted = pictureCounted;
    pair->rawCounted = rawCounted;
    mSteps.push_back(std::move(pair));
}

std::unique_ptr<UndoStep> UndoHistory::takeLast()
{
    std::unique_ptr<UndoStep> step = std::move(mSteps.back());
    mSteps.pop_back();
    return step;
}

void UndoHistory::dropRefused(const state::Counters &now)
{
    // The last step's counters were taken before its action, so what was
    // counted since is its action's and that of the steps dropped after it,
    // in the order they were counted.
    const qsizetype before = mSteps.back()->counters.counted().size();
    const QList<state::CountedFile> counted = now.counted().mid(before);
    mSteps.pop_back();
    if (!mSteps.empty())
        mSteps.back()->laterCounted.append(counted);
}

QString UndoHistory::menuText() const
{
    return mSteps.empty() ? QCoreApplication::translate("vornet::UndoHistory", "Undo")
                          : mSteps.back()->menuText();
}

} // namespace vornet::actions
