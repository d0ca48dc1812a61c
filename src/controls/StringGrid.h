// SPDX-License-Identifier: MIT
#pragma once

#include <QTableWidget>

namespace vornet::controls {

// A grid of text cells that are not editable, with no headers or scroll bars,
// the focused cell drawn as selected. A click on a cell and a move of the
// current cell with the keys both report cellChosen(); a change of the
// current cell made by the program reports nothing.
class StringGrid : public QTableWidget
{
    Q_OBJECT
public:
    StringGrid(int rows, int columns, QWidget *parent = nullptr);

    QString cellText(int column, int row) const;
    void setCellText(int column, int row, const QString &text);
    void setCellToolTip(int column, int row, const QString &text);
    // Default column width and row height, as the form library sized them.
    void setDefaultCellSize(int columnWidth, int rowHeight);

Q_SIGNALS:
    void cellChosen(int column, int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace vornet::controls
