// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

namespace vornet::controls {

// Draws list rows of one fixed height, each shifted right by its depth (the
// DepthRole value times the indent), for the folder lists.
class ListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int DepthRole = Qt::UserRole + 100;

    ListItemDelegate(int rowHeight, int indent, QObject *parent = nullptr);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;

private:
    int offsetOf(const QModelIndex &index) const;

    int mRowHeight;
    int mIndent;
};

} // namespace vornet::controls
