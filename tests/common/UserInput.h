// SPDX-License-Identifier: MIT
#pragma once

#include "controls/DirectoryListBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// What a user does with the keyboard and the mouse, as real input events.
namespace vornet::test {

// Types into a field the way a user does: click into it, select all and
// type over it. It types over something first, so that even an empty text
// is an edit.
inline void retype(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Retypes the field, then leaves it with Tab (which runs a field's exit check).
inline void retypeAndLeave(QLineEdit *field, const QString &text)
{
    retype(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// The row of a folder in a directory list; -1 when it is not listed.
inline int rowOf(const controls::DirectoryListBox *list, const QString &path)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->pathAt(row) == path)
            return row;
    }
    return -1;
}

// A folder opened the way a user does: scroll to its row, click it, then
// double-click it.
inline void openRow(controls::DirectoryListBox *list, int row)
{
    list->scrollToItem(list->item(row));
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// Goes to a folder in a directory list as a user does, by double-clicks
// only: up the path shown to the deepest folder that leads there, then down
// through the subfolders. False when the way is not listed.
inline bool browseTo(controls::DirectoryListBox *list, const QString &folder)
{
    for (int step = 0; step < 100 && list->directory() != folder; ++step) {
        int next = -1;
        for (int row = 0; row < list->count(); ++row) {
            const QString path = list->pathAt(row);
            const QString inside = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
            const bool leads = path == folder || folder.startsWith(inside);
            if (leads && path != list->directory() && (next < 0 || path.size() > list->pathAt(next).size()))
                next = row;
        }
        if (next < 0)
            return false;
        openRow(list, next);
    }
    return list->directory() == folder;
}

// When a dialog closes, a desktop's window manager makes the window beneath
// it active again; the offscreen platform has none, and no window is active
// then. This does the window manager's part, so that keys have a window to
// go to.
inline bool activateAgain(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Chooses an entry of a combo box as a user does: a click drops its list
// down, a click on the entry chooses it. False when the list did not drop
// down, or the entry is not in it (the list is then closed with Escape).
inline bool chooseFromList(QComboBox *combo, const QString &text)
{
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitFor([view] { return view->window()->isVisible(); }, 5000))
        return false;
    // Dropping down may read the entries afresh (the volume selector does).
    const int index = combo->findText(text);
    if (index < 0) {
        QTest::keyClick(view, Qt::Key_Escape);
        return false;
    }
    const QModelIndex entry = view->model()->index(index, combo->modelColumn());
    view->scrollTo(entry);
    // The pointer comes to the entry first, as a user's does, which lights
    // it up; the dropped-down list takes no click before the pointer moved
    // in it.
    const QPoint centre = view->visualRect(entry).center();
    QTest::mouseMove(view->viewport(), centre);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    return QTest::qWaitFor([view] { return !view->window()->isVisible(); }, 5000);
}

} // namespace vornet::test
