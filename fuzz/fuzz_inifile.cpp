// SPDX-License-Identifier: MIT
// Arbitrary bytes as the settings file. Reading every key the program knows
// (and every key the file itself names) must not crash, and saving is stable:
// once the program has written the file, loading and saving it again writes
// exactly the same bytes.
#include "FuzzSupport.h"

#include "files/FileNames.h"
#include "files/IniFile.h"
#include "state/SettingsStore.h"

#include <QStringList>

using namespace vornet;

namespace {

// The keys of the file's own lines, as the INI layer would split them, so that
// reads also go to sections and keys the program does not know.
void readEveryNamedKey(const files::IniFile &ini, const QByteArray &bytes)
{
    QString section;
    int reads = 0;
    for (const QString &line : files::fromFileName(bytes).split(QLatin1Char('\n'))) {
        if (++reads > 64)
            break;
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            section = trimmed.mid(1).section(QLatin1Char(']'), 0, 0);
            continue;
        }
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString text = ini.readString(section, key, QStringLiteral("default"));
        // Values are read whole, and hold nothing the file does not.
        VORNET_FUZZ_REQUIRE(text == QStringLiteral("default") || text.size() <= bytes.size());
        // readInteger() and readBool() are this text through parseInteger();
        // each read walks the whole file, so the text is parsed directly.
        (void)files::IniFile::parseInteger(text, 7);
    }
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    fuzz::require(file.open(QIODevice::ReadOnly), "the saved file can be read");
    return file.readAll();
}

// What was saved is what is read back, field by field.
bool sameSettings(const state::Settings &a, const state::Settings &b)
{
    return a.Top == b.Top && a.Left == b.Left && a.DeleteOnConvert == b.DeleteOnConvert
        && a.ShowStatistics == b.ShowStatistics && a.UseTargets == b.UseTargets
        && a.ExtendedFileFormats == b.ExtendedFileFormats && a.CurrentDirectory == b.CurrentDirectory
        && a.MoveFiles == b.MoveFiles && a.TargetNames == b.TargetNames
        && a.TargetDirectories == b.TargetDirectories
        && a.Totals.TotalFilesDeleted == b.Totals.TotalFilesDeleted
        && a.Totals.TotalSpaceDeleted == b.Totals.TotalSpaceDeleted
        && a.Totals.TotalFilesTransferred == b.Totals.TotalFilesTransferred
        && a.Totals.TotalSpaceTransferred == b.Totals.TotalSpaceTransferred;
}

// The file as a load and a save without changes write it: every line byte for
// byte, line ends as LF, trailing carriage returns of a line dropped, and a
// final line end.
QByteArray normalized(const QByteArray &bytes)
{
    const QByteArrayList lines = bytes.split('\n');
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        while (line.endsWith('\r'))
            line.chop(1);
        // What follows the last line end is a line only when it holds something.
        if (i + 1 < lines.size() || !line.isEmpty())
            out += line + '\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::ensureApplication(argc, argc ? *argv : nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchFolder() + QStringLiteral("/VORN32.INI");
    if (!fuzz::writeScratchFile(path, bytes))
        return 0;

    // Names are bytes: any bytes come back from their string whole.
    VORNET_FUZZ_REQUIRE(files::toFileName(files::fromFileName(bytes)) == bytes);

    const files::IniFile ini(path);
    readEveryNamedKey(ini, bytes);
    // Lines the program does not own, and every other, keep their bytes.
    if (ini.readOutcome().result == files::IniFile::ReadResult::Read)
        VORNET_FUZZ_REQUIRE(ini.contents() == normalized(bytes));

    // The totals are written with the separator of the user's locale; both
    // kinds of locale are tried, chosen by the input.
    const QChar separator = size > 0 && (data[0] & 1) ? QLatin1Char(',') : QLatin1Char('.');
    state::SettingsStore first(path, separator);
    const state::SettingsStore::LoadResult loaded = first.load();
    VORNET_FUZZ_REQUIRE(!first.savedCurrentDirectory().isNull());
    if (first.save(loaded.settings).result != state::SettingsStore::SaveResult::Saved)
        return 0;
    const QByteArray firstSave = readWhole(path);

    state::SettingsStore second(path, separator);
    const state::SettingsStore::LoadResult reloaded = second.load();
    VORNET_FUZZ_REQUIRE(reloaded.errors.isEmpty());
    VORNET_FUZZ_REQUIRE(second.save(reloaded.settings).result == state::SettingsStore::SaveResult::Saved);

    VORNET_FUZZ_REQUIRE(sameSettings(reloaded.settings, loaded.settings));
    VORNET_FUZZ_REQUIRE(readWhole(path) == firstSave);
    return 0;
}
