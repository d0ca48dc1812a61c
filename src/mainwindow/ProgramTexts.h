// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <QStringList>
#include <QTranslator>

#include <optional>

class QDateTime;

namespace vornet::imaging {
enum class LoadStatus;
}
namespace vornet::state {
enum class SettingsFileProblem;
}

namespace vornet {

// The application title, the caption of the standard error box.
QString applicationTitle();

// The information box of a picture that could not be decoded: "Reading jpg
// file failed" and its likes; formatName as the loader names it. A second
// line says why where that is known: the pixel limit for a header that claims
// too many, "too many scans" and "too large to decode" for a picture refused
// before decoding, the system's errorText for a file that could not be opened or
// whose reading failed part-way. A damaged file has no second line: the decoder
// gives no reason.
QString readFailedMessage(const QString &formatName, imaging::LoadStatus status, const QString &errorText);

// The start of the hidden name a copy is written under until it is complete
// (".vornet-….part"), so that one a crash leaves behind says whose it is.
QString temporaryFilePrefix();

// The caption of the window that shows the built-in help.
QString helpWindowTitle();

// The name of the help file the help service is given, in the program's
// folder. The built-in help does not read it.
QString helpFileName();
// A target cell's tooltip: the number key that files into it, and its name.
QString targetKeyToolTip(int slot, const QString &name);

// The standard error box's text for a settings file that is not used in this
// run: at start (the defaults apply and nothing is saved at exit), or at exit
// (the file turned into such a one during the run, and is not saved over).
// reason is the system's, for one that could not be read.
QString settingsFileProblemMessage(
    state::SettingsFileProblem problem, const QString &filePath, const QString &reason, bool atExit);

// The standard error box's text at exit for values that hold a line break:
// the file keeps what it held for those keys.
QString lineBreakNotSavedMessage(const QStringList &keys);

// The large view's bar: the file name, its position in the folder ("12 /
// 240"), its size ("2345 k") and resolution ("6000 x 4000"), and with targets
// their keys and names ("1 Keep · 2 Family · 3 Print · 4 Archive"), a target
// without a name left out; the parts four spaces apart. While the picture
// shown is a stand-in (not sharp), "not yet sharp" follows the resolution.
QString largeViewBarText(const QString &name, int position, int count, qint64 kilobytes, int width,
    int height, const QStringList &targetNames, bool sharp = true);

// A picture's place in its series on the large view's bar: "series 2 of 5".
QString seriesText(int place, int count);

// A pane's bar in the compare: the file name, its position in the folder
// ("12 / 240"), its capture time to the millisecond where the camera gave
// one ("2024-06-01 10:00:00.250"; nothing when none is known yet) and its
// sharpness figure ("sharpness 412"; nothing until it is worked out), and
// "sharpest" for the pane with the highest figure; the parts four spaces
// apart.
QString comparePaneBarText(const QString &name, int position, int count, const QString &time,
    std::optional<double> sharpness, bool sharpest);
// The capture time as the pane's bar shows it.
QString captureTimeText(const QDateTime &time, bool subSeconds);

// The command line, whose texts are decided before the application object
// exists: translated through the program's translator, given here, not
// through the application's. What --help prints: how to start the program,
// its options, and that Qt's own go to Qt.
QString commandLineUsage(const QTranslator &translator);
// What --version prints.
QString versionText();
// The line before the usage on standard error when an option is unknown, or
// is one of Qt's that takes a value and has none.
QString unknownOptionMessage(const QTranslator &translator, const QString &option);
QString optionNeedsValueMessage(const QTranslator &translator, const QString &option);
// On standard error when more than one folder or picture is named.
QString onlyFirstNameMessage(
    const QTranslator &translator, const QString &opened, const QStringList &leftAlone);

// The standard error box's text for a folder or picture named at start that
// is not opened: one that cannot be found (reason is the system's), and a
// file that is no picture the file list shows.
QString startNameNotFoundMessage(const QString &name, const QString &reason);
QString startNameNotPictureMessage(const QString &name);

// The standard error box's text when the open folder can no longer be read
// (another program removed or renamed it): the file list is empty now.
// reason is the system's.
QString folderLostMessage(const QString &folder, const QString &reason);

} // namespace vornet
