// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QTest>

namespace vornet::test {

// The control that the window root names so (its objectName), found the way
// a user finds it: by what it is, not by a member. The dialogs are children
// of the main window and reuse names (Label1, PMultiImage1 …), so controls
// inside another dialog do not count. A name that does not lead to exactly
// one control fails the test, and stops it: every line after would use it.
template <class T> T *child(const QObject *root, const char *name)
{
    QList<T *> found;
    const QList<T *> named = root->findChildren<T *>(QLatin1String(name));
    for (T *candidate : named) {
        bool inAnotherDialog = false;
        for (const QObject *up = candidate->parent(); up && up != root; up = up->parent())
            inAnotherDialog = inAnotherDialog || qobject_cast<const QDialog *>(up);
        if (!inAnotherDialog)
            found << candidate;
    }
    if (found.size() != 1) {
        const QByteArray why
            = QByteArray(found.isEmpty() ? "no control named " : "more than one control named ") + name
            + " of " + root->objectName().toUtf8();
        QTest::qFail(why.constData(), __FILE__, __LINE__);
        qFatal("%s", why.constData());
    }
    return found.front();
}

} // namespace vornet::test
