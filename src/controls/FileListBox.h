// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileMask.h"
#include "files/RawJpegPairs.h"

#include <QListView>
#include <QString>
#include <QStringList>

#include <functional>

class QStringListModel;

namespace vornet::controls {

// The picture list: the ordinary, non-hidden files of one folder whose names
// the mask admits, sorted by name without regard to letter case.
//
// Every re-read clears the selection and emits selectedFileChanged() once; a
// selection made by the user's mouse or keys emits it too, one made by the
// program through setSelectedIndex() does not. A re-read that follows a
// change on the disk (rereadKeepingSelection) keeps the selection instead.
class FileListBox : public QListView
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 13;

    enum class ReadResult { Read, Unchanged, Failed };
    struct ReadOutcome
    {
        ReadResult result;
        QString errorText; // the system's reason when the folder cannot be read
    };

    explicit FileListBox(QWidget *parent = nullptr);

    // Reads the folder when it differs from the current one. A folder that
    // cannot be read leaves the list showing the folder and entries it had.
    ReadOutcome setDirectory(const QString &path);
    QString directory() const { return mDirectory; }

    // Re-reads the current folder when the mask differs from the current one.
    ReadOutcome setMask(const QString &mask);
    QString mask() const { return mMask.text(); }

    // Entries that stand for a second file beside their own: given the
    // folder's matching names in the list's order, the entries to list, each
    // with the file it stands for too. Without one, each file is an entry.
    using Grouping = std::function<QList<files::ListedPicture>(const QStringList &names)>;
    // Re-reads the current folder with the grouping (none when empty).
    ReadOutcome setGrouping(Grouping grouping);
    bool isGrouped() const { return bool(mGrouping); }

    // Reads the current folder again; a folder that has vanished fails and
    // the entries stay as they were.
    ReadOutcome reread();

    // Reads the current folder again after another program changed it, the
    // user's place kept: the selected file stays selected while it is
    // listed; once it left, the entry that now follows its place is selected
    // (nothing when none does, as after a delete of the last), and
    // selectedFileChanged() is emitted. The rows in view stay where they
    // were. Unchanged when the folder lists as before. A folder that can no
    // longer be read fails and empties the list: nothing shown may be acted
    // on as though it were still there.
    ReadOutcome rereadKeepingSelection();

    int count() const { return int(mNames.size()); }
    QStringList names() const { return mNames; }
    // -1 when nothing is selected.
    int selectedIndex() const;
    // Selects and scrolls to the row without emitting selectedFileChanged(); an
    // index out of range clears the selection.
    void setSelectedIndex(int index);
    // The folder and the selected name joined by one "/"; empty when nothing
    // is selected.
    QString fullPathOfSelected() const;
    // The file the selected entry stands for beside its own, joined as
    // above; empty when there is none or nothing is selected.
    QString fullPathOfSelectedPartner() const;

Q_SIGNALS:
    void selectedFileChanged();
    // The list was read afresh (a folder, a mask, a re-read), the selection
    // cleared; not emitted by rereadKeepingSelection().
    void listRead();
    // Every key press reaches this first with the event ignored; a receiver
    // that accepts it (the owner's Del handling) keeps the list from acting
    // on it.
    void keyPressed(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    ReadOutcome readInto(const QString &directory, const files::FileMask &mask);
    // The folder's matching names as the list's entries, and what each
    // stands for beside its own file.
    void entriesOf(const QStringList &files, QStringList &names, QStringList &partners) const;

    QStringListModel *mModel;
    QString mDirectory;
    files::FileMask mMask;
    Grouping mGrouping;
    QStringList mNames;
    QStringList mPartners; // by entry; empty for an entry that stands for its own file alone
    bool mProgramChange = false;
};

} // namespace vornet::controls
