// SPDX-License-Identifier: MIT
#include "mainwindow/MainFormFixture.h"

#include "common/TestRegistry.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

using namespace vornet;
using namespace vornet::test;

namespace {

// The types of the shared MIME database as Debian's shared-mime-info ships
// them, without what other packages add.
const QString FreedesktopTypes = QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml");

struct MimeType
{
    QString name;
    QList<QRegularExpression> globs;
    QStringList globTexts;
    QStringList aliases;
};

// The database's types with their file-name globs; an error text when it
// cannot be read.
QString readMimeTypes(QList<MimeType> &types)
{
    QFile file(FreedesktopTypes);
    if (!file.open(QIODevice::ReadOnly))
        return FreedesktopTypes + QStringLiteral(": ") + file.errorString();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("mime-type")) {
            types.append({ attributes.value(QLatin1String("type")).toString(), {}, {}, {} });
        } else if (types.isEmpty()) {
            continue;
        } else if (xml.name() == QLatin1String("glob")) {
            const QString pattern = attributes.value(QLatin1String("pattern")).toString();
            // Globs match regardless of letter case unless marked otherwise.
            const bool caseSensitive
                = attributes.value(QLatin1String("case-sensitive")) == QLatin1String("true");
            types.last().globs.append(
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                    caseSensitive ? QRegularExpression::NoPatternOption
                                  : QRegularExpression::CaseInsensitiveOption));
            types.last().globTexts.append(pattern);
        } else if (xml.name() == QLatin1String("alias")) {
            types.last().aliases.append(attributes.value(QLatin1String("type")).toString());
        }
    }
    if (xml.hasError())
        return FreedesktopTypes + QStringLiteral(": ") + xml.errorString();
    return {};
}

// The types the launcher names in its MimeType key.
QStringList launcherTypes(const QString &desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("MimeType=")))
            return line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

// A file manager offers Vornet for the types its launcher names. Those must
// be exactly the types of the files its list shows with Extended File
// Formats on: a suffix the list takes with no type in the launcher is a
// picture Vornet opens but is never offered for, and a type it names for no
// suffix the list takes opens a folder in which the picture is not listed.
class OpenWithTypesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launcherNamesTheTypesOfTheListedFiles()
    {
        if (!QFile::exists(FreedesktopTypes))
            QSKIP("shared-mime-info is not installed (scripts/deps.sh installs it)");
        QList<MimeType> types;
        const QString failed = readMimeTypes(types);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        QVERIFY(types.size() > 500);

        // A file for every suffix the database knows, in a folder the window
        // opens.
        MainFormRig rig;
        QSet<QString> made;
        static const QRegularExpression suffixGlob(QStringLiteral("^\\*\\.([^*?\\[\\]/]+)$"));
        for (const MimeType &type : std::as_const(types)) {
            for (const QString &glob : type.globTexts) {
                const QRegularExpressionMatch suffix = suffixGlob.match(glob);
                const QString name = QStringLiteral("t.") + suffix.captured(1);
                if (!suffix.hasMatch() || made.contains(name))
                    continue;
                QVERIFY2(writeFile(rig.picture(name), {}), qPrintable(name));
                made.insert(name);
            }
        }
        rig.start();
        QVERIFY2(rig.chooseByMouse("ExtendedFileFormats1"), "the Options menu did not open and close");
        QVERIFY(rig.action("ExtendedFileFormats1")->isChecked());
        const QStringList listed = rig.list()->names();
        QVERIFY(listed.contains(QStringLiteral("t.jpg")));
        QVERIFY(listed.contains(QStringLiteral("t.nef")));

        // Every type that names a listed file by its glob is one the
        // launcher must name, by its own name.
        QMap<QString, QStringList> wanted; // type, the listed files it names
        for (const QString &name : listed) {
            for (const MimeType &type : std::as_const(types)) {
                for (const QRegularExpression &glob : type.globs) {
                    if (glob.match(name).hasMatch()) {
                        wanted[type.name].append(name);
                        break;
                    }
                }
            }
        }
        const QStringList named = launcherTypes(QStringLiteral(VORNET_DESKTOP_FILE));
        QStringList faults;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (!named.contains(it.key()))
                faults << QStringLiteral("the list shows %1, of type %2, which the launcher does not name")
                              .arg(it.value().join(QLatin1String(", ")), it.key());
        }
        // An alias is named beside its type where libmagic gives it (file
        // says image/heic and image/x-pcx), because xdg-mime, outside GNOME
        // and KDE, looks up the name it is given without resolving aliases.
        for (const QString &name : named) {
            if (wanted.contains(name))
                continue;
            QString canonical;
            for (const MimeType &type : std::as_const(types)) {
                if (type.aliases.contains(name))
                    canonical = type.name;
            }
            if (canonical.isEmpty())
                faults
                    << QStringLiteral("the launcher names %1, the type of no file the list shows").arg(name);
            else if (!wanted.contains(canonical))
                faults << QStringLiteral(
                    "the launcher names %1, an alias of %2, the type of no file the list shows")
                              .arg(name, canonical);
        }
        if (named.size() != QSet<QString>(named.cbegin(), named.cend()).size())
            faults << QStringLiteral("the launcher names a type twice");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        for (const char *type : { "image/jpeg", "image/heif", "image/heic", "image/x-nikon-nef",
                 "image/vnd.zbrush.pcx", "image/x-adobe-dng", "image/x-canon-cr3" })
            QVERIFY2(named.contains(QLatin1String(type)), type);
    }
};

VORNET_TEST(OpenWithTypesTest)
#include "tst_openwithtypes.moc"
