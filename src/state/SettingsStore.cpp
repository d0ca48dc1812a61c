// SPDX-License-Identifier: MIT
#include "SettingsStore.h"

#include "files/FileNames.h"
#include "files/FolderLock.h"
#include "files/HomeFolder.h"
#include "files/IniFile.h"
#include "files/Paths.h"
#include "state/Real48.h"
#include "state/RealFormat.h"

#include <QCoreApplication>
#include <QDir>

#include <variant>

namespace vornet::state {

namespace {

const QString ScreenPosition = QStringLiteral("Screen Position");
const QString Options = QStringLiteral("Options");
const QString Other = QStringLiteral("Other");
const QString Targets = QStringLiteral("Targets");
const QString Statistics = QStringLiteral("Statistics");
const QString CurrentDirectory = QStringLiteral("Current Directory");

// A value of Settings in the file: whole numbers and switches are written
// plainly; texts and the space totals may be refused for a line break.
using Value = std::variant<int *, bool *, QString *, long double *>;

template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};
// clang 14 (the fuzz build) does not deduce an aggregate's arguments itself.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

struct Row
{
    QString section;
    QString key;
    Value value;
    // Written only when it is on, or when the file has it already.
    bool onlyWhenSetOrPresent = false;
};

// Every row of the file in the order it is written, each pointing at its
// value in s. A row the file lacks reads as the value s holds already.
QList<Row> rowsOf(Settings &s)
{
    QList<Row> rows {
        { ScreenPosition, QStringLiteral("Top"), &s.Top },
        { ScreenPosition, QStringLiteral("Left"), &s.Left },
        { Options, QStringLiteral("Delete On Convert"), &s.DeleteOnConvert },
        { Options, QStringLiteral("Show Statistics"), &s.ShowStatistics },
        { Options, QStringLiteral("Use Targets"), &s.UseTargets },
        { Options, QStringLiteral("Extended File Formats"), &s.ExtendedFileFormats },
        { Options, QStringLiteral("Delete To Trash"), &s.DeleteToTrash, true },
        { Options, QStringLiteral("RAW JPEG As One"), &s.RawJpegAsOne, true },
        { Other, CurrentDirectory, &s.CurrentDirectory },
        { Targets, QStringLiteral("Move Files"), &s.MoveFiles },
        { Statistics, QStringLiteral("Total Files Deleted"), &s.Totals.TotalFilesDeleted },
        { Statistics, QStringLiteral("Total Space Deleted"), &s.Totals.TotalSpaceDeleted },
        { Statistics, QStringLiteral("Total Files Transfered"), &s.Totals.TotalFilesTransferred },
        { Statistics, QStringLiteral("Total Space Transfered"), &s.Totals.TotalSpaceTransferred },
    };
    for (int slot = 1; slot <= TargetTable::SlotCount; ++slot) {
        rows.append({ Targets, QStringLiteral("Target %1 Name").arg(slot), &s.TargetNames[slot - 1] });
        rows.append(
            { Targets, QStringLiteral("Target %1 Directory").arg(slot), &s.TargetDirectories[slot - 1] });
    }
    return rows;
}

// The user's home folder, or the root when the user has none.
QString homeOrRoot()
{
    const QString home = files::homeFolder();
    return home.isEmpty() ? QDir::rootPath() : home;
}

SettingsFileProblem problemOf(files::IniFile::ReadResult result)
{
    switch (result) {
    case files::IniFile::ReadResult::Read:
    case files::IniFile::ReadResult::Missing:
        return SettingsFileProblem::None;
    case files::IniFile::ReadResult::NotRegular:
        return SettingsFileProblem::NotRegular;
    case files::IniFile::ReadResult::TooLarge:
        return SettingsFileProblem::TooLarge;
    case files::IniFile::ReadResult::Failed:
        break;
    }
    return SettingsFileProblem::Unreadable;
}

// Every row read from ini; the one reading of the file's values, at load and
// again for the totals at save.
SettingsStore::LoadResult readSettings(const files::IniFile &ini, QChar decimalSeparator)
{
    SettingsStore::LoadResult out;
    Settings &s = out.settings;
    s.CurrentDirectory = homeOrRoot();

    for (const Row &row : rowsOf(s)) {
        std::visit(Overloaded {
                       [&](int *value) { *value = ini.readInteger(row.section, row.key, *value); },
                       [&](bool *value) { *value = ini.readBool(row.section, row.key, *value); },
                       [&](QString *value) { *value = ini.readString(row.section, row.key, *value); },
                       [&](long double *value) {
                           const QString text = ini.readString(
                               row.section, row.key, formatGeneral(*value, decimalSeparator));
                           const std::optional<long double> parsed = parseStrict(text, decimalSeparator);
                           // A hand-edited total counts as 0; the rest of the
                           // file still loads.
                           if (!parsed)
                               out.errors << QCoreApplication::translate(
                                   "vornet::SettingsStore", "'%1' is not a valid floating point value")
                                                 .arg(text);
                           *value = parsed ? real48::round(*parsed) : 0.0L;
                       },
                   },
            row.value);
    }
    return out;
}

} // namespace

