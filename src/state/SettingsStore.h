// SPDX-License-Identifier: MIT
#pragma once

#include "state/Counters.h"
#include "state/TargetTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace vornet::files {
class IniFile;
}

namespace vornet::state {

// Everything the settings file remembers between runs, as plain values. A
// default Settings holds what a file without the key gives, except that the
// folder browsed last is then the user's home folder.
struct Settings
{
    int Top = 100;
    int Left = 100;
    bool DeleteOnConvert = false;
    bool ShowStatistics = false;
    bool UseTargets = false;
    bool ExtendedFileFormats = false;
    QString CurrentDirectory; // the folder browsed at the last exit
    bool MoveFiles = false;
    std::array<QString, TargetTable::SlotCount> TargetNames { NoTargetName, NoTargetName, NoTargetName,
        NoTargetName };
    std::array<QString, TargetTable::SlotCount> TargetDirectories { UndefinedTargetDir, UndefinedTargetDir,
        UndefinedTargetDir, UndefinedTargetDir };
    LifetimeTotals Totals;
};

// Loads and saves "VORN32.INI" in the fixed order and value forms.
class SettingsStore
{
public:
    // $XDG_CONFIG_HOME/VORN32.INI, or ~/.config/VORN32.INI.
    static QString defaultFilePath();

    SettingsStore(QString filePath, QChar decimalSeparator);
    ~SettingsStore();

    QString filePath() const { return mFilePath; }

    struct LoadResult
    {
        Settings settings;
        // Messages for the standard error box (a stored total that is not a
        // number); loading went on past each of them.
        QStringList errors;
    };
    // Opens the file; the object opened here stays for the rest of the run
    // (the saved folder is read from it again at the first activation).
    LoadResult load();

    // "Current Directory" from the file as it was at load; the user's home
    // folder when absent.
    QString savedCurrentDirectory() const;

    enum class SaveResult { Saved, Failed };
    struct SaveOutcome
    {
        SaveResult result;
        QString message; // "Unable to write to …" when the save failed
        QStringList refusedKeys; // values with a line break, which kept what the file held
    };
    // Writes rows 1 to 20 into the file as it is now on disk, in one atomic replacement.
    SaveOutcome save(const Settings &settings) const;

private:
    QString mFilePath;
    QChar mDecimalSeparator;
    std::unique_ptr<files::IniFile> mLoaded;
};

} // namespace vornet::state
