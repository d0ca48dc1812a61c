// SPDX-License-Identifier: MIT
#include "DuplicateResolver.h"

namespace vornet::actions {

// Compares the raw number with the enum's own values, so 6 gives Overwrite, and a cast never
// yields an outcome outside the enum.
DuplicateOutcome duplicateOutcomeOf(int modalResult)
{
    switch (modalResult) {
    case int(DuplicateOutcome::Delete):
        return DuplicateOutcome::Delete;
    case int(DuplicateOutcome::Overwrite):
        return DuplicateOutcome::Overwrite;
    case int(DuplicateOutcome::Rename):
        return DuplicateOutcome::Rename;
    // Cancel's own value, 2, lands here too, as would 0; the caller then touches neither file.
    default:
        return DuplicateOutcome::Cancel;
    }
}

} // namespace vornet::actions
