// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, activation, resizing and the end of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

TEST(StartUp, SizesTheWindowAndViewportFromAn800By600Screen) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  const TwipsLayout& t = form.Twips();
  // At 15 twips a pixel the 800 by 600 screen is 12000 by 9000 twips, so the window takes 82% of
  // the width (656 pixels) and 88% of the height (528 pixels).
  EXPECT_EQ(form.WindowWidth(), 9840);
  EXPECT_EQ(form.WindowHeight(), 7920);
  // Qt reports geometry in pixels, hence the factor: x = 48 gives 720 and y = 24 gives 360.
  EXPECT_EQ(form.geometry().x() * 15, 720);
  EXPECT_EQ(form.geometry().y() * 15, 360);
  EXPECT_EQ(form.state.ViewMaxWidth, 7500);
  EXPECT_EQ(form.state.ViewMaxHeight, 5340);
  EXPECT_EQ(form.Line1->X2(), 9840);
  // The first width, 8340, is 240 less than the resize rule gives: after a resize the hint line
  // takes the window's width less 1260 alone.
  EXPECT_EQ(t.Width(form.Comments), 9840 - 1260 - 240);
  EXPECT_EQ(t.Left(form.Picture1), 0);
  EXPECT_EQ(t.Top(form.Picture1), 0);
  EXPECT_EQ(t.Width(form.Picture1), 2475);
  EXPECT_EQ(t.Height(form.Picture1), 2025);
  EXPECT_EQ(t.Left(form.Yellowbox), 120);
  // The neighbour swatch lies inside its button.
  EXPECT_EQ(t.Left(form.Colorsample[1]), 240);
  EXPECT_EQ(t.Top(form.Colorsample[1]), 1800);
  EXPECT_EQ(t.Width(form.Colorsample[1]), 987);
  EXPECT_EQ(t.Height(form.Colorsample[1]), 300);
  // Buttons stand edge to edge: 360 twips are 24 pixels, the width of a toolbar picture at scale
  // 1, so the lefts are 0, 360 and 720.
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(t.Left(form.Thebutton[i]), 360 * (i - 1));
    EXPECT_EQ(t.Top(form.Thebutton[i]), 15);
  }
}

// Start-up's first values, seen through what the window then does with them.
TEST(StartUp, TheFirstValuesShowInWhatTheWindowDoes) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  const QString folder = harness.process.folder + "/";
  // F1 opens the help file named after the executable, beside it.
  form.HelpKey();
  EXPECT_EQ(harness.help.opened, std::vector<QString>{folder + "vitrello.hlp"});
  // The open dialog lists the seven kinds at once, with a filter for each.
  harness.dialogs.answers = {std::nullopt};
  // The queued nullopt plays a cancelled dialog; the request is recorded all the same, which is
  // all this test needs from the open.
  form.submenuopenClick();
  ASSERT_EQ(harness.dialogs.requests.size(), 1u);
  // Seven kinds make ten patterns, since JPEG has three endings and TIFF two.
  EXPECT_EQ(harness.dialogs.requests[0].initialName, "*.bmp;*.gif;*.jpg;*.jpeg;*.jpe;*.tif;*.tiff;*.pcx;*.png;*.webp");
  // The filter is one string of caption and pattern pairs parted by bars, fourteen fields in all.
  // Brackets in a caption show just the first pattern, so the JPEG caption names *.jpg while its
  // pattern field takes three endings.
  EXPECT_EQ(harness.dialogs.requests[0].filter,
            "GIF 87a and 89a Files(*.gif)|*.gif|Bitmap Files(*.bmp)|*.bmp|JPEG Files(*.jpg)|*.jpg;*.jpeg;*.jpe|"
            "TIFF Files(*.tif)|*.tif;*.tiff|PCX Files(*.pcx)|*.pcx|PNG Files(*.png)|*.png|WebP Files(*.webp)|*.webp");
  // Nothing remembered yet: the dialog starts where the toolkit chooses.
  EXPECT_EQ(harness.dialogs.requests[0].initialFolder, "");
  // Before any open every palette entry is black: a press would find black at index 0 and no other
  // colour; no index is chosen, and nothing waits for the first activation.
  EXPECT_EQ(FindPaletteIndex(form.state.PaletteTable, 0), 0);
  // A colour that is absent gives no value rather than an index, so it cannot be confused with the
  // valid index 0 found for black.
  EXPECT_EQ(FindPaletteIndex(form.state.PaletteTable, 0xFFFFFF), std::nullopt);
  EXPECT_EQ(form.state.TranspIndex, kNoTranspIndex);
  EXPECT_TRUE(form.state.StartupFile.isEmpty());
  // The working files go into the program folder.
  EXPECT_EQ(QFileInfo(form.state.WorkBmpPath).absolutePath() + "/", folder);
  EXPECT_EQ(QFileInfo(form.state.WorkGifPath).fileName(), "TEMP.GIF");
}

