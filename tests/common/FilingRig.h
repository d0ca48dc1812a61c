// SPDX-License-Identifier: MIT
#pragma once

#include "actions/FileActions.h"
#include "common/ActionFixtures.h"
#include "common/Fixtures.h"
#include "common/RecordingMessageService.h"
#include "files/FileServices.h"
#include "files/Trash.h"
#include "state/Counters.h"
#include "state/Journal.h"
#include "state/TargetTable.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

namespace vornet::test {

// The browsed folder and the target of a fault loop: two folders of one
// temporary folder, or, across file systems, each on a tmpfs of 4 MiB of its
// own. error says why the mounts could not be made.
struct FaultLoopFolders
{
    explicit FaultLoopFolders(bool acrossFileSystems)
    {
        browsed = tmp.filePath(QStringLiteral("pics"));
        target = tmp.filePath(QStringLiteral("target"));
        if (!acrossFileSystems || !tmp.isValid())
            return;
        from = std::make_unique<TmpfsMount>(tmp.path(), 4 << 20, QStringLiteral("from"));
        to = std::make_unique<TmpfsMount>(tmp.path(), 4 << 20, QStringLiteral("to"));
        if (!from->isValid() || !to->isValid()) {
            error = QStringLiteral("cannot mount tmpfs: %1%2").arg(from->error(), to->error());
            return;
        }
        browsed = from->path() + QStringLiteral("/pics");
        target = to->path() + QStringLiteral("/target");
    }

    QTemporaryDir tmp;
    std::unique_ptr<TmpfsMount> from;
    std::unique_ptr<TmpfsMount> to;
    QString browsed;
    QString target;
    QString error;
};

// A browsed folder and the target table, wired to the file actions and the
// file services as the main window wires them.
struct FilingRig
{
    // In a scratch folder of its own: "pics" holding the given pictures (the
    // i-th of 1024 * (i + 2) bytes) and the empty targets "t1" to "t4".
    explicit FilingRig(const QStringList &pictures
        = { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") })
    {
        pics = tmp.filePath(QStringLiteral("pics"));
        QDir().mkpath(pics);
        for (int i = 0; i < pictures.size(); ++i)
            writeFile(pics + QLatin1Char('/') + pictures[i], QByteArray(1024 * (i + 2), char('a' + i)));
        for (int slot = 1; slot <= 4; ++slot) {
            const QString dir = tmp.filePath(QStringLiteral("t%1").arg(slot));
            QDir().mkpath(dir);
            targets.setTargetDir(slot, dir);
        }
        reset(pics);
    }

    // On folders the test put where it needs them: the browsed one, and
    // target as slot 1.
    FilingRig(const QString &browsed, const QString &target, bool moveFiles = false)
        : pics(browsed)
    {
        targets.setTargetDir(1, target);
        targets.setMoveFiles(moveFiles);
        reset(pics);
    }

    // Points the view (and so the file actions) at a browsed folder, listed
    // afresh; the counters, targets and messages stay.
    void reset(const QString &browsed)
    {
        actionsPtr.reset();
        resolver.reset();
        view = std::make_unique<FolderView>(browsed);
        resolver = std::make_unique<ScriptedResolver>(*view);
        actionsPtr = std::make_unique<actions::FileActions>(
            *view, counters, targets, files, messages, *resolver, trash, journal);
        actionsPtr->setDeleteToTrash(deleteToTrash);
    }

    // Lists the browsed folder again and selects a file as the user would.
    bool select(const QString &name)
    {
        view->rereadFileList();
        return view->select(name);
    }
    QString target(int slot) const { return targets.TargetDir(slot); }
    // A click on a target's name in the grid.
    void clickSlot(int slot)
    {
        view->cell = state::TargetNameCell(slot);
        actionsPtr->StringGrid1Click();
    }
    QStringList entries(const QString &dir) const
    {
        return QDir(dir).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir tmp;
    // The home trash in the scratch folder ($XDG_DATA_HOME/Trash), and the journal beside it.
    QString dataHome = tmp.filePath(QStringLiteral("data"));
    QString journalPath = tmp.filePath(QStringLiteral("state/vornet/journal.jsonl"));
    files::Trash trash { files::TrashEnvironment { tmp.path(), dataHome, uint(::geteuid()) } };
    state::Journal journal { journalPath };
    bool deleteToTrash = false; // given to the file actions at reset()
    QString pics;
    state::Counters counters { QLatin1Char('.') };
    state::TargetTable targets;
    files::FileServices files { TestTemporaryPrefix };
    RecordingMessageService messages;
    std::unique_ptr<FolderView> view;
    std::unique_ptr<ScriptedResolver> resolver;
    std::unique_ptr<actions::FileActions> actionsPtr;
};

} // namespace vornet::test
