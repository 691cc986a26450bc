<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>RuntimeError</name>
    <message>
        <source>Invalid procedure call or argument</source>
        <translation>Argument ou appel de procédure incorrect</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Dépassement de capacité</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>Subscript out of range</source>
        <translation>Indice hors limites</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Type incompatible</translation>
    </message>
    <message>
        <source>Bad file name or number</source>
        <translation>Nom ou numéro de fichier incorrect</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>Bad file mode</source>
        <translation>Mode d’accès au fichier incorrect</translation>
    </message>
    <message>
        <source>Device I/O error</source>
        <translation>Erreur d’entrée/sortie du périphérique</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Le fichier existe déjà</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disque plein</translation>
    </message>
    <message>
        <source>Input past end of file</source>
        <translation>Lecture au-delà de la fin du fichier</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Permission refusée</translation>
    </message>
    <message>
        <source>Path/File access error</source>
        <translation>Erreur d’accès au chemin ou au fichier</translation>
    </message>
    <message>
        <source>Path not found</source>
        <translation>Chemin introuvable</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>Valeur de propriété incorrecte</translation>
    </message>
    <message>
        <source>Invalid picture</source>
        <translation>Image non valide</translation>
    </message>
    <message>
        <source>Cancel was selected.</source>
        <translation>L’annulation a été choisie.</translation>
    </message>
    <message>
        <source>Application-defined or object-defined error</source>
        <translation>Erreur définie par l’application ou par l’objet</translation>
    </message>
