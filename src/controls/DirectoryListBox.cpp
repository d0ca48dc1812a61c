// SPDX-License-Identifier: MIT
#include "DirectoryListBox.h"

#include "controls/ListItemDelegate.h"
#include "files/FolderReader.h"
#include "files/Paths.h"
#include "files/SystemError.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>

#include <cerrno>

namespace vornet::controls {

namespace {

// Shows one folder as flat rows that carry their full path and depth as item data. A double-click
// or Enter passes the row's path to openByUser(), which calls setDirectory(). That reads the
// subfolders first and only on success replaces mDirectory, refills the rows and emits
// directoryChanged(). A direct caller of setDirectory() learns of a failure from the result alone;
// openByUser() turns it into openFailed().
constexpr int PathRole = Qt::UserRole + 1;
constexpr int Indent = 8;

} // namespace

DirectoryListBox::DirectoryListBox(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new ListItemDelegate(ItemHeight, Indent, this));
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(ItemHeight - 2, ItemHeight - 2));
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Taken first: a receiver of the signal may refill the list and so
        // delete the item.
        const QString target = item->data(PathRole).toString();
        Q_EMIT aboutToOpenByDoubleClick();
        openByUser(target);
    });
}

// A row outside the list, such as the -1 of no current row, gives an empty path, which
// openByUser() ignores.
QString DirectoryListBox::pathAt(int row) const
{
    const QListWidgetItem *entry = item(row);
    return entry ? entry->data(PathRole).toString() : QString();
}

DirectoryListBox::OpenOutcome DirectoryListBox::setDirectory(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return { OpenResult::Failed, files::systemErrorText(ENOENT) };
    const QString cleaned = QDir::cleanPath(path);
    // Compared after cleaning, so "/usr/" counts as unchanged while "/usr" is shown, and no signal
    // goes out. The first open always reads, as mDirectory is then empty and a cleaned absolute
    // path is not.
    if (cleaned == mDirectory)
        return { OpenResult::Unchanged, {} };
    const files::FolderReader::Listing listing = files::FolderReader::subfolders(cleaned);
    if (listing.result != files::FolderReader::ReadResult::Read)
        return { OpenResult::Failed, listing.errorText };
    // Set before the signal, so that a receiver asking directory() gets the new folder.
    mDirectory = cleaned;
    fill(cleaned, listing.names);
    Q_EMIT directoryChanged(mDirectory);
    return { OpenResult::Opened, {} };
}

void DirectoryListBox::fill(const QString &directory, const QStringList &subfolders)
{
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, this);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon, nullptr, this);
    auto addEntry = [this](const QString &text, const QString &path, int depth, const QIcon &icon) {
        auto *entry = new QListWidgetItem(icon, text);
        entry->setData(PathRole, path);
        entry->setData(ListItemDelegate::DepthRole, depth);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        addItem(entry);
    };

    clear();
    addEntry(QStringLiteral("/"), QStringLiteral("/"), 0, openIcon);
    QString walked = QStringLiteral("/");
    const QStringList levels = directory.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int depth = 0; depth < levels.size(); ++depth) {
        walked = files::joinPath(walked, levels[depth]);
        addEntry(levels[depth], walked, depth + 1, openIcon);
    }
    // Taken before the subfolders are added, when the last row is the opened folder. For
    // "/usr/share" the rows are "/", "usr" and "share" at depths 0 to 2, so row 2 becomes current
    // and the subfolders follow at depth 3.
    const int currentRow = count() - 1;
    for (const QString &name : subfolders)
        addEntry(name, files::joinPath(directory, name), int(levels.size()) + 1, closedIcon);
    setCurrentRow(currentRow, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(currentRow));
}

void DirectoryListBox::openByUser(const QString &target)
{
    if (target.isEmpty())
        return;
    const OpenOutcome outcome = setDirectory(target);
    if (outcome.result == OpenResult::Failed)
        Q_EMIT openFailed(outcome.errorText);
}

void DirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Keeps Enter from going on to the parent, where a dialog could press its default button.
        event->accept();
        openByUser(pathAt(currentRow()));
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace vornet::controls