// The other tests pass a folder without a trailing slash; here it already has one. Expected paths
// are joined with no separator, so a doubled slash would fail the comparison even though the file
// system would accept it.
TEST(StartUp, AProgramFolderEndingInASlashGetsNoSecondOne) {
  TempDir root;
  ProcessInfo process;
  process.folder = QString::fromStdString(root.Path().string()) + "/";
  process.exeName = "vitrello";
  process.cacheFolder = QString::fromStdString(root.File("cache"));
  WindowHarness harness(process);
  harness.Form().HelpKey();
  EXPECT_EQ(harness.help.opened, std::vector<QString>{process.folder + "vitrello.hlp"});
  EXPECT_EQ(harness.Form().state.WorkBmpPath, process.folder + "TEMP.BMP");
}

TEST(StartUp, ShowsTheFirstInstructionWithTheMenusOfALoadedWindow) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  EXPECT_EQ(form.Caption(), "Vitrello v4.2");
  EXPECT_EQ(form.Instructions->text(), "Open an image file from the File menu.");
  EXPECT_TRUE(form.Comments->text().isEmpty());

  // The shortcuts are the action's whole list in order, so a missing, extra or reordered key
  // fails. Captions include the ampersand that marks the access key.
  struct Item { QAction* action; const char* caption; QList<QKeySequence> shortcuts; bool enabled; };
  const std::vector<Item> items{
      {form.mnuFile->menuAction(), "&File", {}, true},
      {form.submenuopen, "&Open Image", {QKeySequence("Ctrl+O")}, true},
      {form.mnuRecent->menuAction(), "&Recent", {}, false},  // nothing opened yet
      {form.mnuSave, "&Save", {QKeySequence("Ctrl+S")}, false},
      {form.mnuSaveAS, "Save &As", {QKeySequence("Ctrl+A"), QKeySequence("Ctrl+Shift+S")}, false},
      {form.mnuExit, "E&xit", {QKeySequence("Ctrl+Q")}, true},
      {form.mnuEdit->menuAction(), "&Edit", {}, true},
      {form.mnuUndo, "&Undo", {QKeySequence("Ctrl+Z")}, false},
      {form.mnuRedo, "&Redo", {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}, false},
      {form.mnuCopy, "&Copy", {QKeySequence("Ctrl+C")}, false},
      {form.mnuPaste, "&Paste", {QKeySequence("Ctrl+V")}, true},
      {form.mnuOptions->menuAction(), "&Options", {}, false},
      {form.mnuDeleteTrans, "&Cancel Transparency", {}, true},
      {form.mnuDetail, "&Detail", {}, true},
      {form.mnuHelp->menuAction(), "&Help", {}, true},
      {form.mnuOnlineHelp, "Online &Help", {}, true},
      {form.mnuTechInfo, "Tech&Info", {}, true},
      {form.mnuTechSupport, "Technical &Support", {}, true},
  };
  // With no picture loaded, Save, Save As, Copy and Options are off while Paste stays on, as it
  // can bring in a picture of its own accord.
  for (const Item& item : items) {
    EXPECT_EQ(item.action->text(), item.caption);
    EXPECT_EQ(item.action->shortcuts(), item.shortcuts) << item.caption;
    EXPECT_EQ(item.action->isEnabled(), item.enabled) << item.caption;
  }
  EXPECT_TRUE(form.mnudash->isSeparator());
  QList<QAction*> bar = form.menuBar()->actions();
  // Asserted rather than expected, because the indexing below would run past the list if a menu
  // were missing.
  ASSERT_EQ(bar.size(), 5);
  EXPECT_EQ(bar[0], form.mnuFile->menuAction());
  EXPECT_EQ(bar[1], form.mnuEdit->menuAction());
  // View has no row in the table above; its place in the bar is what is checked here.
  EXPECT_EQ(bar[2], form.mnuView->menuAction());
  EXPECT_EQ(bar[3], form.mnuOptions->menuAction());
  EXPECT_EQ(bar[4], form.mnuHelp->menuAction());
  const QList<QAction*> file = form.mnuFile->actions();
  ASSERT_EQ(file.size(), 6);
  EXPECT_EQ(file[1], form.mnuRecent->menuAction());
  EXPECT_EQ(file[2], form.mnuSave);
  EXPECT_EQ(file[3], form.mnuSaveAS);
}

