// SPDX-License-Identifier: MIT
#include "FileListBox.h"

#include "controls/ListItemDelegate.h"
#include "files/FolderReader.h"
#include "files/Paths.h"

#include <QDir>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>

namespace vornet::controls {

// Lists the files of one folder and keeps the folder, the mask and the names in step with the rows
// on show. setDirectory(), setMask() and reread() hand their work to readInto(), which replaces
// that state once the folder has been read. Rows in the model and entries in mNames share one
// order, so a selected row doubles as an index into mNames. mProgramChange is raised while the
// program itself alters the selection, and the selectionChanged handler stays silent for that
// time.
FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
    , mModel(new QStringListModel(this))
{
    setItemDelegate(new ListItemDelegate(ItemHeight, 0, this));
    // Uniform rows let the view lay out ten thousand names without measuring each.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(mModel);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!mProgramChange)
            Q_EMIT selectedFileChanged();
    });
}

void FileListBox::entriesOf(const QStringList &files, QStringList &names, QStringList &partners) const
{
    partners.clear();
    if (!mGrouping) {
        names = files;
        return;
    }
    const QList<files::ListedPicture> entries = mGrouping(files);
    names.clear();
    names.reserve(entries.size());
    partners.reserve(entries.size());
    for (const files::ListedPicture &entry : entries) {
        names.append(entry.name);
        partners.append(entry.partner);
    }
}

FileListBox::ReadOutcome FileListBox::readInto(const QString &directory, const files::FileMask &mask)
{
    const files::FolderReader::Listing listing = files::FolderReader::files(directory, mask);
    if (listing.result != files::FolderReader::ReadResult::Read)
        return { ReadResult::Failed, listing.errorText };
    {
        const QScopedValueRollback guard(mProgramChange, true);
        mDirectory = directory;
        mMask = mask;
        entriesOf(listing.names, mNames, mPartners);
        selectionModel()->clear();
        mModel->setStringList(mNames);
        scrollToTop();
    }
    Q_EMIT listRead();
    Q_EMIT selectedFileChanged();
    return { ReadResult::Read, {} };
}

FileListBox::ReadOutcome FileListBox::setDirectory(const QString &path)
{
    // An absolute "/a/b/../c/" becomes "/a/c", so two spellings of one folder compare equal; other
    // paths are compared as given.
    const QString cleaned = path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : path;
    if (cleaned == mDirectory)
        return { ReadResult::Unchanged, {} };
    return readInto(cleaned, mMask);
}

FileListBox::ReadOutcome FileListBox::setMask(const QString &mask)
{
    const files::FileMask newMask(mask);
    if (newMask == mMask)
        return { ReadResult::Unchanged, {} };
    // With no folder yet the mask is just stored for the next setDirectory(); the outcome is
    // Unchanged because nothing was read.
    if (mDirectory.isEmpty()) {
        mMask = newMask;
        return { ReadResult::Unchanged, {} };
    }
    return readInto(mDirectory, newMask);
}

FileListBox::ReadOutcome FileListBox::setGrouping(Grouping grouping)
{
    mGrouping = std::move(grouping);
    return reread();
}

FileListBox::ReadOutcome FileListBox::reread()
{
    if (mDirectory.isEmpty())
        return { ReadResult::Unchanged, {} };
    return readInto(mDirectory, mMask);
}

FileListBox::ReadOutcome FileListBox::rereadKeepingSelection()
{
    if (mDirectory.isEmpty())
        return { ReadResult::Unchanged, {} };
    const files::FolderReader::Listing listing = files::FolderReader::files(mDirectory, mMask);
    const bool read = listing.result == files::FolderReader::ReadResult::Read;
    QStringList names;
    QStringList partners;
    entriesOf(read ? listing.names : QStringList(), names, partners);
    const ReadOutcome outcome { read ? ReadResult::Read : ReadResult::Failed, listing.errorText };
    if (names == mNames && partners == mPartners)
        return read ? ReadOutcome { ReadResult::Unchanged, {} } : outcome;
    const int selected = selectedIndex();
    const QString name = selected >= 0 ? mNames.at(selected) : QString();
    qsizetype index = -1;
    if (selected >= 0) {
        index = names.indexOf(name);
        if (index < 0)
            index = std::upper_bound(names.cbegin(), names.cend(), name, files::FolderReader::nameLess)
                - names.cbegin();
    }
    const bool selectionMoved = selected >= 0 && (index >= names.size() || names.at(index) != name);
    const int scrolled = verticalScrollBar()->value();
    {
        const QScopedValueRollback guard(mProgramChange, true);
        mNames = names;
        mPartners = partners;
        mModel->setStringList(mNames);
        updateGeometries();
        verticalScrollBar()->setValue(scrolled);
        if (index >= 0 && index < names.size()) {
            const QModelIndex target = mModel->index(int(index));
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
            scrollTo(target);
        }
    }
    if (selectionMoved)
        Q_EMIT selectedFileChanged();
    return outcome;
}

int FileListBox::selectedIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void FileListBox::setSelectedIndex(int index)
{
    const QScopedValueRollback guard(mProgramChange, true);
    // In an empty list count() is 0, so every index ends up here.
    if (index < 0 || index >= count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex target = mModel->index(index);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

QString FileListBox::fullPathOfSelected() const
{
    const int index = selectedIndex();
    if (index < 0)
        return {};
    const QString &name = mNames.at(index);
    return files::joinPath(mDirectory, name);
}

QString FileListBox::fullPathOfSelectedPartner() const
{
    const int index = selectedIndex();
    if (index < 0 || index >= mPartners.size() || mPartners.at(index).isEmpty())
        return {};
    return files::joinPath(mDirectory, mPartners.at(index));
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    // Key events arrive accepted, so the flag is cleared first; afterwards it tells whether a
    // receiver took the key. Receivers must be connected directly, as the event lives only for
    // this call.
    event->ignore();
    Q_EMIT keyPressed(event);
    if (event->isAccepted())
        return;
    QListView::keyPressEvent(event);
}

void FileListBox::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // The view puts its cursor on the first row when it gains the focus; with
    // nothing selected the first arrow key must then select that row, not
    // the one after it.
    if (selectedIndex() < 0 && currentIndex().isValid()) {
        const QScopedValueRollback guard(mProgramChange, true);
        // NoUpdate drops the cursor and leaves the selection alone.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

} // namespace vornet::controls
