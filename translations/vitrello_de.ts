<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>RuntimeError</name>
    <message>
        <source>Invalid procedure call or argument</source>
        <translation>Unzulässiger Prozeduraufruf oder unzulässiges Argument</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Überlauf</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Nicht genügend Speicher</translation>
    </message>
    <message>
        <source>Subscript out of range</source>
        <translation>Index außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Typen unverträglich</translation>
    </message>
    <message>
        <source>Bad file name or number</source>
        <translation>Dateiname oder -nummer falsch</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Bad file mode</source>
        <translation>Dateimodus falsch</translation>
    </message>
    <message>
        <source>Device I/O error</source>
        <translation>E/A-Fehler des Geräts</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Datei existiert bereits</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>Input past end of file</source>
        <translation>Lesen hinter dem Dateiende</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Path/File access error</source>
        <translation>Fehler beim Zugriff auf Pfad oder Datei</translation>
    </message>
    <message>
        <source>Path not found</source>
        <translation>Pfad nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>Unzulässiger Eigenschaftswert</translation>
    </message>
    <message>
        <source>Invalid picture</source>
        <translation>Ungültiges Bild</translation>
    </message>
    <message>
        <source>Cancel was selected.</source>
        <translation>Abbrechen wurde gewählt.</translation>
    </message>
    <message>
        <source>Application-defined or object-defined error</source>
        <translation>Anwendungs- oder objektdefinierter Fehler</translation>
    </message>
