// SPDX-License-Identifier: MIT
#pragma once

#include "ActionFixtures.h"

#include "actions/FileActions.h"
#include "common/Fixtures.h"
#include "common/RecordingMessageService.h"
#include "files/FileServices.h"
#include "state/Counters.h"
#include "state/TargetTable.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <memory>

namespace vornet::test {

// A browsed folder and one target (slot 1) on whatever file systems a test
// puts them, wired to the file actions as the main window wires them.
struct FilingRig
{
    FilingRig(const QString &browsed, const QString &target, bool moveFiles = false)
        : pics(browsed)
        , target(target)
    {
        targets.setTargetDir(1, target);
        targets.setMoveFiles(moveFiles);
        view = std::make_unique<FolderView>(pics);
        resolver = std::make_unique<ScriptedResolver>(*view);
        actionsPtr
            = std::make_unique<actions::FileActions>(*view, counters, targets, files, messages, *resolver);
    }

    bool select(const QString &name)
    {
        view->rereadFileList();
        return view->select(name);
    }
    void fileIntoTarget()
    {
        view->cell = state::TargetNameCell(1);
        actionsPtr->StringGrid1Click();
    }

    QString pics;
    QString target;
    state::Counters counters { QLatin1Char('.') };
    state::TargetTable targets;
    files::FileServices files;
    RecordingMessageService messages;
    std::unique_ptr<FolderView> view;
    std::unique_ptr<ScriptedResolver> resolver;
    std::unique_ptr<actions::FileActions> actionsPtr;
};

} // namespace vornet::test
