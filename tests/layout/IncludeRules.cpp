// SPDX-License-Identifier: MIT
#include "IncludeRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vornet::test {

namespace {

// Each folder with the folders it points at directly.
const QHash<QString, QStringList> &arrows()
{
    // Built once, on the first call. A folder without arrows, such as files, still needs its
    // entry, because isKnownFolder() goes by the keys.
    static const QHash<QString, QStringList> table {
        { QStringLiteral("app"), { QStringLiteral("mainwindow") } },
        { QStringLiteral("mainwindow"), { QStringLiteral("dialogs") } },
        { QStringLiteral("dialogs"), { QStringLiteral("controls"), QStringLiteral("actions") } },
        { QStringLiteral("actions"), { QStringLiteral("state"), QStringLiteral("imaging") } },
        { QStringLiteral("state"), { QStringLiteral("files") } },
        { QStringLiteral("controls"), { QStringLiteral("imaging") } },
        { QStringLiteral("imaging"), { QStringLiteral("files") } },
        { QStringLiteral("files"), {} },
    };
    return table;
}

// Gives "imaging" for "imaging/pcx/Pcx.cpp", so subfolders count as part of their top folder. A
// file directly under the root gives its own name, which is no known folder and is therefore
// reported.
QString firstComponent(const QString &relativePath)
{
    return relativePath.section(QLatin1Char('/'), 0, 0);
}

} // namespace

bool isKnownFolder(const QString &folder)
{
    return arrows().contains(folder);
}

// Walks the arrows from fromFolder until toFolder turns up or nothing is left. From dialogs to
// files it takes actions, then imaging, then files. A folder may always include itself, and an
// unknown fromFolder has no arrows and reaches nothing else.
bool mayInclude(const QString &fromFolder, const QString &toFolder)
{
    if (fromFolder == toFolder)
        return true;
    QSet<QString> seen;
    QStringList todo = arrows().value(fromFolder);
    while (!todo.isEmpty()) {
        const QString folder = todo.takeLast();
        if (folder == toFolder)
            return true;
        // imaging can be reached through both controls and actions; seen keeps it from being
        // expanded twice and would also end the walk if the table ever held a circle.
        if (!seen.contains(folder)) {
            seen.insert(folder);
            todo += arrows().value(folder);
        }
    }
    return false;
}

QStringList includeViolations(const QString &srcRoot)
{
    // "…", or <…> naming a folder of the layout: the compiler finds either
    // spelling through the same include roots.
    static const QRegularExpression includeLine(
        QStringLiteral(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re"));
    const QDir root(srcRoot);
    QStringList violations;
    QStringList paths;
    QDirIterator it(srcRoot, { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << root.relativeFilePath(it.next());
    paths.sort();
    for (const QString &path : paths) {
        const QString folder = firstComponent(path);
        if (!isKnownFolder(folder)) {
            violations << QStringLiteral("%1: lies in no folder of the layout").arg(path);
            continue;
        }
        QFile file(root.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            violations << QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
            continue;
        }
        int lineNumber = 0;
        while (!file.atEnd()) {
            ++lineNumber;
            const QString line = QString::fromUtf8(file.readLine());
            const QRegularExpressionMatch match = includeLine.match(line);
            if (!match.hasMatch())
                continue;
            const bool angled = match.capturedLength(2) > 0;
            const QString included = angled ? match.captured(2) : match.captured(1);
            // <QString>, <libraw/libraw.h>: not ours.
            if (angled && !isKnownFolder(firstComponent(included)))
                continue;
            const QString spelled = angled ? QLatin1Char('<') + included + QLatin1Char('>')
                                           : QLatin1Char('"') + included + QLatin1Char('"');
            const QString where = QStringLiteral("%1:%2: includes %3").arg(path).arg(lineNumber).arg(spelled);
            // A quoted name without a folder is the including file's neighbour.
            const QString beside = QFileInfo(path).path() + QLatin1Char('/') + included;
            QString target;
            if (!angled && QFileInfo::exists(root.filePath(beside)))
                target = QDir::cleanPath(beside);
            else if (QFileInfo::exists(root.filePath(included)))
                target = QDir::cleanPath(included);
            if (target.isEmpty() || target.startsWith(QLatin1String(".."))) {
                violations << where + QStringLiteral(" (no such file in src/)");
                continue;
            }
            const QString targetFolder = firstComponent(target);
            if (!mayInclude(folder, targetFolder))
                violations << where + QStringLiteral(" (%1 may not include %2)").arg(folder, targetFolder);
        }
    }
    return violations;
}

} // namespace vornet::test
