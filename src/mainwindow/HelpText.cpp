// SPDX-License-Identifier: MIT
#include "HelpText.h"

namespace vornet {

namespace {

const char *const helpDocument = R"html(
<html><body>
<h1>Vornet Help</h1>
<p>Vornet is for weeding and filing folders of pictures. Open a folder, step
through its pictures in the preview, and for each one delete it, file it into
one of four target folders, or leave it.</p>

<h2><a name="contents">Contents</a></h2>
<ul>
<li><a href="#folders">Opening a folder</a></li>
<li><a href="#pictures">Stepping through pictures</a></li>
<li><a href="#deleting">Deleting a picture</a></li>
<li><a href="#targets">Filing a picture into a target</a></li>
<li><a href="#configuring">Configuring the targets</a></li>
<li><a href="#duplicates">When the target already holds a file of that name</a></li>
<li><a href="#statistics">Statistics</a></li>
<li><a href="#formats">Extended file formats</a></li>
<li><a href="#keys">Keys</a></li>
<li><a href="#settings">Where the settings live</a></li>
</ul>

<h2><a name="folders">Opening a folder</a></h2>
<p>The left column of the main window is for browsing. At the top, the drive
selector lists the mounted volumes that hold files, each by its mount point;
choosing one opens it. Below it, the directory list shows the path down to the
current folder and that folder's subfolders (names that begin with "." are
left out).</p>
<p>A single click in the directory list only moves the highlight. To open a
folder, <b>double-click</b> it, or highlight it and press <b>Enter</b>. A
double-click also moves the keyboard focus to the file list, so that you can
start stepping through the pictures at once.</p>
<p>At start Vornet opens the folder you were browsing when you last closed it
(your home folder the first time). When a folder cannot be opened, for example
because it has been removed, Vornet says so and stays where it was.</p>

<h2><a name="pictures">Stepping through pictures</a></h2>
<p>The file list shows the pictures of the open folder, sorted by name
regardless of letter case. Click a name, or move through the list with the
<b>Up</b> and <b>Down</b> arrow keys (<b>Page Up</b>, <b>Page Down</b>,
<b>Home</b> and <b>End</b> work too). The selected picture is shown in the
preview, fitted to it on black without changing its shape.</p>
<p>While a large picture is being read, a gauge above the preview shows how
far it has got. Until it is done, the drive selector, the directory list, the
file list, the target grid and the Delete button do not respond.</p>
<p>File &rsaquo; Refresh (<b>F5</b>) reads the folder again, for example after
another program has added files to it.</p>

<h2><a name="deleting">Deleting a picture</a></h2>
<p>To delete the selected picture, do any of these:</p>
<ul>
<li>press the <b>Delete</b> button under the preview;</li>
<li>press <b>Del</b> in the file list, with or without Shift, Ctrl or Alt;</li>
<li>press <b>Escape</b>, without Shift, Ctrl or Alt, anywhere in the main window.</li>
</ul>
<p>Vornet does not ask first. <b>Deleting is permanent: the file does not go
to the trash, and there is no undo.</b></p>
<p>The following picture in the list is then selected and shown, so that you
can keep pressing Del through a folder; after the last one nothing is
selected. When a file cannot be deleted, Vornet tells you, the file stays
where it is, and nothing is counted.</p>

<h2><a name="targets">Filing a picture into a target</a></h2>
<p>Options &rsaquo; Use Targets widens the window to show the <b>Targets</b>
grid: two by two cells, one for each of the four targets, each showing its
target's name. Target 1 is the top left cell, target 2 the top right, target 3
the bottom left and target 4 the bottom right.</p>
<p><b>Click a cell</b> to file the selected picture into that target's folder:
it is copied there, or moved there when the targets are set to Move (see
<a href="#configuring">Configuring the targets</a>). Moving the grid's current
cell with the <b>arrow keys</b> files the picture too, just as a click on the
cell it moves to does.</p>
<p>After a copy the picture stays selected, so that you can file it into
further targets. After a move it leaves the list and the following picture is
selected.</p>
<p>Filing never replaces a file. A copy appears under its name in the target
folder only once it is complete and on disk, and keeps the original's date and
permissions; a move removes the original only after that. When the target
already holds a file of the same name, Vornet asks you what to do (see
<a href="#duplicates">below</a>).</p>
<p>Vornet refuses with a warning when the target's folder is the folder you
are browsing (<i>Source and destination are the same!</i>) and when it does
not exist (<i>Directory is not valid!</i>), as for a target whose folder is
still <i>Undefined</i>. When a copy or move fails, for example because the
target disk is full, Vornet tells you, nothing is counted, and the original
stays where it was.</p>

<h2><a name="configuring">Configuring the targets</a></h2>
<p>File &rsaquo; Configure Targets... opens the Relocation Setup dialog. Each
of its four rows holds a target's name, which the grid shows, and its
directory.</p>
<ul>
<li>Type a directory, or press <b>Browse</b> to pick one: choose the drive,
open the folder in the list and press OK. Cancel in the browser sets the field
to <i>Undefined</i>.</li>
<li>When you leave a directory field, a trailing "/" is removed, and a folder
that does not exist becomes <i>Undefined</i>.</li>
<li><b>Copy or Move</b> chooses what filing does, for all four targets.</li>
</ul>
<p>The dialog has no Cancel button: however you close it, what it shows
becomes the targets.</p>

<h2><a name="duplicates">When the target already holds a file of that name</a></h2>
<p>Vornet never overwrites a file without asking. When the target folder
already holds a file of the same name, the preview shows <i>Duplicate
Filename!</i> and a dialog shows the incoming picture (New Image, left) and
the one already in the target (Old Image, right) side by side, each with its
file size and resolution. Choose one of these:</p>
<ul>
<li><b>Delete</b> deletes the incoming file, permanently, as the Delete button
does. The file in the target stays.</li>
<li><b>Overwrite</b> deletes the file in the target and files the incoming
one in its place, by copy or move as the targets are set. When the old file
cannot be deleted, the dialog comes up again.</li>
<li><b>Rename</b> shows a row with the current file name and a field for a new
one. <b>Type a new name</b> and press the Rename button under it: the incoming
file is moved into the target folder under that name, even when the targets
are set to Copy. As you type, a name that is already taken in the target
folder turns the field into <i>ALREADY IN USE</i> and disables the button. The
new name must be a plain file name; an empty name or one with a "/" in it
fails with <i>Rename Failed!</i>.</li>
</ul>
<p>Closing the dialog with its close box leaves both files alone.</p>

<h2><a name="statistics">Statistics</a></h2>
<p>Options &rsaquo; Show Statistics adds the info panel under the preview:
the number of pictures in the list, the selected picture's size in kilobytes
and its resolution in pixels, and the kilobytes deleted in this run. With
Use Targets on, the panel under the grid shows the kilobytes and the number of
files filed in this run.</p>
<p>Help &rsaquo; About... shows the totals over all runs: the files and
megabytes deleted, the files and megabytes filed, and the free space on the
drive of the open folder, in red when less than 11 MB are left.</p>

<h2><a name="formats">Extended file formats</a></h2>
<p>The file list shows JPEG (*.jpg) and GIF (*.gif) files. Options &rsaquo;
Extended File Formats adds BMP (*.bmp), PCX (*.pcx), PNG (*.png) and TIFF
(*.tif); switching it reads the list again. Names match regardless of letter
case, so A.JPG is listed too.</p>
<p>Options &rsaquo; Delete On Convert is remembered from run to run and has no
other effect.</p>

<h2><a name="keys">Keys</a></h2>
<table border="1" cellpadding="3" cellspacing="0">
<tr><th>Key</th><th>Where</th><th>What it does</th></tr>
<tr><td>Del</td><td>file list, with or without Shift, Ctrl or Alt</td><td>delete the selected picture</td></tr>
<tr><td>Escape</td><td>main window, without Shift, Ctrl or Alt</td><td>press the Delete button</td></tr>
<tr><td>Up, Down, Page Up, Page Down, Home, End</td><td>file list</td><td>step through the pictures</td></tr>
<tr><td>Arrow keys</td><td>target grid</td><td>move to another target and file the picture there</td></tr>
<tr><td>Enter</td><td>directory list</td><td>open the highlighted folder</td></tr>
<tr><td>Double-click</td><td>directory list</td><td>open the folder and move to the file list</td></tr>
<tr><td>F5</td><td>anywhere</td><td>File &rsaquo; Refresh: read the folder again</td></tr>
<tr><td>Ctrl+X</td><td>anywhere</td><td>File &rsaquo; Exit</td></tr>
<tr><td>Alt+F4</td><td>main window</td><td>close Vornet</td></tr>
</table>

<h2><a name="settings">Where the settings live</a></h2>
<p>Everything Vornet remembers is kept in one file,
<b>$XDG_CONFIG_HOME/VORN32.INI</b>, by default <b>~/.config/VORN32.INI</b>:
the window position, the four options, the folder last browsed, the four
targets with the copy or move choice, and the totals. The file is read at
start and written when the main window closes, in one step, so that it is
never left half-written. Lines of your own in it are kept. There are no
command-line options.</p>
</body></html>
)html";

} // namespace

