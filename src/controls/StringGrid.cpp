// SPDX-License-Identifier: MIT
#include "StringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vornet::controls {

// Sets up a fixed grid and reports the cells a user picks. Each cell gets its item here, because
// the text and tooltip setters skip a cell that has none. The key and mouse handlers let
// QTableWidget act first and then emit cellChosen() from the resulting position.
StringGrid::StringGrid(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setTabKeyNavigation(false);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *item = new QTableWidgetItem;
            // Leaving out the editable flag makes the items themselves read-only, besides the
            // view's edit triggers.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(r, c, item);
        }
    }
    setCurrentCell(0, 0);
}

// Column comes first here and in the signal, but QTableWidget takes the row first, so the
// arguments swap. A position outside the grid has no item and gives an empty string.
QString StringGrid::cellText(int column, int row) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

void StringGrid::setCellText(int column, int row, const QString &text)
{
    if (QTableWidgetItem *cell = item(row, column))
        cell->setText(text);
}

void StringGrid::setCellToolTip(int column, int row, const QString &text)
{
    if (QTableWidgetItem *cell = item(row, column))
        cell->setToolTip(text);
}

void StringGrid::setDefaultCellSize(int columnWidth, int rowHeight)
{
    // The minimum goes down first, so that sizes as small as one pixel are within the headers'
    // allowed range.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(columnWidth);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    // Existing columns and rows are set one by one, so any that had been resized individually get
    // the new size too.
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, columnWidth);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, rowHeight);
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    // Noted before the base class moves the current cell; Left in the first column, for example,
    // changes nothing and so reports nothing.
    const int row = currentRow();
    const int column = currentColumn();
    QTableWidget::keyPressEvent(event);
    const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right
        || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && (currentRow() != row || currentColumn() != column))
        Q_EMIT cellChosen(currentColumn(), currentRow());
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // Clicking the cell that is already current still reports it, unlike an arrow key that does
    // not move.
    setCurrentCell(index.row(), index.column());
    Q_EMIT cellChosen(index.column(), index.row());
}

} // namespace vornet::controls
