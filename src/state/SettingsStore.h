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
    // An addition of this program: saved only when on, or when the file
    // has the key already, so that a file of a user who never turned it on
    // is written as it always was.
    bool DeleteToTrash = false;
    // A RAW+JPEG pair listed and acted on as one picture; saved as
    // DeleteToTrash is.
    bool RawJpegAsOne = false;
    QString CurrentDirectory; // the folder browsed at the last exit
    bool MoveFiles = false;
    std::array<QString, TargetTable::SlotCount> TargetNames { NoTargetName, NoTargetName, NoTargetName,
        NoTargetName };
    std::array<QString, TargetTable::SlotCount> TargetDirectories { UndefinedTargetDir, UndefinedTargetDir,
        UndefinedTargetDir, UndefinedTargetDir };
    LifetimeTotals Totals;
};

// Why the settings file is not used in this run: the program then runs on
// the defaults and does not save over the file.
enum class SettingsFileProblem {
    None,
    NoHomeFolder, // no place for the file is known
    NotRegular, // a FIFO, a device or a folder stands in its place
    TooLarge, // larger than a settings file can sensibly be
    Unreadable, // it could not be opened or read
};

// Loads and saves "VORN32.INI" in the fixed order and value forms.
class SettingsStore
{
public:
    // $XDG_CONFIG_HOME/VORN32.INI, or VORN32.INI in the ".config" folder of
    // the user's home; empty when the user has no home folder.
    static QString defaultFilePath();

    // An empty filePath: there is no settings file (no home folder).
    SettingsStore(QString filePath, QChar decimalSeparator);
    ~SettingsStore();

    QString filePath() const { return mFilePath; }

    struct LoadResult
    {
        Settings settings;
        // Messages for the standard error box (a stored total that is not a
        // number); loading went on past each of them.
        QStringList errors;
        SettingsFileProblem problem = SettingsFileProblem::None;
        QString problemReason; // the system's reason for Unreadable
    };
    // Opens the file; the object opened here stays for the rest of the run
    // (the saved folder is read from it again at the first activation).
    LoadResult load();

    // "Current Directory" from the file as it was at load; the user's home
    // folder when absent.
    QString savedCurrentDirectory() const;

    enum class SaveResult {
        Saved,
        Failed,
        NotSaved, // the file was not used in this run (see load), so it is left alone
    };
    struct SaveOutcome
    {
        SaveResult result;
        QString message; // "Unable to write to …" when the save failed
        QStringList refusedKeys; // values with a line break, which kept what the file held
        // Set when the save failed because the file is no longer one that can
        // be read (it was replaced by a FIFO, say); message is then empty.
        SettingsFileProblem problem = SettingsFileProblem::None;
        QString problemReason;
    };
    // Writes rows 1 to 20 into the file as it is now on disk, in one atomic
    // replacement, holding a lock on its folder against other instances
    // saving at the same time. The totals written are those in the file now
    // with this run's counted files added in order; settings.Totals is not
    // written, so that counts another instance saved meanwhile are kept.
    SaveOutcome save(const Settings &settings, const QList<CountedFile> &counted = {}) const;

private:
    QString mFilePath;
    QChar mDecimalSeparator;
    std::unique_ptr<files::IniFile> mLoaded;
    SettingsFileProblem mLoadProblem = SettingsFileProblem::None;
};

} // namespace vornet::state
