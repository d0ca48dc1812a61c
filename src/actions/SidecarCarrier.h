// SPDX-License-Identifier: MIT
#pragma once

#include "actions/UndoStep.h"
#include "files/FileMask.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vornet::files {
class FileServices;
class Trash;
} // namespace vornet::files

namespace vornet::actions {

class ActionJournal;
class ActionWarnings;
class MessageService;
class UndoHistory;

// A picture's sidecars (files/Sidecars.h) follow it: after the picture's
// action they go the way it went, and after Undo took it back they come
// back. A sidecar that cannot follow stays where it is, the user is told,
// and the picture's action still counts as done. Sidecars are journalled
// and undone with their picture, but never counted.
class SidecarCarrier
{
public:
    // The way the sidecars go along: the way their picture went.
    enum class Way { Delete, Trash, Copy, Move };
    struct Plan
    {
        QStringList carried; // the acted-on picture's sidecars, full paths
        QStringList replaced; // Overwrite: the sidecars of the file it replaced
    };

    SidecarCarrier(const files::FileServices &files, const files::Trash &trash, MessageService &messages,
        ActionJournal &journal, ActionWarnings &warnings, UndoHistory &history);

    // The files that count as pictures, for the "<base>.xmp" that a RAW+JPEG
    // pair shares; every file does until it is set.
    void setPictureMask(const files::FileMask &mask) { mPictures = mask; }

    // The name of the picture acted on along with the next ones (the other
    // file of a RAW+JPEG pair), empty for none: it keeps no shared sidecar
    // from them.
    void setAlongWith(const QString &name) { mAlongWith = name; }
    // The sidecars of the picture at path, looked for now, while the folder
    // is as the list last read it, and given for it until forgetAhead(): the
    // other file of a RAW+JPEG pair, acted on after the one whose action
    // changes the folder (which would have it read again), along with it.
    void planAhead(const QString &path, const QString &alongWith);
    void forgetAhead() { mAhead.reset(); }

    // The full paths of the sidecars of the picture at path.
    QStringList sidecarsOf(const QString &picturePath) const;
    // After the picture's action is done and recorded: the replaced file's
    // sidecars go as it went (to the trash when replacedToTrash), then the
    // picture's go the way it went, to dest's folder under dest's name. What
    // went is added to the undo step just recorded; what stayed is named in
    // one warning.
    void carry(const Plan &plan, Way way, const QString &picture, const QString &dest, bool replacedToTrash);
    // After Undo took the picture back: its sidecars come back, last first.
    void bringBack(const UndoStep &step);

private:
    void removeSidecar(const QString &path, bool toTrash, const QString &picture,
        std::vector<SidecarChange> &changes, QStringList &stayed);
    void fileSidecar(const QString &path, bool move, const QString &picture, const QString &dest,
        std::vector<SidecarChange> &changes, QStringList &stayed);
    // Each kind of change taken back; what did not come back is added to stayed.
    void moveBack(const UndoStep &step, const SidecarChange &change, QStringList &stayed);
    void removeCopy(const SidecarChange &change, QStringList &stayed);
    void restoreTrashed(const SidecarChange &change, QStringList &stayed);

    const files::FileServices &mFiles;
    const files::Trash &mTrash;
    MessageService &mMessages;
    ActionJournal &mJournal;
    ActionWarnings &mWarnings;
    UndoHistory &mHistory;
    files::FileMask mPictures { QStringLiteral("*") };
    QString mAlongWith;
    struct Ahead
    {
        QString path;
        QStringList sidecars;
    };
    std::optional<Ahead> mAhead;
};

} // namespace vornet::actions