QString helpHtml()
{
    return QString::fromUtf8(helpDocument);
}

QList<HelpTopic> helpTopics()
{
    return {
        { ContentsHelpContext, QStringLiteral("contents"), QStringLiteral("Contents") },
        { 10, QStringLiteral("folders"), QStringLiteral("Opening a folder") },
        { 20, QStringLiteral("pictures"), QStringLiteral("Stepping through pictures") },
        { 30, QStringLiteral("deleting"), QStringLiteral("Deleting a picture") },
        { 40, QStringLiteral("targets"), QStringLiteral("Filing a picture into a target") },
        { 50, QStringLiteral("configuring"), QStringLiteral("Configuring the targets") },
        { 60, QStringLiteral("duplicates"),
            QStringLiteral("When the target already holds a file of that name") },
        { 70, QStringLiteral("statistics"), QStringLiteral("Statistics") },
        { 80, QStringLiteral("formats"), QStringLiteral("Extended file formats") },
        { 90, QStringLiteral("keys"), QStringLiteral("Keys") },
        { 100, QStringLiteral("settings"), QStringLiteral("Where the settings live") },
    };
}

QString helpAnchorForContext(int context)
{
    const QList<HelpTopic> topics = helpTopics();
    for (const HelpTopic &topic : topics) {
        if (topic.context == context)
            return topic.anchor;
    }
    return topics.first().anchor;
}

} // namespace vornet