QString SettingsStore::defaultFilePath()
{
    QString configHome = files::environmentPath("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        const QString home = files::homeFolder();
        if (home.isEmpty())
            return {};
        configHome = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(configHome) + QStringLiteral("/VORN32.INI");
}

SettingsStore::SettingsStore(QString filePath, QChar decimalSeparator)
    : mFilePath(std::move(filePath))
    , mDecimalSeparator(decimalSeparator)
{ }

SettingsStore::~SettingsStore() = default;

SettingsStore::LoadResult SettingsStore::load()
{
    if (mFilePath.isEmpty()) {
        mLoaded.reset();
        mLoadProblem = SettingsFileProblem::NoHomeFolder;
        LoadResult out = readSettings(files::IniFile(QString()), mDecimalSeparator);
        out.problem = mLoadProblem;
        return out;
    }
    mLoaded = std::make_unique<files::IniFile>(mFilePath);
    const files::IniFile::ReadOutcome read = mLoaded->readOutcome();
    mLoadProblem = problemOf(read.result);
    LoadResult out = readSettings(*mLoaded, mDecimalSeparator);
    out.problem = mLoadProblem;
    if (mLoadProblem == SettingsFileProblem::Unreadable)
        out.problemReason = read.errorText;
    return out;
}

QString SettingsStore::savedCurrentDirectory() const
{
    const QString home = homeOrRoot();
    if (!mLoaded)
        return home;
    return mLoaded->readString(Other, CurrentDirectory, home);
}

SettingsStore::SaveOutcome SettingsStore::save(
    const Settings &settings, const QList<CountedFile> &counted) const
{
    SaveOutcome out { SaveResult::Saved, {}, {}, SettingsFileProblem::None, {} };
    if (mFilePath.isEmpty() || mLoadProblem != SettingsFileProblem::None) {
        out.result = SaveResult::NotSaved;
        return out;
    }
    // Another instance saving meanwhile waits here, and this one reads the
    // file as that one left it. Where the folder cannot be locked the save
    // goes on unlocked, as a single instance needs no lock.
    const files::FolderLock lock(files::folderOf(mFilePath));
    files::IniFile ini(mFilePath);
    const files::IniFile::ReadOutcome read = ini.readOutcome();
    if (const SettingsFileProblem problem = problemOf(read.result); problem != SettingsFileProblem::None) {
        out.result = SaveResult::Failed;
        out.problem = problem;
        out.problemReason = read.errorText;
        return out;
    }

    Settings s = settings;
    s.Totals = Counters::withCounted(readSettings(ini, mDecimalSeparator).settings.Totals, counted);
    auto writeText = [&](const Row &row, const QString &text) {
        if (ini.writeString(row.section, row.key, text) == files::IniFile::WriteResult::RefusedLineBreak)
            out.refusedKeys << row.key;
    };
    for (const Row &row : rowsOf(s)) {
        std::visit(Overloaded {
                       [&](int *value) { ini.writeInteger(row.section, row.key, *value); },
                       [&](bool *value) {
                           if (*value || !row.onlyWhenSetOrPresent || ini.hasKey(row.section, row.key))
                               ini.writeBool(row.section, row.key, *value);
                       },
                       [&](QString *value) { writeText(row, *value); },
                       [&](long double *value) { writeText(row, formatGeneral(*value, mDecimalSeparator)); },
                   },
            row.value);
    }

    if (ini.save().result != files::IniFile::SaveResult::Saved) {
        out.result = SaveResult::Failed;
        out.message = QCoreApplication::translate("vornet::SettingsStore", "Unable to write to %1")
                          .arg(files::displayName(mFilePath));
    }
    return out;
}

} // namespace vornet::state
