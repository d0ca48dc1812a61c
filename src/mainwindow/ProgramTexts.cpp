// SPDX-License-Identifier: MIT
#include "ProgramTexts.h"

#include <QDateTime>

#include "files/FileNames.h"

#include "files/IniFile.h"
#include "imaging/ImageLoader.h"
#include "state/SettingsStore.h"

#include <QCoreApplication>

namespace vornet {

namespace {

// A text of the command line in the translator's language, or as written
// when it has none.
QString commandLineText(const QTranslator &translator, const char *source)
{
    const QString translated = translator.translate("vornet::CommandLine", source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

} // namespace

// Composes captions, message texts and the large view's bar line from the values handed in. The
// functions keep no state and show nothing themselves; the caller gets a finished string. The
// settings messages end without a full stop, because QtMessageService::showError() appends one.
QString applicationTitle()
{
    return QStringLiteral("Vornet 1.25e");
}

QString readFailedMessage(const QString &formatName, imaging::LoadStatus status, const QString &errorText)
{
    const QString failed = formatName.isEmpty()
        ? QCoreApplication::translate("vornet::ProgramTexts", "Reading file failed")
        : QCoreApplication::translate("vornet::ProgramTexts", "Reading %1 file failed").arg(formatName);
    QString reason;
    if (status == imaging::LoadStatus::TooLarge) {
        // Megapixels as cameras count them, a million each, rounded down: a
        // picture refused is always larger than the number said.
        reason
            = QCoreApplication::translate("vornet::ProgramTexts", "The picture is larger than %1 megapixels")
                  .arg(imaging::kMaxPixels / 1000000);
    } else if (status == imaging::LoadStatus::TooManyScans) {
        reason = QCoreApplication::translate("vornet::ProgramTexts", "too many scans");
    } else if (status == imaging::LoadStatus::TooLargeToDecode) {
        reason = QCoreApplication::translate("vornet::ProgramTexts", "too large to decode");
    } else if (status == imaging::LoadStatus::Unreadable || status == imaging::LoadStatus::ReadError) {
        reason = errorText;
    }
    return reason.isEmpty() ? failed : failed + QLatin1Char('\n') + reason;
}

QString temporaryFilePrefix()
{
    return QStringLiteral(".vornet-");
}

QString helpWindowTitle()
{
    return QCoreApplication::translate("vornet::ProgramTexts", "Vornet Help");
}

QString helpFileName()
{
    return QStringLiteral("vornet32.hlp");
}

QString targetKeyToolTip(int slot, const QString &name)
{
    // The name goes in last, so a "%1" inside it is shown as it is and not taken for a
    // placeholder.
    return QStringLiteral("%1: %2").arg(slot).arg(name);
}

QString settingsFileProblemMessage(
    state::SettingsFileProblem problem, const QString &filePath, const QString &reason, bool atExit)
{
    using P = state::SettingsFileProblem;
    const QString shownPath = files::displayName(filePath);
    QString what;
    switch (problem) {
    case P::None:
        return {};
    case P::NoHomeFolder:
        what = QCoreApplication::translate("vornet::ProgramTexts",
            "No home folder is known for this user, so there is no place for the settings");
        break;
    case P::NotRegular:
        what = QCoreApplication::translate(
            "vornet::ProgramTexts", "The settings file %1 is not a regular file")
                   .arg(shownPath);
        break;
    case P::TooLarge:
        what
            = QCoreApplication::translate("vornet::ProgramTexts", "The settings file %1 is larger than %2 MB")
                  .arg(shownPath)
                  .arg(files::IniFile::MaxFileSize / (1024 * 1024));
        break;
    case P::Unreadable:
        what = QCoreApplication::translate("vornet::ProgramTexts", "Unable to read the settings file %1: %2")
                   .arg(shownPath, reason);
        break;
    }
    return what
        + (atExit ? QCoreApplication::translate(
               "vornet::ProgramTexts", ".\nThe settings of this run are not saved")
                  : QCoreApplication::translate("vornet::ProgramTexts",
                      ".\nThe program starts with its default settings and will not save them"));
}

QString lineBreakNotSavedMessage(const QStringList &keys)
{
    return QCoreApplication::translate("vornet::ProgramTexts",
        "Not saved, for a line break in the value: %1.\nThe settings file keeps what it held")
        .arg(keys.join(QStringLiteral(", ")));
}

QString largeViewBarText(const QString &name, int position, int count, qint64 kilobytes, int width,
    int height, const QStringList &targetNames, bool sharp)
{
    const QString dot = QStringLiteral(" \u00b7 ");
    QStringList parts { name, QString::number(position) + QStringLiteral(" / ") + QString::number(count),
        QString::number(kilobytes) + QStringLiteral(" k"),
        QString::number(width) + QStringLiteral(" x ") + QString::number(height) };
    if (!sharp)
        parts << QCoreApplication::translate("vornet::ProgramTexts", "not yet sharp");
    QStringList targets;
    for (qsizetype slot = 0; slot < targetNames.size(); ++slot) {
        if (!targetNames.at(slot).isEmpty())
            targets << QString::number(slot + 1) + QLatin1Char(' ') + targetNames.at(slot);
    }
    if (!targets.isEmpty())
        parts << targets.join(dot);
    return parts.join(QStringLiteral("    "));
}

QString seriesText(int place, int count)
{
    return QCoreApplication::translate("vornet::ProgramTexts", "series %1 of %2").arg(place).arg(count);
}

QString comparePaneBarText(const QString &name, int position, int count, const QString &time,
    std::optional<double> sharpness, bool sharpest)
{
    QStringList parts { name, QString::number(position) + QStringLiteral(" / ") + QString::number(count) };
    if (!time.isEmpty())
        parts << time;
    if (sharpness)
        parts << QCoreApplication::translate("vornet::ProgramTexts", "sharpness ")
                + QString::number(qRound64(*sharpness));
    if (sharpest)
        parts << QCoreApplication::translate("vornet::ProgramTexts", "sharpest");
    return parts.join(QStringLiteral("    "));
}

QString captureTimeText(const QDateTime &time, bool subSeconds)
{
    return time.toString(
        subSeconds ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString commandLineUsage(const QTranslator &translator)
{
    return commandLineText(translator,
        QT_TRANSLATE_NOOP("vornet::CommandLine",
            "Usage: vornet [OPTION]... [FOLDER | PICTURE]\n"
            "Weed and file the pictures of a folder.\n"
            "\n"
            "With a FOLDER, Vornet opens that folder; with a PICTURE, it opens the\n"
            "picture's folder and selects the picture (turning Extended File Formats\n"
            "on for a format that needs it). Without either it opens the folder it\n"
            "showed when it was last closed.\n"
            "\n"
            "Options:\n"
            "  -h, --help     show this help and exit\n"
            "  -v, --version  show the version and exit\n"
            "\n"
            "Qt's own options (-platform, -display, -style and the others Qt takes)\n"
            "are passed to Qt.\n"));
}

QString versionText()
{
    return applicationTitle() + QLatin1Char('\n');
}

QString unknownOptionMessage(const QTranslator &translator, const QString &option)
{
    return commandLineText(
        translator, QT_TRANSLATE_NOOP("vornet::CommandLine", "vornet: unknown option '%1'\n"))
        .arg(files::displayName(option));
}

QString optionNeedsValueMessage(const QTranslator &translator, const QString &option)
{
    return commandLineText(
        translator, QT_TRANSLATE_NOOP("vornet::CommandLine", "vornet: the option '%1' needs a value\n"))
        .arg(files::displayName(option));
}

QString onlyFirstNameMessage(
    const QTranslator &translator, const QString &opened, const QStringList &leftAlone)
{
    QStringList shown;
    for (const QString &name : leftAlone)
        shown << files::displayName(name);
    return commandLineText(translator,
        QT_TRANSLATE_NOOP(
            "vornet::CommandLine", "vornet: only one folder or picture is opened, %1; left alone: %2\n"))
        .arg(files::displayName(opened), shown.join(QStringLiteral(", ")));
}

QString startNameNotFoundMessage(const QString &name, const QString &reason)
{
    return QCoreApplication::translate(
        "vornet::ProgramTexts", "Cannot open %1: %2.\nThe program starts without it")
        .arg(files::displayName(name), reason);
}

QString startNameNotPictureMessage(const QString &name)
{
    return QCoreApplication::translate("vornet::ProgramTexts",
        "%1 is neither a folder nor a picture Vornet shows.\nThe program starts without it")
        .arg(files::displayName(name));
}

QString folderLostMessage(const QString &folder, const QString &reason)
{
    return QCoreApplication::translate("vornet::ProgramTexts",
        "The folder %1 can no longer be read: %2.\nIts pictures are no longer listed; "
        "open another folder, or press F5 once it is back")
        .arg(files::displayName(folder), reason);
}

} // namespace vornet
