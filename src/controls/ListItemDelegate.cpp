// SPDX-License-Identifier: MIT
#include "ListItemDelegate.h"

#include "files/FileNames.h"

namespace vornet::controls {

ListItemDelegate::ListItemDelegate(int rowHeight, int indent, QObject *parent)
    : QStyledItemDelegate(parent)
    , mRowHeight(rowHeight)
    , mIndent(indent)
{ }

int ListItemDelegate::offsetOf(const QModelIndex &index) const
{
    return qMax(0, index.data(DepthRole).toInt()) * mIndent;
}

void ListItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(shifted.rect.left() + offsetOf(index));
    QStyledItemDelegate::paint(painter, shifted, index);
}

QString ListItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Names are kept as the system gives them, bytes that are not UTF-8
    // included; only what is drawn replaces those.
    return files::displayName(QStyledItemDelegate::displayText(value, locale));
}

QSize ListItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return { natural.width() + offsetOf(index), mRowHeight };
}

} // namespace vornet::controls
