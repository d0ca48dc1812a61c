// SPDX-License-Identifier: MIT
#pragma once

#include "MainFormFixture.h"
#include "dialogs/DialogFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace vornet::test {

// Helpers of the window tests of Delete to Trash and Undo.

inline QString homeTrash(const MainFormRig &rig, const QString &part)
{
    return rig.dataHome + QStringLiteral("/Trash/") + part;
}

// The .trashinfo the trash holds for a file of that original path.
inline QByteArray expectedInfoPath(const QString &recorded)
{
    return "Path=" + recorded.toUtf8().toPercentEncoding("/") + "\n";
}

// The journal's lines, each as its object.
inline QList<QJsonObject> journalOf(const QString &path)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : readFile(path).split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

inline bool turnOnTrash(MainFormRig &rig)
{
    return rig.chooseByMouse("DeleteToTrash1") && rig.action("DeleteToTrash1")->isChecked();
}

// Target 1 "Keep" holding an older b.jpg, the window up on a, b and c with b
// picked and (unless told otherwise) the trash on.
inline bool startWithDuplicate(
    MainFormRig &rig, const QByteArray &existing, bool moveFiles = false, bool trash = true)
{
    const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", moveFiles);
    return !keep.isEmpty() && writeFile(keep + QStringLiteral("/b.jpg"), existing) && startOnB(rig)
        && (!trash || turnOnTrash(rig));
}

inline void clickInDialog(ModalScript &script, const QByteArray &button)
{
    script.on("OverForm", [button](QDialog *dialog) {
        QTest::mouseClick(child<QPushButton>(dialog, button.constData()), Qt::LeftButton);
    });
}

} // namespace vornet::test
