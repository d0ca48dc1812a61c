<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>vornet::ActionJournal</name>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>Cannot write the journal %1: %2
Where pictures go is not recorded.</source>
        <translation>Das Protokoll %1 kann nicht geschrieben werden: %2
Wohin die Bilder gehen, wird nicht festgehalten.</translation>
    </message>
</context>
<context>
    <name>vornet::ActionWarnings</name>
    <message>
        <source>Delete Failed!</source>
        <translation>Löschen fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Cannot move %1 to the trash: %2</source>
        <translation>%1 kann nicht in den Papierkorb verschoben werden: %2</translation>
    </message>
    <message>
        <source>Tags and other extended attributes could not be kept on this drive.</source>
        <translation>Schlagwörter und andere erweiterte Attribute konnten auf diesem Laufwerk nicht erhalten werden.</translation>
    </message>
</context>
<context>
    <name>vornet::CommandLine</name>
    <message>
        <source>Usage: vornet [OPTION]... [FOLDER | PICTURE]
Weed and file the pictures of a folder.

With a FOLDER, Vornet opens that folder; with a PICTURE, it opens the
picture&apos;s folder and selects the picture (turning Extended File Formats
on for a format that needs it). Without either it opens the folder it
showed when it was last closed.

Options:
  -h, --help     show this help and exit
  -v, --version  show the version and exit

Qt&apos;s own options (-platform, -display, -style and the others Qt takes)
are passed to Qt.
</source>
        <translation>Aufruf: vornet [OPTION]... [ORDNER | BILD]
Die Bilder eines Ordners aussortieren und ablegen.

Mit einem ORDNER öffnet Vornet diesen Ordner, mit einem BILD den Ordner des
Bildes, und das Bild ist ausgewählt (für ein Format, das sie braucht, werden
dabei die Erweiterten Dateiformate eingeschaltet). Ohne beides öffnet es den
Ordner, den es beim letzten Beenden zeigte.

Optionen:
  -h, --help     diese Hilfe zeigen und beenden
  -v, --version  die Version zeigen und beenden

Die Optionen von Qt selbst (-platform, -display, -style und die übrigen, die
Qt kennt) werden an Qt weitergegeben.
</translation>
    </message>
    <message>
        <source>vornet: unknown option &apos;%1&apos;
</source>
        <translation>vornet: unbekannte Option &apos;%1&apos;
</translation>
    </message>
    <message>
        <source>vornet: the option &apos;%1&apos; needs a value
</source>
        <translation>vornet: die Option &apos;%1&apos; braucht einen Wert
</translation>
    </message>
    <message>
        <source>vornet: only one folder or picture is opened, %1; left alone: %2
</source>
        <translation>vornet: nur ein Ordner oder Bild wird geöffnet, %1; nicht geöffnet: %2
</translation>
    </message>
</context>
<context>
    <name>vornet::Counters</name>
    <message>
        <source>Space saved: </source>
        <translation>Platz gewonnen: </translation>
    </message>
    <message>
        <source>K Transfered: </source>
        <translation>K abgelegt: </translation>
    </message>
    <message>
        <source># Transfered: </source>
        <translation># abgelegt: </translation>
    </message>
    <message>
        <source>Files deleted: </source>
        <translation>Dateien gelöscht: </translation>
    </message>
    <message>
        <source>MB deleted  : </source>
        <translation>MB gelöscht  : </translation>
    </message>
    <message>
        <source>Files transfered: </source>
        <translation>Dateien abgelegt: </translation>
    </message>
    <message>
        <source>MB transfered  : </source>
        <translation>MB abgelegt  : </translation>
    </message>