</context>
<context>
    <name>vitrello::GIFForm</name>
    <message>
        <source>Please click on the image and select the background color.</source>
        <translation>Bitte klicken Sie in das Bild und wählen Sie die Hintergrundfarbe.</translation>
    </message>
    <message>
        <source>Index = %1</source>
        <translation>Index = %1</translation>
    </message>
    <message>
        <source>Please click on the background again.</source>
        <translation>Bitte klicken Sie erneut auf den Hintergrund.</translation>
    </message>
    <message>
        <source>You MUST change the background to a single color.  Choose a button in the Background Frame.</source>
        <translation>Sie MÜSSEN den Hintergrund in eine einzige Farbe ändern. Wählen Sie eine Schaltfläche im Rahmen „Hintergrund“.</translation>
    </message>
    <message>
        <source>Done! You must now save this image (File menu). As a precaution, do not overwrite the original image; you should use a new file name.  </source>
        <translation>Fertig! Speichern Sie das Bild jetzt (Menü „Datei“). Überschreiben Sie zur Sicherheit nicht das Originalbild, sondern verwenden Sie einen neuen Dateinamen.  </translation>
    </message>
    <message>
        <source>Please try again.  Select a different pixel.  If the problem persists, save the image as a bitmap (BMP), re-open the saved bitmap file and repeat the procedure.  If your system has more than 256 colors, you may need to change the setting to 256-colors.</source>
        <translation>Bitte versuchen Sie es noch einmal und wählen Sie ein anderes Pixel. Besteht das Problem weiter, speichern Sie das Bild als Bitmap (BMP), öffnen Sie die gespeicherte Bitmap-Datei erneut und wiederholen Sie den Vorgang. Zeigt Ihr System mehr als 256 Farben an, müssen Sie es möglicherweise auf 256 Farben umstellen.</translation>
    </message>
    <message>
        <source>Change to:</source>
        <translation>Ändern in:</translation>
    </message>
    <message>
        <source>Change to optional:</source>
        <translation>Wahlweise ändern in:</translation>
    </message>
    <message>
        <source>.  You may need to set your PC to 256 colors.</source>
        <translation>.  Möglicherweise müssen Sie Ihren PC auf 256 Farben umstellen.</translation>
    </message>
    <message>
        <source>The image is not a version 89a or it is corrupt.</source>
        <translation>Das Bild ist kein GIF der Version 89a, oder es ist beschädigt.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the transparency?</source>
        <translation>Möchten Sie die Transparenz wirklich entfernen?</translation>
    </message>
    <message>
        <source>Transparency</source>
        <translation>Transparenz</translation>
    </message>
    <message>
        <source>The picture is %1 x %2 pixels, too large to open. The largest picture that opens is %3 pixels wide or high and %4 pixels in all.</source>
        <translation>Das Bild ist %1 x %2 Pixel groß und damit zu groß zum Öffnen. Das größte Bild, das sich öffnen lässt, ist %3 Pixel breit oder hoch und hat insgesamt %4 Pixel.</translation>
    </message>
    <message>
        <source>Cannot open file.</source>
        <translation>Die Datei kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Click and select the background area of the image.</source>
        <translation>Klicken Sie auf den Hintergrund des Bildes, um ihn auszuwählen.</translation>
    </message>
    <message>
        <source>You have not selected a &apos;transparent&apos; background.  Do you still want to save the file? </source>
        <translation>Sie haben keinen „transparenten“ Hintergrund gewählt. Möchten Sie die Datei trotzdem speichern? </translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>The background has more than one color and it may not appear transparent.  OK to proceed?</source>
        <translation>Der Hintergrund hat mehr als eine Farbe und erscheint möglicherweise nicht transparent. Trotzdem fortfahren?</translation>
    </message>
    <message>
        <source>The image has been saved as %1.  View the effect in web browser.  If not transparent, repeat the process but use the %1 (not the original) file.</source>
        <translation>Das Bild wurde als %1 gespeichert. Sehen Sie sich das Ergebnis im Webbrowser an. Ist es nicht transparent, wiederholen Sie den Vorgang mit der Datei %1 (nicht mit dem Original).</translation>
    </message>
    <message>
        <source>The image has been saved as %1. </source>
        <translation>Das Bild wurde als %1 gespeichert. </translation>
    </message>
    <message>
        <source>  To keep the pressed colour opaque outside the background, the two nearest colours were merged: index %1 now shows the colour of index %2.</source>
        <translation>  Damit die angeklickte Farbe außerhalb des Hintergrunds deckend bleibt, wurden die zwei ähnlichsten Farben zusammengelegt: Index %1 zeigt jetzt die Farbe von Index %2.</translation>
    </message>
    <message>
        <source>The image has been saved as %1 with smooth edges.  View the effect in web browser: its edges blend into a page of any color.</source>
        <translation>Das Bild wurde mit weichen Kanten als %1 gespeichert. Sehen Sie sich das Ergebnis im Webbrowser an: Seine Kanten gehen in eine Seite jeder Farbe über.</translation>
    </message>
    <message>
        <source>The image has been saved as %1.  View the effect in web browser.  Its edges keep a trace of the old background; for a page of another color, save it again with Options &gt; Smooth Edges (PNG, WebP) checked.</source>
        <translation>Das Bild wurde als %1 gespeichert. Sehen Sie sich das Ergebnis im Webbrowser an. Seine Kanten behalten einen Rest des alten Hintergrunds; für eine Seite in einer anderen Farbe speichern Sie es erneut, nachdem Sie Optionen &gt; Weiche Kanten (PNG, WebP) eingeschaltet haben.</translation>
    </message>
    <message>
        <source>Application: %1 %2</source>
        <translation>Anwendung: %1 %2</translation>
    </message>
    <message>
        <source>TechInfo</source>
        <translation>Technische Info</translation>
    </message>
    <message>
        <source>Click on the background that you want to render transparent.</source>
        <translation>Klicken Sie auf den Hintergrund, der transparent werden soll.</translation>
    </message>
    <message>
        <source>Color index (palette) of selected background </source>
        <translation>Farbindex (Palette) des gewählten Hintergrunds </translation>
    </message>
    <message>
        <source>Selected background</source>
        <translation>Gewählter Hintergrund</translation>
    </message>
    <message>
        <source>Convert the background to this color.</source>
        <translation>Den Hintergrund in diese Farbe ändern.</translation>
    </message>
    <message>
        <source>Convert the background color to white.</source>
        <translation>Die Hintergrundfarbe in Weiß ändern.</translation>
    </message>
    <message>
        <source>Convert the background color to light grey.</source>
        <translation>Die Hintergrundfarbe in Hellgrau ändern.</translation>
    </message>
    <message>
        <source>Convert the background color to black.</source>
        <translation>Die Hintergrundfarbe in Schwarz ändern.</translation>
    </message>
    <message>
        <source>RGB codes (Red, Green, Blue)</source>
        <translation>RGB-Werte (Rot, Grün, Blau)</translation>
    </message>
    <message>
        <source>Open an image file from the File menu.</source>
        <translation>Öffnen Sie eine Bilddatei über das Menü „Datei“.</translation>
    </message>
    <message>
        <source>GIF 87a and 89a Files</source>
        <extracomment>The kinds of file in the open and save dialogs&apos; filter; a caption holds no &quot;(&quot; and no &quot;|&quot;.</extracomment>
        <translation>GIF-Dateien 87a und 89a</translation>
    </message>
    <message>
        <source>Bitmap Files</source>
        <translation>Bitmap-Dateien</translation>
    </message>
    <message>
        <source>JPEG Files</source>
        <translation>JPEG-Dateien</translation>
    </message>
    <message>
        <source>TIFF Files</source>
        <translation>TIFF-Dateien</translation>
    </message>
    <message>
        <source>PCX Files</source>
        <translation>PCX-Dateien</translation>
    </message>
    <message>
        <source>PNG Files</source>
        <translation>PNG-Dateien</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Selected Color:</source>
        <translation>Farbauswahl:</translation>
    </message>
    <message>
        <source>&amp;White</source>
        <translation>&amp;Weiß</translation>
    </message>
    <message>
        <source>&amp;Grey</source>
        <translation>&amp;Grau</translation>
    </message>
    <message>
        <source>&amp;Black</source>
        <translation>&amp;Schwarz</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open Image</source>
        <translation>Bild ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Save &amp;As</source>
        <translation>Speichern &amp;unter</translation>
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
        <source>&amp;Cancel Transparency</source>
        <translation>Transparenz &amp;aufheben</translation>
    </message>
    <message>
        <source>&amp;Detail</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>&amp;Similar Colors...</source>
        <translation>Ä&amp;hnliche Farben...</translation>
    </message>
    <message>
        <source>Show &amp;Transparency</source>
        <translation>&amp;Transparenz zeigen</translation>
    </message>
    <message>
        <source>Smooth &amp;Edges (PNG, WebP)</source>
        <translation>Weiche &amp;Kanten (PNG, WebP)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Online &amp;Help</source>
        <translation>Online-&amp;Hilfe</translation>
    </message>
    <message>
        <source>Tech&amp;Info</source>
        <translation>Technische &amp;Info</translation>
    </message>
    <message>
        <source>Technical &amp;Support</source>
        <translation>Technischer &amp;Support</translation>
    </message>
    <message>
        <source>Open Image File</source>
        <translation>Bilddatei öffnen</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>WebP Files</source>
        <translation>WebP-Dateien</translation>
    </message>
    <message>
        <source>  The file is a WebP animation of %1 frames: only its first frame is opened and saved.</source>
        <translation>  Die Datei ist eine WebP-Animation mit %1 Einzelbildern: Nur ihr erstes Einzelbild wird geöffnet und gespeichert.</translation>
    </message>
    <message>
        <source>  Similar Colors, chosen from the picture: a tolerance of %1 %, only the background around the pressed point.</source>
        <translation>  Ähnliche Farben, aus dem Bild bestimmt: Toleranz %1 %, nur der Hintergrund um den angeklickten Punkt.</translation>
    </message>
    <message>
        <source>  Similar Colors, chosen from the picture: a tolerance of %1 %, in the whole picture.</source>
        <translation>  Ähnliche Farben, aus dem Bild bestimmt: Toleranz %1 %, im ganzen Bild.</translation>
    </message>
    <message>
        <source>&amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Only the first of the %1 files dropped was opened.</source>
        <translation>Von den %1 abgelegten Dateien wurde nur die erste geöffnet.</translation>
    </message>
    <message>
        <source>Pasted image</source>
        <translation>Eingefügtes Bild</translation>
    </message>
    <message>
        <source>The clipboard holds no picture to paste.</source>
        <translation>Die Zwischenablage enthält kein Bild zum Einfügen.</translation>
    </message>
    <message>
        <source>  This animation has %1 frames, more than can be kept together: only the first is shown and saved.</source>
        <translation>  Diese Animation hat %1 Einzelbilder, mehr als sich zusammen behalten lassen: Nur das erste wird gezeigt und gespeichert.</translation>
    </message>
    <message>
        <source>  This animation has %1 frames: the press picks the background on the first, and a GIF save makes it transparent in every frame.</source>
        <translation>  Diese Animation hat %1 Einzelbilder: Der Klick wählt den Hintergrund im ersten, und beim Speichern als GIF wird er in jedem Einzelbild transparent.</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved.</source>
        <translation>  Nur das erste der %1 Einzelbilder wurde gespeichert.</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved: this system&apos;s libpng writes no animated PNG (APNG); save as GIF to keep them all.</source>
        <translation>  Nur das erste der %1 Einzelbilder wurde gespeichert: Die libpng dieses Systems schreibt kein animiertes PNG (APNG); speichern Sie als GIF, um alle zu behalten.</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved: the format holds one picture; save as GIF to keep them all.</source>
        <translation>  Nur das erste der %1 Einzelbilder wurde gespeichert: Das Format fasst ein einziges Bild; speichern Sie als GIF, um alle zu behalten.</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>&amp;Fit to Window</source>
        <translation>An &amp;Fenster anpassen</translation>
    </message>
    <message>
        <source> (%1 %)</source>
        <extracomment>The window&apos;s title after the caption while the picture is zoomed; %1 is the zoom in per cent.</extracomment>
        <translation> (%1 %)</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved: a WebP save writes a still picture; save as GIF to keep them all.</source>
        <translation>  Nur das erste der %1 Einzelbilder wurde gespeichert: Beim Speichern als WebP entsteht ein Standbild; speichern Sie als GIF, um alle zu behalten.</translation>
    </message>
</context>
<context>
    <name>vitrello::HelpWindow</name>
    <message>
        <source>Vitrello Help</source>
        <translation>Vitrello-Hilfe</translation>
    </message>
    <message>
        <source>Vitrello Help - file not found</source>
        <translation>Vitrello-Hilfe – Datei nicht gefunden</translation>
    </message>
    <message>
        <source>The help file cannot be opened:

%1

%2

Reinstall Vitrello to restore it.</source>
        <translation>Die Hilfedatei kann nicht geöffnet werden:

%1

%2

Installieren Sie Vitrello neu, um sie wiederherzustellen.</translation>
    </message>
</context>
<context>
    <name>vitrello::QtFileDialogs</name>
    <message>
        <source>All images</source>
        <translation>Alle Bilder</translation>
    </message>
</context>
<context>
    <name>vitrello::SimilarColorsDialog</name>
    <message>
        <source>Similar Colors</source>
        <translation>Ähnliche Farben</translation>
    </message>
    <message>
        <source>&amp;Tolerance:</source>
        <translation>&amp;Toleranz:</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Only the &amp;background around the pressed point</source>
        <translation>Nur der &amp;Hintergrund um den angeklickten Punkt</translation>
    </message>
    <message>
        <source>At 0 % only the pressed colour becomes transparent.</source>
        <translation>Bei 0 % wird nur die angeklickte Farbe transparent.</translation>
    </message>
    <message>
        <source>&amp;Automatic: the tolerance and the background found from the picture</source>
        <translation>&amp;Automatisch: Toleranz und Hintergrund aus dem Bild bestimmt</translation>
    </message>
</context>
<context>
    <name>vitrello::Support</name>
    <message>
        <source>For technical support.....</source>
        <translation>Technische Unterstützung .....</translation>
    </message>
    <message>
        <source>To report a problem or ask a question, see %1.</source>
        <translation>Um ein Problem zu melden oder eine Frage zu stellen, lesen Sie %1.</translation>
    </message>
    <message>
        <source>Please name the version that Help &gt; TechInfo shows, what you did and what happened, and attach the image when you can.</source>
        <translation>Bitte nennen Sie die Version, die Hilfe &gt; Technische Info anzeigt, beschreiben Sie, was Sie getan haben und was geschehen ist, und hängen Sie nach Möglichkeit das Bild an.</translation>
    </message>
    <message>
        <source>Vitrello is free software, looked after by volunteers: there is no promise of an answer within a set time.</source>
        <translation>Vitrello ist freie Software, die von Freiwilligen gepflegt wird: Eine Antwort innerhalb einer bestimmten Frist kann nicht zugesagt werden.</translation>
    </message>
    <message>
        <source>It comes with NO WARRANTY and is licensed under the GNU General Public License, version 3 or later (the file COPYING).</source>
        <translation>Vitrello wird OHNE JEDE GEWÄHRLEISTUNG geliefert und steht unter der GNU General Public License, Version 3 oder später (Datei COPYING).</translation>
    </message>
    <message>
        <source>Technical Support</source>
        <translation>Technische Unterstützung</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>the section &quot;Reporting problems&quot; of Vitrello&apos;s README (installed as share/doc/vitrello/README.md.gz)</source>
        <translation>den Abschnitt „Reporting problems“ in Vitrellos README (installiert als share/doc/vitrello/README.md.gz)</translation>
    </message>
</context>
</TS>