</context>
<context>
    <name>vitrello::GIFForm</name>
    <message>
        <source>Please click on the image and select the background color.</source>
        <translation>Veuillez cliquer sur l’image et choisir la couleur d’arrière-plan.</translation>
    </message>
    <message>
        <source>Index = %1</source>
        <translation>Indice = %1</translation>
    </message>
    <message>
        <source>Please click on the background again.</source>
        <translation>Veuillez cliquer de nouveau sur l’arrière-plan.</translation>
    </message>
    <message>
        <source>You MUST change the background to a single color.  Choose a button in the Background Frame.</source>
        <translation>Vous DEVEZ ramener l’arrière-plan à une seule couleur. Choisissez un bouton dans le cadre Arrière-plan.</translation>
    </message>
    <message>
        <source>Done! You must now save this image (File menu). As a precaution, do not overwrite the original image; you should use a new file name.  </source>
        <translation>Terminé&#xa0;! Vous devez maintenant enregistrer cette image (menu Fichier). Par précaution, n’écrasez pas l’image d’origine&#xa0;: utilisez un nouveau nom de fichier.  </translation>
    </message>
    <message>
        <source>Please try again.  Select a different pixel.  If the problem persists, save the image as a bitmap (BMP), re-open the saved bitmap file and repeat the procedure.  If your system has more than 256 colors, you may need to change the setting to 256-colors.</source>
        <translation>Veuillez réessayer en choisissant un autre pixel. Si le problème persiste, enregistrez l’image au format bitmap (BMP), rouvrez le fichier bitmap enregistré et recommencez. Si votre système affiche plus de 256 couleurs, vous devrez peut-être le régler sur 256 couleurs.</translation>
    </message>
    <message>
        <source>Change to:</source>
        <translation>Remplacer par&#xa0;:</translation>
    </message>
    <message>
        <source>Change to optional:</source>
        <translation>Remplacer (au choix) par&#xa0;:</translation>
    </message>
    <message>
        <source>.  You may need to set your PC to 256 colors.</source>
        <translation>.  Vous devrez peut-être régler votre PC sur 256 couleurs.</translation>
    </message>
    <message>
        <source>The image is not a version 89a or it is corrupt.</source>
        <translation>L’image n’est pas un GIF de version 89a, ou elle est endommagée.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the transparency?</source>
        <translation>Voulez-vous vraiment supprimer la transparence&#xa0;?</translation>
    </message>
    <message>
        <source>Transparency</source>
        <translation>Transparence</translation>
    </message>
    <message>
        <source>The picture is %1 x %2 pixels, too large to open. The largest picture that opens is %3 pixels wide or high and %4 pixels in all.</source>
        <translation>L’image mesure %1 x %2 pixels&#xa0;: elle est trop grande pour être ouverte. La plus grande image qui s’ouvre mesure %3 pixels de large ou de haut et %4 pixels au total.</translation>
    </message>
    <message>
        <source>Cannot open file.</source>
        <translation>Impossible d’ouvrir le fichier.</translation>
    </message>
    <message>
        <source>Click and select the background area of the image.</source>
        <translation>Cliquez sur l’arrière-plan de l’image pour le sélectionner.</translation>
    </message>
    <message>
        <source>You have not selected a &apos;transparent&apos; background.  Do you still want to save the file? </source>
        <translation>Vous n’avez pas choisi d’arrière-plan «&#xa0;transparent&#xa0;». Voulez-vous quand même enregistrer le fichier&#xa0;? </translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>The background has more than one color and it may not appear transparent.  OK to proceed?</source>
        <translation>L’arrière-plan comporte plusieurs couleurs et risque de ne pas paraître transparent. Continuer&#xa0;?</translation>
    </message>
    <message>
        <source>The image has been saved as %1.  View the effect in web browser.  If not transparent, repeat the process but use the %1 (not the original) file.</source>
        <translation>L’image a été enregistrée sous %1. Regardez le résultat dans un navigateur web. Si elle n’est pas transparente, recommencez l’opération avec le fichier %1 (et non avec l’original).</translation>
    </message>
    <message>
        <source>The image has been saved as %1. </source>
        <translation>L’image a été enregistrée sous %1. </translation>
    </message>
    <message>
        <source>  To keep the pressed colour opaque outside the background, the two nearest colours were merged: index %1 now shows the colour of index %2.</source>
        <translation>  Pour que la couleur cliquée reste opaque hors de l’arrière-plan, les deux couleurs les plus proches ont été fusionnées&#xa0;: l’indice %1 affiche désormais la couleur de l’indice %2.</translation>
    </message>
    <message>
        <source>The image has been saved as %1 with smooth edges.  View the effect in web browser: its edges blend into a page of any color.</source>
        <translation>L’image a été enregistrée sous %1 avec des bords adoucis. Regardez le résultat dans un navigateur web&#xa0;: ses bords se fondent dans une page de n’importe quelle couleur.</translation>
    </message>
    <message>
        <source>The image has been saved as %1.  View the effect in web browser.  Its edges keep a trace of the old background; for a page of another color, save it again with Options &gt; Smooth Edges (PNG, WebP) checked.</source>
        <translation>L’image a été enregistrée sous %1. Regardez le résultat dans un navigateur web. Ses bords gardent une trace de l’ancien arrière-plan&#xa0;; pour une page d’une autre couleur, enregistrez-la de nouveau en cochant Options &gt; Bords adoucis (PNG, WebP).</translation>
    </message>
    <message>
        <source>Application: %1 %2</source>
        <translation>Application&#xa0;: %1 %2</translation>
    </message>
    <message>
        <source>TechInfo</source>
        <translation>Infos techniques</translation>
    </message>
    <message>
        <source>Click on the background that you want to render transparent.</source>
        <translation>Cliquez sur l’arrière-plan que vous voulez rendre transparent.</translation>
    </message>
    <message>
        <source>Color index (palette) of selected background </source>
        <translation>Indice de couleur (palette) de l’arrière-plan choisi </translation>
    </message>
    <message>
        <source>Selected background</source>
        <translation>Arrière-plan choisi</translation>
    </message>
    <message>
        <source>Convert the background to this color.</source>
        <translation>Remplacer l’arrière-plan par cette couleur.</translation>
    </message>
    <message>
        <source>Convert the background color to white.</source>
        <translation>Remplacer la couleur d’arrière-plan par du blanc.</translation>
    </message>
    <message>
        <source>Convert the background color to light grey.</source>
        <translation>Remplacer la couleur d’arrière-plan par du gris clair.</translation>
    </message>
    <message>
        <source>Convert the background color to black.</source>
        <translation>Remplacer la couleur d’arrière-plan par du noir.</translation>
    </message>
    <message>
        <source>RGB codes (Red, Green, Blue)</source>
        <translation>Valeurs RVB (rouge, vert, bleu)</translation>
    </message>
    <message>
        <source>Open an image file from the File menu.</source>
        <translation>Ouvrez un fichier image depuis le menu Fichier.</translation>
    </message>
    <message>
        <source>GIF 87a and 89a Files</source>
        <extracomment>The kinds of file in the open and save dialogs&apos; filter; a caption holds no &quot;(&quot; and no &quot;|&quot;.</extracomment>
        <translation>Fichiers GIF 87a et 89a</translation>
    </message>
    <message>
        <source>Bitmap Files</source>
        <translation>Fichiers bitmap</translation>
    </message>
    <message>
        <source>JPEG Files</source>
        <translation>Fichiers JPEG</translation>
    </message>
    <message>
        <source>TIFF Files</source>
        <translation>Fichiers TIFF</translation>
    </message>
    <message>
        <source>PCX Files</source>
        <translation>Fichiers PCX</translation>
    </message>
    <message>
        <source>PNG Files</source>
        <translation>Fichiers PNG</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <source>Selected Color:</source>
        <translation>Sélection&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;White</source>
        <translation>&amp;Blanc</translation>
    </message>
    <message>
        <source>&amp;Grey</source>
        <translation>&amp;Gris</translation>
    </message>
    <message>
        <source>&amp;Black</source>
        <translation>&amp;Noir</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Indice</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>R</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Open Image</source>
        <translation>&amp;Ouvrir une image</translation>
    </message>
    <message>
        <source>Save &amp;As</source>
        <translation>Enregistrer &amp;sous</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>&amp;Cancel Transparency</source>
        <translation>&amp;Annuler la transparence</translation>
    </message>
    <message>
        <source>&amp;Detail</source>
        <translation>&amp;Détails</translation>
    </message>
    <message>
        <source>&amp;Similar Colors...</source>
        <translation>&amp;Couleurs similaires...</translation>
    </message>
    <message>
        <source>Show &amp;Transparency</source>
        <translation>Afficher la &amp;transparence</translation>
    </message>
    <message>
        <source>Smooth &amp;Edges (PNG, WebP)</source>
        <translation>&amp;Bords adoucis (PNG, WebP)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>Online &amp;Help</source>
        <translation>&amp;Aide en ligne</translation>
    </message>
    <message>
        <source>Tech&amp;Info</source>
        <translation>&amp;Infos techniques</translation>
    </message>
    <message>
        <source>Technical &amp;Support</source>
        <translation>&amp;Support technique</translation>
    </message>
    <message>
        <source>Open Image File</source>
        <translation>Ouvrir un fichier image</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Enregistrer le fichier</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>WebP Files</source>
        <translation>Fichiers WebP</translation>
    </message>
    <message>
        <source>  The file is a WebP animation of %1 frames: only its first frame is opened and saved.</source>
        <translation>  Le fichier est une animation WebP de %1 images&#xa0;: seule sa première image est ouverte et enregistrée.</translation>
    </message>
    <message>
        <source>  Similar Colors, chosen from the picture: a tolerance of %1 %, only the background around the pressed point.</source>
        <translation>  Couleurs similaires, choisies d’après l’image&#xa0;: tolérance de %1&#xa0;%, seulement l’arrière-plan autour du point cliqué.</translation>
    </message>
    <message>
        <source>  Similar Colors, chosen from the picture: a tolerance of %1 %, in the whole picture.</source>
        <translation>  Couleurs similaires, choisies d’après l’image&#xa0;: tolérance de %1&#xa0;%, dans toute l’image.</translation>
    </message>
    <message>
        <source>&amp;Recent</source>
        <translation>Fichiers &amp;récents</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Édition</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>C&amp;oller</translation>
    </message>
    <message>
        <source>Only the first of the %1 files dropped was opened.</source>
        <translation>Des %1 fichiers déposés, seul le premier a été ouvert.</translation>
    </message>
    <message>
        <source>Pasted image</source>
        <translation>Image collée</translation>
    </message>
    <message>
        <source>The clipboard holds no picture to paste.</source>
        <translation>Le presse-papiers ne contient aucune image à coller.</translation>
    </message>
    <message>
        <source>  This animation has %1 frames, more than can be kept together: only the first is shown and saved.</source>
        <translation>  Cette animation compte %1 images, plus qu’il n’est possible d’en garder ensemble&#xa0;: seule la première est affichée et enregistrée.</translation>
    </message>
    <message>
        <source>  This animation has %1 frames: the press picks the background on the first, and a GIF save makes it transparent in every frame.</source>
        <translation>  Cette animation compte %1 images&#xa0;: le clic choisit l’arrière-plan sur la première, et l’enregistrement en GIF le rend transparent dans chaque image.</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved.</source>
        <translation>  Seule la première des %1 images a été enregistrée.</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved: this system&apos;s libpng writes no animated PNG (APNG); save as GIF to keep them all.</source>
        <translation>  Seule la première des %1 images a été enregistrée&#xa0;: la libpng de ce système n’écrit pas de PNG animé (APNG)&#xa0;; enregistrez en GIF pour les garder toutes.</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved: the format holds one picture; save as GIF to keep them all.</source>
        <translation>  Seule la première des %1 images a été enregistrée&#xa0;: le format ne contient qu’une image&#xa0;; enregistrez en GIF pour les garder toutes.</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>Affic&amp;hage</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Zoom &amp;avant</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Zoom a&amp;rrière</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Taille réelle</translation>
    </message>
    <message>
        <source>&amp;Fit to Window</source>
        <translation>A&amp;juster à la fenêtre</translation>
    </message>
    <message>
        <source> (%1 %)</source>
        <extracomment>The window&apos;s title after the caption while the picture is zoomed; %1 is the zoom in per cent.</extracomment>
        <translation> (%1 %)</translation>
    </message>
    <message>
        <source>  Only the first of the %1 frames has been saved: a WebP save writes a still picture; save as GIF to keep them all.</source>
        <translation>  Seule la première des %1 images a été enregistrée&#xa0;: l’enregistrement en WebP écrit une image fixe&#xa0;; enregistrez en GIF pour les garder toutes.</translation>
    </message>
</context>
<context>
    <name>vitrello::HelpWindow</name>
    <message>
        <source>Vitrello Help</source>
        <translation>Aide de Vitrello</translation>
    </message>
    <message>
        <source>Vitrello Help - file not found</source>
        <translation>Aide de Vitrello – fichier introuvable</translation>
    </message>
    <message>
        <source>The help file cannot be opened:

%1

%2

Reinstall Vitrello to restore it.</source>
        <translation>Impossible d’ouvrir le fichier d’aide&#xa0;:

%1

%2

Réinstallez Vitrello pour le rétablir.</translation>
    </message>
</context>
<context>
    <name>vitrello::QtFileDialogs</name>
    <message>
        <source>All images</source>
        <translation>Toutes les images</translation>
    </message>
</context>
<context>
    <name>vitrello::SimilarColorsDialog</name>
    <message>
        <source>Similar Colors</source>
        <translation>Couleurs similaires</translation>
    </message>
    <message>
        <source>&amp;Tolerance:</source>
        <translation>&amp;Tolérance&#xa0;:</translation>
    </message>
    <message>
        <source> %</source>
        <translation>&#xa0;%</translation>
    </message>
    <message>
        <source>Only the &amp;background around the pressed point</source>
        <translation>Seulement l’&amp;arrière-plan autour du point cliqué</translation>
    </message>
    <message>
        <source>At 0 % only the pressed colour becomes transparent.</source>
        <translation>À 0&#xa0;%, seule la couleur cliquée devient transparente.</translation>
    </message>
    <message>
        <source>&amp;Automatic: the tolerance and the background found from the picture</source>
        <translation>A&amp;utomatique&#xa0;: tolérance et arrière-plan trouvés d’après l’image</translation>
    </message>
</context>
<context>
    <name>vitrello::Support</name>
    <message>
        <source>For technical support.....</source>
        <translation>Pour obtenir de l’aide technique.....</translation>
    </message>
    <message>
        <source>To report a problem or ask a question, see %1.</source>
        <translation>Pour signaler un problème ou poser une question, consultez %1.</translation>
    </message>
    <message>
        <source>Please name the version that Help &gt; TechInfo shows, what you did and what happened, and attach the image when you can.</source>
        <translation>Indiquez la version qu’affiche Aide &gt; Infos techniques, ce que vous avez fait et ce qui s’est passé, et joignez l’image si possible.</translation>
    </message>
    <message>
        <source>Vitrello is free software, looked after by volunteers: there is no promise of an answer within a set time.</source>
        <translation>Vitrello est un logiciel libre entretenu par des bénévoles&#xa0;: aucune réponse n’est promise dans un délai donné.</translation>
    </message>
    <message>
        <source>It comes with NO WARRANTY and is licensed under the GNU General Public License, version 3 or later (the file COPYING).</source>
        <translation>Il est fourni SANS AUCUNE GARANTIE et distribué sous la licence publique générale GNU, version 3 ou ultérieure (fichier COPYING).</translation>
    </message>
    <message>
        <source>Technical Support</source>
        <translation>Support technique</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>the section &quot;Reporting problems&quot; of Vitrello&apos;s README (installed as share/doc/vitrello/README.md.gz)</source>
        <translation>la section «&#xa0;Reporting problems&#xa0;» du README de Vitrello (installé sous share/doc/vitrello/README.md.gz)</translation>
    </message>
</context>
</TS>