</context>
<context>
    <name>vornet::HelpText</name>
    <message>
        <source>help.html</source>
        <comment>The help document in this language, help_&lt;language&gt;.html beside help.html in src/mainwindow/help</comment>
        <translation>help_de.html</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Opening a folder</source>
        <translation>Einen Ordner öffnen</translation>
    </message>
    <message>
        <source>Stepping through pictures</source>
        <translation>Durch die Bilder gehen</translation>
    </message>
    <message>
        <source>The large view</source>
        <translation>Die Großansicht</translation>
    </message>
    <message>
        <source>Deleting a picture</source>
        <translation>Ein Bild löschen</translation>
    </message>
    <message>
        <source>Filing a picture into a target</source>
        <translation>Ein Bild in einem Ziel ablegen</translation>
    </message>
    <message>
        <source>Configuring the targets</source>
        <translation>Die Ziele einrichten</translation>
    </message>
    <message>
        <source>When the target already holds a file of that name</source>
        <translation>Wenn das Ziel schon eine Datei dieses Namens enthält</translation>
    </message>
    <message>
        <source>Sidecar files (.xmp, .pp3, .dop)</source>
        <translation>Begleitdateien (.xmp, .pp3, .dop)</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Extended file formats</source>
        <translation>Erweiterte Dateiformate</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Where the settings live</source>
        <translation>Wo die Einstellungen liegen</translation>
    </message>
    <message>
        <source>RAW+JPEG pairs as one picture</source>
        <translation>RAW+JPEG-Paare als ein Bild</translation>
    </message>
</context>
<context>
    <name>vornet::PairOperation</name>
    <message>
        <source>%1 stayed in %2 without %3.</source>
        <translation>%1 ist ohne %3 in %2 geblieben.</translation>
    </message>
    <message>
        <source>Rename Failed!
%1 holds a file named %2, so neither file was moved.</source>
        <translation>Umbenennen fehlgeschlagen!
In %1 gibt es schon eine Datei %2, daher wurde keine der beiden Dateien verschoben.</translation>
    </message>
    <message>
        <source>It was changed or removed meanwhile.</source>
        <translation>Sie wurde inzwischen geändert oder entfernt.</translation>
    </message>
</context>
<context>
    <name>vornet::ProgramTexts</name>
    <message>
        <source>Reading file failed</source>
        <translation>Lesen der Datei fehlgeschlagen</translation>
    </message>
    <message>
        <source>Reading %1 file failed</source>
        <translation>Lesen der %1-Datei fehlgeschlagen</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels</source>
        <translation>Das Bild hat mehr als %1 Megapixel</translation>
    </message>
    <message>
        <source>too many scans</source>
        <translation>zu viele Scans</translation>
    </message>
    <message>
        <source>too large to decode</source>
        <translation>zu groß zum Dekodieren</translation>
    </message>
    <message>
        <source>Vornet Help</source>
        <translation>Vornet-Hilfe</translation>
    </message>
    <message>
        <source>No home folder is known for this user, so there is no place for the settings</source>
        <translation>Für diesen Benutzer ist kein Persönlicher Ordner bekannt, daher gibt es keinen Platz für die Einstellungen</translation>
    </message>
    <message>
        <source>The settings file %1 is not a regular file</source>
        <translation>Die Einstellungsdatei %1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>The settings file %1 is larger than %2 MB</source>
        <translation>Die Einstellungsdatei %1 ist größer als %2 MB</translation>
    </message>
    <message>
        <source>Unable to read the settings file %1: %2</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>.
The settings of this run are not saved</source>
        <translation>.
Die Einstellungen dieser Sitzung werden nicht gespeichert</translation>
    </message>
    <message>
        <source>.
The program starts with its default settings and will not save them</source>
        <translation>.
Das Programm startet mit den Standardeinstellungen und speichert sie nicht</translation>
    </message>
    <message>
        <source>Not saved, for a line break in the value: %1.
The settings file keeps what it held</source>
        <translation>Nicht gespeichert, da der Wert einen Zeilenumbruch enthält: %1.
Die Einstellungsdatei behält ihren bisherigen Inhalt</translation>
    </message>
    <message>
        <source>Cannot open %1: %2.
The program starts without it</source>
        <translation>%1 kann nicht geöffnet werden: %2.
Das Programm startet ohne diese Angabe</translation>
    </message>
    <message>
        <source>%1 is neither a folder nor a picture Vornet shows.
The program starts without it</source>
        <translation>%1 ist weder ein Ordner noch ein Bild, das Vornet zeigt.
Das Programm startet ohne diese Angabe</translation>
    </message>
    <message>
        <source>The folder %1 can no longer be read: %2.
Its pictures are no longer listed; open another folder, or press F5 once it is back</source>
        <translation>Der Ordner %1 lässt sich nicht mehr lesen: %2.
