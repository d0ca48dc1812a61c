// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

namespace vornet::files {
class FileServices;
}
namespace vornet::state {
class Counters;
}

namespace vornet::actions {

class DeleteOperation;
class FileListSelection;
class MessageService;
class PairMessages;
class PairResolver;
class PairView;
class RelocateOperation;
class SidecarCarrier;
class UndoHistory;

// The delete and the filing of the selected entry. An entry that stands for
// a RAW+JPEG pair is acted on file by file, the picture first and then its
// RAW, each through the same checked operation as a picture alone (with its
// own sidecars, counts and journal lines), and the two make one step for
// Undo. If the picture cannot be acted on, the RAW is left with it; if the
// RAW then cannot follow, one box names it and says why.
class PairOperation
{
public:
    PairOperation(PairView &view, PairResolver &resolver, PairMessages &messages, UndoHistory &history,
        state::Counters &counters, const files::FileServices &files, FileListSelection &selection,
        DeleteOperation &deletion, RelocateOperation &relocation, SidecarCarrier &sidecars);

    void DeleteClick();
    void StringGrid1Click();

private:
    // Runs act on the picture, then, when that happened, on its RAW.
    void eachFile(const QString &picture, const QString &raw, const std::function<void()> &act);
    void fileWithDuplicate(
        const QString &picture, const QString &raw, const QString &dir, bool pictureClashes);

    PairView &mView;
    PairResolver &mResolver;
    PairMessages &mMessages;
    UndoHistory &mHistory;
    state::Counters &mCounters;
    const files::FileServices &mFiles;
    FileListSelection &mSelection;
    DeleteOperation &mDelete;
    RelocateOperation &mRelocate;
    SidecarCarrier &mSidecars;
};

} // namespace vornet::actions
