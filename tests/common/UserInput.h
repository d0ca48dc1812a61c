// SPDX-License-Identifier: MIT
#pragma once

#include "controls/DirectoryListBox.h"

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

// A folder opened the way a user does: click its row, then double-click it.
inline void openRow(controls::DirectoryListBox *list, int row)
{
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

} // namespace vornet::test