Seine Bilder werden nicht mehr aufgelistet; öffnen Sie einen anderen Ordner oder drücken Sie F5, sobald er wieder da ist</translation>
    </message>
    <message>
        <source>series %1 of %2</source>
        <translation>Serie %1 von %2</translation>
    </message>
    <message>
        <source>sharpness </source>
        <translation>Schärfe </translation>
    </message>
    <message>
        <source>sharpest</source>
        <translation>am schärfsten</translation>
    </message>
    <message>
        <source>not yet sharp</source>
        <translation>noch nicht scharf</translation>
    </message>
</context>
<context>
    <name>vornet::QtMessageService</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>vornet::RelocateOperation</name>
    <message>
        <source>Copy Failed!</source>
        <translation>Kopieren fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Rename Failed!</source>
        <translation>Umbenennen fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Source and destination are the same!</source>
        <translation>Quelle und Ziel sind gleich!</translation>
    </message>
    <message>
        <source>The picture was filed, but the original could not be removed</source>
        <translation>Das Bild wurde abgelegt, aber das Original konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>The picture was filed, but the original was changed meanwhile and was kept: %1</source>
        <translation>Das Bild wurde abgelegt, aber das Original wurde inzwischen geändert und bleibt erhalten: %1</translation>
    </message>
    <message>
        <source>Directory is not valid!</source>
        <translation>Ordner ist ungültig!</translation>
    </message>
    <message>
        <source>Duplicate Filename!</source>
        <translation>Doppelter Dateiname!</translation>
    </message>
    <message>
        <source>
The replaced picture is in the trash: %1</source>
        <translation>
Das ersetzte Bild liegt im Papierkorb: %1</translation>
    </message>
</context>
<context>
    <name>vornet::SettingsStore</name>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation>&apos;%1&apos; ist keine gültige Gleitkommazahl</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>vornet::SidecarCarrier</name>
    <message>
        <source>The sidecar %1 stayed in %2: %3</source>
        <translation>Die Begleitdatei %1 ist in %2 geblieben: %3</translation>
    </message>
    <message>
        <source>The sidecar %1 did not come back to %2: %3</source>
        <translation>Die Begleitdatei %1 ist nicht nach %2 zurückgekehrt: %3</translation>
    </message>
    <message>
        <source>%1 holds a file of that name</source>
        <translation>%1 enthält eine Datei dieses Namens</translation>
    </message>
    <message>
        <source>its copy is in %1, but it could not be removed here: %2</source>
        <translation>ihre Kopie liegt in %1, aber sie konnte hier nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>its copy is in %1, but it was changed here meanwhile and was kept</source>
        <translation>ihre Kopie liegt in %1, aber sie wurde hier inzwischen geändert und bleibt erhalten</translation>
    </message>
    <message>
        <source>The sidecar %1 is back in %2, but its copy in %3 could not be removed: %4</source>
        <translation>Die Begleitdatei %1 ist wieder in %2, aber ihre Kopie in %3 konnte nicht entfernt werden: %4</translation>
    </message>
    <message>
        <source>The sidecar %1 is back in %2, but the file in %3 was changed meanwhile and was kept</source>
        <translation>Die Begleitdatei %1 ist wieder in %2, aber die Datei in %3 wurde inzwischen geändert und bleibt erhalten</translation>
    </message>
    <message>
        <source>The copy of the sidecar %1 stays in %2: %3</source>
        <translation>Die Kopie der Begleitdatei %1 bleibt in %2: %3</translation>
    </message>
    <message>
        <source>it is no longer the one left there</source>
        <translation>sie ist nicht mehr die, die dort zurückblieb</translation>
    </message>
    <message>
        <source>it is no longer in the trash as it was put there</source>
        <translation>sie liegt nicht mehr so im Papierkorb, wie sie hineinkam</translation>
    </message>
