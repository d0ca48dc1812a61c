// SPDX-License-Identifier: MIT
#include "SettingsStore.h"

#include "files/IniFile.h"
#include "state/Real48.h"
#include "state/RealFormat.h"

#include <QDir>

namespace vornet::state {

namespace {

const QString ScreenPosition = QStringLiteral("Screen Position");
const QString Options = QStringLiteral("Options");
const QString Other = QStringLiteral("Other");
const QString Targets = QStringLiteral("Targets");
const QString Statistics = QStringLiteral("Statistics");

QString targetNameKey(int slot)
{
    return QStringLiteral("Target %1 Name").arg(slot);
}

QString targetDirectoryKey(int slot)
{
    return QStringLiteral("Target %1 Directory").arg(slot);
}

} // namespace

QString SettingsStore::defaultFilePath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(configHome) + QStringLiteral("/VORN32.INI");
}

SettingsStore::SettingsStore(QString filePath, QChar decimalSeparator)
    : mFilePath(std::move(filePath))
    , mDecimalSeparator(decimalSeparator)
{ }

SettingsStore::~SettingsStore() = default;

SettingsStore::LoadResult SettingsStore::load()
{
    mLoaded = std::make_unique<files::IniFile>(mFilePath);
    const files::IniFile &ini = *mLoaded;
    LoadResult out;
    Settings &s = out.settings;

    auto readReal = [&](const QString &key) -> long double {
        const QString text = ini.readString(Statistics, key, QStringLiteral("0"));
        const std::optional<long double> value = parseStrict(text, mDecimalSeparator);
        if (!value) {
            // A hand-edited or foreign-locale total counts as 0; the rest of
            // the file still loads.
            out.errors << QStringLiteral("'%1' is not a valid floating point value").arg(text);
            return 0.0L;
        }
        return real48::round(*value);
    };

    s.Top = ini.readInteger(ScreenPosition, QStringLiteral("Top"), 100);
    s.Left = ini.readInteger(ScreenPosition, QStringLiteral("Left"), 100);
    s.DeleteOnConvert = ini.readBool(Options, QStringLiteral("Delete On Convert"), false);
    s.Totals.TotalFilesDeleted = ini.readInteger(Statistics, QStringLiteral("Total Files Deleted"), 0);
    s.Totals.TotalSpaceDeleted = readReal(QStringLiteral("Total Space Deleted"));
    s.Totals.TotalFilesTransferred = ini.readInteger(Statistics, QStringLiteral("Total Files Transfered"), 0);
    s.Totals.TotalSpaceTransferred = readReal(QStringLiteral("Total Space Transfered"));
    s.ShowStatistics = ini.readBool(Options, QStringLiteral("Show Statistics"), false);
    s.UseTargets = ini.readBool(Options, QStringLiteral("Use Targets"), false);
    s.ExtendedFileFormats = ini.readBool(Options, QStringLiteral("Extended File Formats"), false);
    s.MoveFiles = ini.readBool(Targets, QStringLiteral("Move Files"), false);
    for (int slot = 1; slot <= 4; ++slot) {
        s.TargetNames[slot - 1] = ini.readString(Targets, targetNameKey(slot), QStringLiteral("None"));
        s.TargetDirectories[slot - 1]
            = ini.readString(Targets, targetDirectoryKey(slot), QStringLiteral("Undefined"));
    }
    s.CurrentDirectory = savedCurrentDirectory();
    return out;
}

QString SettingsStore::savedCurrentDirectory() const
{
    const QString home = QDir::homePath();
    if (!mLoaded)
        return home;
    return mLoaded->readString(Other, QStringLiteral("Current Directory"), home);
}

SettingsStore::SaveOutcome SettingsStore::save(const Settings &s) const
{
    files::IniFile ini(mFilePath);
    SaveOutcome out { SaveResult::Saved, {}, {} };
    auto writeText = [&](const QString &section, const QString &key, const QString &value) {
        if (ini.writeString(section, key, value) == files::IniFile::WriteResult::RefusedLineBreak)
            out.refusedKeys << key;
    };

    ini.writeInteger(ScreenPosition, QStringLiteral("Top"), s.Top);
    ini.writeInteger(ScreenPosition, QStringLiteral("Left"), s.Left);
    ini.writeBool(Options, QStringLiteral("Delete On Convert"), s.DeleteOnConvert);
    ini.writeBool(Options, QStringLiteral("Show Statistics"), s.ShowStatistics);
    ini.writeBool(Options, QStringLiteral("Use Targets"), s.UseTargets);
    ini.writeBool(Options, QStringLiteral("Extended File Formats"), s.ExtendedFileFormats);
    writeText(Other, QStringLiteral("Current Directory"), s.CurrentDirectory);
    ini.writeBool(Targets, QStringLiteral("Move Files"), s.MoveFiles);
    ini.writeInteger(Statistics, QStringLiteral("Total Files Deleted"), s.Totals.TotalFilesDeleted);
    writeText(Statistics, QStringLiteral("Total Space Deleted"),
        formatGeneral(s.Totals.TotalSpaceDeleted, mDecimalSeparator));
    ini.writeInteger(Statistics, QStringLiteral("Total Files Transfered"), s.Totals.TotalFilesTransferred);
    writeText(Statistics, QStringLiteral("Total Space Transfered"),
        formatGeneral(s.Totals.TotalSpaceTransferred, mDecimalSeparator));
    for (int slot = 1; slot <= 4; ++slot) {
        writeText(Targets, targetNameKey(slot), s.TargetNames[slot - 1]);
        writeText(Targets, targetDirectoryKey(slot), s.TargetDirectories[slot - 1]);
    }

    if (ini.save().result != files::IniFile::SaveResult::Saved) {
        out.result = SaveResult::Failed;
        out.message = QStringLiteral("Unable to write to %1").arg(mFilePath);
    }
    return out;
}

} // namespace vornet::state
