// SPDX-License-Identifier: MIT
#pragma once

#include "actions/DuplicateResolver.h"

#include <optional>

namespace vornet::actions {

class MainWindowView;

// The duplicate dialog as the relocate operation sees it. For a RAW+JPEG
// pair the dialog comes up once, and its choice is the answer for both
// files: a new name typed for one gives the other the same base.
class PairResolver : public DuplicateResolver
{
public:
    PairResolver(DuplicateResolver &dialog, const MainWindowView &view)
        : mDialog(dialog)
        , mView(view)
    { }

    // From now on the dialog is not shown: outcome is the answer, and
    // newName the name typed for the file named asked.
    void answer(DuplicateOutcome outcome, const QString &asked, const QString &newName);
    // The answer is given once for each file: should the same file's
    // action need the dialog again (an Overwrite the target refused), the
    // dialog comes up.
    void nextFile() { mUsed = false; }
    // The dialog is shown again.
    void clear() { mAnswer.reset(); }

    void prepare(const QString &existingFile, const QString &targetDirectory) override;
    DuplicateOutcome show() override;
    // The name for the selected file: the one typed, or the same base with
    // the file's own extension.
    QString newName() const override;

private:
    struct Answer
    {
        DuplicateOutcome outcome;
        QString asked;
        QString newName;
    };
    DuplicateResolver &mDialog;
    const MainWindowView &mView;
    std::optional<Answer> mAnswer;
    bool mUsed = false;
};

} // namespace vornet::actions