</context>
<context>
    <name>vornet::TAboutBox</name>
    <message>
        <source>About Box</source>
        <translation>Über Vornet</translation>
    </message>
    <message>
        <source>Vornet 1.25e (32 bit)</source>
        <translation>Vornet 1.25e (32 Bit)</translation>
    </message>
    <message>
        <source>Version Date: Jan. 1, 1997</source>
        <translation>Versionsdatum: 1. Jan. 1997</translation>
    </message>
    <message>
        <source>Totals </source>
        <translation>Summen </translation>
    </message>
    <message>
        <source>Drive ? free space:</source>
        <translation>Laufwerk ? frei:</translation>
    </message>
    <message>
        <source>Files deleted:</source>
        <translation>Dateien gelöscht:</translation>
    </message>
    <message>
        <source>MB deleted:</source>
        <translation>MB gelöscht:</translation>
    </message>
    <message>
        <source>Files transfered:</source>
        <translation>Dateien abgelegt:</translation>
    </message>
    <message>
        <source>MB transfered:</source>
        <translation>MB abgelegt:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Drive </source>
        <translation>Laufwerk </translation>
    </message>
    <message>
        <source>: free space: </source>
        <translation>: frei: </translation>
    </message>
</context>
<context>
    <name>vornet::TBrowser</name>
    <message>
        <source>Browser</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbruch</translation>
    </message>
</context>
<context>
    <name>vornet::TMainForm</name>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Total images:</source>
        <translation>Bilder gesamt:</translation>
    </message>
    <message>
        <source>Space Saved:</source>
        <translation>Platz gewonnen:</translation>
    </message>
    <message>
        <source>Image size:</source>
        <translation>Bildgröße:</translation>
    </message>
    <message>
        <source>Image resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>Ziele</translation>
    </message>
    <message>
        <source># Transfered:</source>
        <translation># abgelegt:</translation>
    </message>
    <message>
        <source>K Transfered:</source>
        <translation>K abgelegt:</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Configure Targets...</source>
        <translation>Ziele einrichten...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>Delete On Convert</source>
        <translation>Beim Konvertieren löschen</translation>
    </message>
    <message>
        <source>Show Statistics</source>
        <translation>Statistik anzeigen</translation>
    </message>
    <message>
        <source>Extended File Formats</source>
        <translation>Erweiterte Dateiformate</translation>
    </message>
    <message>
        <source>Use Targets</source>
        <translation>Ziele verwenden</translation>
    </message>
    <message>
        <source>Delete to Trash</source>
        <translation>In den Papierkorb löschen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Über...</translation>
    </message>
    <message>
        <source>Total images: </source>
        <translation>Bilder gesamt: </translation>
    </message>
    <message>
        <source>Image size        : </source>
        <translation>Bildgröße: </translation>
    </message>
    <message>
        <source>Image resolution: </source>
        <translation>Auflösung: </translation>
    </message>
    <message>
        <source>RAW+JPEG as One</source>
        <translation>RAW+JPEG als eins</translation>
    </message>
    <message>
        <source>Image size: %1 k + RAW</source>
        <translation>Bildgröße: %1 k + RAW</translation>
    </message>
</context>
<context>
    <name>vornet::TOverForm</name>
    <message>
        <source>Duplicate Filename Encountered</source>
        <translation>Doppelter Dateiname</translation>
    </message>
    <message>
        <source>New Image</source>
        <translation>Neues Bild</translation>
    </message>
    <message>
        <source>Old Image</source>
        <translation>Altes Bild</translation>
    </message>
    <message>
        <source>File Size:</source>
        <translation>Dateigröße:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Current Filename</source>
        <translation>Bisheriger Name</translation>
    </message>
    <message>
        <source>New Filename</source>
        <translation>Neuer Name</translation>
    </message>
    <message>
        <source>New Image (identical)</source>
        <translation>Neues Bild (identisch)</translation>
    </message>
    <message>
        <source>Old Image (identical)</source>
        <translation>Altes Bild (identisch)</translation>
    </message>
    <message>
        <source>File size: </source>
        <translation>Dateigröße: </translation>
    </message>
    <message>
        <source>Resolution: </source>
        <translation>Auflösung: </translation>
    </message>
    <message>
        <source>ALREADY IN USE</source>
        <translation>SCHON VERGEBEN</translation>
    </message>
    <message>
        <source> bytes</source>
        <translation> Byte</translation>
    </message>