TEST(StartUp, ShowsOnlyTheToolbarRuleAndTextLines) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  // A child's isVisible() is false until its top-level window is shown. Without this call the
  // first loop would fail and the second would pass whatever the widgets' own settings were.
  form.show();
  for (QWidget* shown : std::vector<QWidget*>{form.Comments, form.Thebutton[1], form.Thebutton[2],
                                              form.Thebutton[3], form.Line1, form.Instructions}) {
    EXPECT_TRUE(shown->isVisible()) << shown->metaObject()->className();
  }
  for (QWidget* hidden : std::vector<QWidget*>{form.Frame1, form.Parent, form.Picture1, form.HScroll1,
                                               form.VScroll1, form.Frame2, form.Yellowbox, form.Thebutton[21],
                                               form.Thebutton[41]}) {
    EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
  }
  // isHidden() reads the widget's own flag, whereas isVisible() is also false when an ancestor is
  // hidden. The box therefore appears as soon as its frame does, with no call of its own.
  EXPECT_FALSE(form.Backgroundbox->isHidden());  // shown inside its hidden frame
  EXPECT_EQ(form.Frame1->title(), "Background");
  EXPECT_EQ(form.Backgroundbutton[0]->text(), "&White");
  EXPECT_EQ(form.Backgroundbutton[2]->text(), "&Grey");
  EXPECT_EQ(form.Backgroundbutton[3]->text(), "&Black");
  EXPECT_EQ(form.Command1->text(), "Close");
}

TEST(StartUp, UsesTheWindowFontsAndColours) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  EXPECT_TRUE(form.Instructions->font().bold());
  // pointSizeF() is needed to keep the fraction; pointSize() returns an integer.
  EXPECT_DOUBLE_EQ(form.Instructions->font().pointSizeF(), 8.25);
  EXPECT_FALSE(form.Comments->font().bold());
  EXPECT_FALSE(form.Yellowbox->font().bold());
  EXPECT_EQ(form.Instructions->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(form.Yellowbox->palette().color(QPalette::Window), QColor(255, 255, 128));
  EXPECT_EQ(form.Frame2->BackColor(), QColor(0, 255, 255));
  EXPECT_EQ(form.centralWidget()->palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST(StartUp, NamesTheHelpFileAfterTheExecutable) {
  WindowHarness harness(QString(), "gifmaker");
  EXPECT_EQ(harness.Form().state.HelpFile, harness.process.folder + "/gifmaker.hlp");
}

TEST(WorkFolder, StaysInTheProgramFolderWhenItIsWritable) {
  WindowHarness harness;
  EXPECT_TRUE(harness.Form().state.WorkBmpPath.startsWith(harness.process.folder + "/"));
}

TEST(WorkFolder, MovesToTheCacheFolderWhenTheProgramFolderIsNotWritable) {
  TempDir outside;
  WriteBytes(outside.File("plain-file"), {1, 2, 3});
  // A folder below a regular file cannot hold a file, not even for root.
  QString unwritable = QString::fromStdString(outside.File("plain-file")) + "/bin";
  // Neither level of cache/vitrello exists yet, so the window has to create the folder before its
  // working files can go there.
  ProcessInfo process{unwritable, "vitrello", QString(), QString::fromStdString(outside.File("cache/vitrello"))};
  ScriptedMessages messages;
  ScriptedDialogs dialogs;
  MemoryClipboard clipboard;
  RecordingHelp help;
  FixedDisplay display;
  // The services are handed over as pointers to the locals above. Declared before the window, they
  // are destroyed after it and stay valid for its whole life.
  GIFForm form(Services{&messages, &dialogs, &clipboard, &help, &display}, process);
  // Only the working files move; the application folder still names the unwritable place.
  EXPECT_EQ(form.state.AppFolder, unwritable + "/");
  EXPECT_EQ(form.state.WorkBmpPath, process.cacheFolder + "/TEMP.BMP");
  EXPECT_EQ(form.state.WorkGifPath, process.cacheFolder + "/TEMP.GIF");
  EXPECT_TRUE(QFileInfo(process.cacheFolder).isDir());
}

TEST(Activation, OpensTheStartupFileOnceTrimmedOfSpaces) {
  TempDir files;
  // The name has spaces inside as well, so the message checked below also proves that trimming
  // touches the ends alone.
  std::string missing = files.File("no such picture.bmp");
  WindowHarness harness("  " + QString::fromStdString(missing) + "  ");
  GIFForm& form = harness.Form();
  form.FormActivate();
  // No dialog: the trimmed command line is the file; it does not load, so the open says so, and the
  // window stays as it was.
  EXPECT_TRUE(harness.dialogs.requests.empty());
  EXPECT_EQ(form.dialogcontrol.FileName, "");
  EXPECT_TRUE(form.state.StartupFile.isEmpty());
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].text,
            "Cannot open file.\r\n" + QString::fromStdString(missing) + "\r\nFile not found");
  EXPECT_EQ(harness.messages.shown[0].style, 48);
  // The first activation emptied the startup file although the open failed, so a second one finds
  // nothing to open and the count stays at one.
  form.FormActivate();
  EXPECT_EQ(harness.messages.shown.size(), 1u);
}

