// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::actions {

// The modal results of the duplicate-name dialog.
enum class DuplicateOutcome { Delete = 7, Overwrite = 6, Rename = 4, Cancel = 2 };

// Maps a dialog's modal result onto an outcome; anything unknown is Cancel.
DuplicateOutcome duplicateOutcomeOf(int modalResult);

// The duplicate-name dialog as the relocate operation uses it.
class DuplicateResolver
{
public:
    virtual ~DuplicateResolver() = default;

    // Gets ready for one showing: the incoming view takes a copy of the main
    // preview's picture (no second decoding), the existing view loads
    // existingFile (which drives the main window's busy state), the dialog is
    // centred on the main window and remembers the target folder.
    virtual void prepare(const QString &existingFile, const QString &targetDirectory) = 0;
    virtual DuplicateOutcome show() = 0;
    // The new-name field, for Rename.
    virtual QString newName() const = 0;
};

} // namespace vornet::actions