</context>
<context>
    <name>vornet::TRelocSetup</name>
    <message>
        <source>Relocation Setup</source>
        <translation>Ziele einrichten</translation>
    </message>
    <message>
        <source>Category Names</source>
        <translation>Namen</translation>
    </message>
    <message>
        <source>Corresponding Directory</source>
        <translation>Zugehöriger Ordner</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Copy or Move</source>
        <translation>Kopieren oder Bewegen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Bewegen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>vornet::TargetFolder</name>
    <message>
        <source>This folder&apos;s name holds a line break, which the settings cannot keep. Rename the folder or choose another one</source>
        <translation>Der Name dieses Ordners enthält einen Zeilenumbruch, den die Einstellungen nicht speichern können. Benennen Sie den Ordner um oder wählen Sie einen anderen</translation>
    </message>
</context>
<context>
    <name>vornet::UndoHistory</name>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
</context>
<context>
    <name>vornet::UndoOperation</name>
    <message>
        <source>Space Saved:</source>
        <translation>Platz gewonnen:</translation>
    </message>
    <message>
        <source>K Transfered:</source>
        <translation>K abgelegt:</translation>
    </message>
    <message>
        <source># Transfered:</source>
        <translation># abgelegt:</translation>
    </message>
</context>
<context>
    <name>vornet::UndoStep</name>
    <message>
        <source>%1 holds a file of that name now</source>
        <translation>%1 enthält jetzt eine Datei dieses Namens</translation>
    </message>
    <message>
        <source>the file in %1 is no longer the one left there</source>
        <translation>die Datei in %1 ist nicht mehr die, die dort zurückblieb</translation>
    </message>
    <message>
        <source>Cannot undo the %1 of %2: %3</source>
        <translation>%1 von %2 kann nicht rückgängig gemacht werden: %3</translation>
    </message>
    <message>
        <source>. It is taken off the list; Undo now takes back the action before it.</source>
        <translation>. Die Aktion wird von der Liste genommen; Rückgängig nimmt jetzt die Aktion davor zurück.</translation>
    </message>
    <message>
        <source>. It is taken off the list.</source>
        <translation>. Die Aktion wird von der Liste genommen.</translation>
    </message>
    <message>
        <source>Undo %1 of %2 to %3</source>
        <translation>Rückgängig: %1 von %2 nach %3</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>%1 is back in %2, but its copy in %3 could not be removed: %4</source>
        <translation>%1 ist wieder in %2, aber die Kopie in %3 konnte nicht entfernt werden: %4</translation>
    </message>
    <message>
        <source>%1 is back in %2, but the file in %3 was changed meanwhile and was kept</source>
        <translation>%1 ist wieder in %2, aber die Datei in %3 wurde inzwischen geändert und bleibt erhalten</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Undo Rename of %1 to %2</source>
        <translation>Rückgängig: Umbenennen von %1 in %2</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Undo Overwrite of %1 in %2</source>
        <translation>Rückgängig: Überschreiben von %1 in %2</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>the file it replaced is no longer in the trash as it was put there</source>
        <translation>die ersetzte Datei liegt nicht mehr so im Papierkorb, wie sie hineinkam</translation>
    </message>
    <message>
        <source>the file in %1 was changed meanwhile and was kept</source>
        <translation>die Datei in %1 wurde inzwischen geändert und bleibt erhalten</translation>
    </message>
    <message>
        <source>The Overwrite of %1 was undone, but the picture it replaced stays in the trash: %2 (%3)</source>
        <translation>Das Überschreiben von %1 wurde rückgängig gemacht, aber das ersetzte Bild bleibt im Papierkorb: %2 (%3)</translation>
    </message>
    <message>
        <source>Undo Delete of %1</source>
        <translation>Rückgängig: Löschen von %1</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>it is no longer in the trash as it was put there</source>
        <translation>sie liegt nicht mehr so im Papierkorb, wie sie hineinkam</translation>
    </message>
    <message>
        <source>The %1 of %2 cannot be undone: %3. Nothing before it can be undone.</source>
        <translation>Das %1 von %2 kann nicht rückgängig gemacht werden: %3. Nichts davor lässt sich rückgängig machen.</translation>
    </message>
    <message>
        <source>it was deleted for good</source>
        <translation>sie wurde endgültig gelöscht</translation>
    </message>
    <message>
        <source>the file it replaced was deleted for good</source>
        <translation>die ersetzte Datei wurde endgültig gelöscht</translation>
    </message>
</context>
</TS>
