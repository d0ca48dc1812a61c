// SPDX-License-Identifier: MIT
#include "DriveComboBox.h"

#include "files/FileNames.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace vornet::controls {

DriveComboBox::DriveComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    // The list is as wide as its longest entry, up to the screen; an entry
    // wider still keeps the start and the end of its path.
    view()->setTextElideMode(Qt::ElideMiddle);
    connect(this, &QComboBox::currentTextChanged, this, &QWidget::setToolTip);
    // Without a mount list the root alone is offered until the next read.
    refresh();
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString chosen = itemData(index, VolumeRole).toString();
        if (chosen.isEmpty() || chosen == mDrive)
            return;
        mDrive = chosen;
        Q_EMIT driveChanged(mDrive);
    });
}

files::MountTable::ReadOutcome DriveComboBox::refresh()
{
    const files::MountTable::ReadOutcome outcome = mTable.readFrom();
    fill();
    return outcome;
}

void DriveComboBox::fill()
{
    QStringList points = mTable.volumes();
    if (!mDrive.isEmpty() && !points.contains(mDrive)) {
        points.append(mDrive);
        std::sort(points.begin(), points.end());
    }
    const QSignalBlocker blocker(this);
    clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon, nullptr, this);
    for (const QString &point : points) {
        // The entry shows the path as text; the path itself, bytes that are
        // not UTF-8 included, is what a choice gives.
        const QString shown = files::displayName(point);
        addItem(icon, shown, point);
        setItemData(count() - 1, shown, Qt::ToolTipRole);
    }
    setCurrentIndex(findData(mDrive, VolumeRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Signals are blocked here, so the tooltip does not follow by itself.
    setToolTip(currentText());
}

files::MountTable::ReadOutcome DriveComboBox::setDirectory(const QString &path)
{
    // Volumes come and go, and the list is small: read it each time.
    const files::MountTable::ReadOutcome outcome = mTable.readFrom();
    mDrive = mTable.volumeHolding(path);
    fill();
    return outcome;
}

void DriveComboBox::showPopup()
{
    // A mount list that cannot be read drops down as it was last.
    refresh();
    QComboBox::showPopup();
    // With more volumes than the list shows at once, Qt sizes it for the
    // screen's width before it adds the scroll bar, and so lets it run past
    // the screen's edge; it is held to the screen here.
    QWidget *popup = view()->window();
    const QScreen *shownOn = popup->screen();
    if (popup == window() || !shownOn)
        return;
    const QRect screen = shownOn->availableGeometry();
    QRect fitted = popup->geometry();
    if (screen.contains(fitted))
        return;
    fitted.setWidth(qMin(fitted.width(), screen.width()));
    fitted.setHeight(qMin(fitted.height(), screen.height()));
    fitted.moveLeft(qBound(screen.left(), fitted.left(), screen.right() - fitted.width() + 1));
    fitted.moveTop(qBound(screen.top(), fitted.top(), screen.bottom() - fitted.height() + 1));
    popup->setGeometry(fitted);
}

QString DriveComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return elidedToFit(option);
}

QString DriveComboBox::elidedToFit(const QStyleOptionComboBox &option) const
{
    // Where the style draws the label: the edit field, after the icon and
    // the 4-pixel gap it leaves, less a pixel at each side.
    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return option.fontMetrics.elidedText(option.currentText, Qt::ElideMiddle, qMax(room, 0));
}

void DriveComboBox::paintEvent(QPaintEvent *)
{
    // QComboBox::paintEvent, with the label elided: the style would cut it
    // off at the arrow.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = elidedToFit(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace vornet::controls