TEST(Activation, DoesNothingWithoutAStartupFile) {
  WindowHarness harness;
  harness.Form().FormActivate();
  EXPECT_TRUE(harness.dialogs.requests.empty());
  EXPECT_TRUE(harness.messages.shown.empty());
}

TEST(Activation, ComesFromTheWindowBecomingActive) {
  TempDir files;
  WindowHarness harness(QString::fromStdString(files.File("missing.gif")));
  GIFForm& form = harness.Form();
  form.show();
  QApplication::setActiveWindow(&form);
  // Activation is granted by the window system and may arrive late, so the test waits for it
  // before looking for the message.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QCoreApplication::processEvents();
  // The whole list is compared, so a second activation that opened the file again would fail here.
  EXPECT_EQ(harness.MessageTexts(),
            std::vector<QString>{"Cannot open file.\r\n" + QString::fromStdString(files.File("missing.gif")) +
                                 "\r\nFile not found"});
  form.close();
}

TEST(Resize, FollowsTheWindowWidthAndSkipsWhatFails) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  const TwipsLayout& t = form.Twips();
  form.show();
  form.resize(800, form.height());
  QCoreApplication::processEvents();
  double wide = form.WindowWidth();
  // 800 pixels are 12000 twips. Later expectations use the measured width, so a window system that
  // grants more does not break them.
  EXPECT_GE(wide, 12000);
  EXPECT_EQ(form.Line1->X2(), wide);
  EXPECT_EQ(t.Width(form.Comments), wide - 1260);
  EXPECT_EQ(t.Width(form.Instructions), wide - 120 - 200);

  // Narrower than the hint line's left edge: its width and the instruction line's are refused and stay,
  // while the rule still follows.
  form.layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // Lifting the layout's constraint and the minimum size together lets the window go below what
  // its contents ask for; otherwise Qt would hold it wider than 10 pixels.
  form.setMinimumSize(1, 1);
  form.resize(10, form.height());
  QCoreApplication::processEvents();
  double narrow = form.WindowWidth();
  // Below 320 both widths come out negative: at 150 twips the instruction line would get -170 and
  // the hint line -1110. Above it, the refusal would not be exercised for both.
  ASSERT_LT(narrow, 320);
  EXPECT_EQ(form.Line1->X2(), narrow);
  // Compared with the earlier wide width: a refused value leaves the control at its last good
  // size, and the failure of one does not stop the rule from being moved.
  EXPECT_EQ(t.Width(form.Comments), wide - 1260);
  EXPECT_EQ(t.Width(form.Instructions), wide - 120 - 200);

  // Restoring brings the three back to the window's width; the viewport's maximum never moves.
  form.resize(700, form.height());
  QCoreApplication::processEvents();
  EXPECT_EQ(t.Width(form.Comments), form.WindowWidth() - 1260);
  EXPECT_EQ(t.Width(form.Instructions), form.WindowWidth() - 320);
  EXPECT_EQ(form.state.ViewMaxWidth, 7500);
  EXPECT_EQ(form.state.ViewMaxHeight, 5340);
  form.close();
}

TEST(End, ExitClosesEveryWindowOfTheProgram) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  form.show();
  // It has no parent, so closing the main window would not take it along; its disappearance shows
  // that exit reaches all top-level windows.
  QWidget other;
  other.show();
  form.mnuExitClick();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(other.isVisible());
}

}  // namespace
}  // namespace vitrello::testing
