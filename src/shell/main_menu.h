// The main menu: the page from which the user opens, saves, writes and
// erases documents, changes the directory and the tab size, reaches the
// settings form and the editor, and quits. It runs until the quit flag is
// set; the menu state is the pending command, a key as typed and
// upper-cased: 0 shows the menu page, 11 enters the editor, 17 quits.
//
//   E ^E  open (asks first over unsaved changes) and edit
//   S ^S  save             W ^W  write as       Q ^Q  quit (asks over unsaved changes)
//   A ^A  change directory D ^D  directory list, then ">" takes the next command
//   F ^F  settings form    TAB   tab size       V ^V  image display, then the editor
//   Y ^Y  erase a file     ESC   back to the editor    ?  key help
#pragma once
#include <functional>
#include <string>

#include "editor/doc_files.h"
#include "editor/edit_screen.h"
#include "editor/help_viewer.h"
#include "editor/text_buffer.h"
#include "files/directory_source.h"
#include "files/file_chooser.h"
#include "platform/console.h"
#include "shell/startup.h"

namespace vm {

struct MenuParts {
  Console& con;
  TextBuffer& buffer;
  DocumentInfo& info;
  DocFiles& files;
  FileChooser& chooser;
  DirectorySource& dirs;
  HelpViewer& help;
  EditScreen& editor;
  std::function<void()> settingsEditor;  // the settings form
  std::function<void()> reloadSettings;  // the settings loaded again (settings name in info)
  std::function<void()> clearGraphics;   // may be empty
  std::function<int()> imageRows;        // text rows with the image display on (0: off)
  std::function<void()> stateChanged;    // after anything that may change the document (may be empty)
  int kbAtStart = 0;
};

class MainMenu {
 public:
  static constexpr int kShowMenu = 0;
  static constexpr int kEnterEditor = 11;
  static constexpr int kQuit = 17;

  explicit MainMenu(MenuParts parts);

  // The editor's start and the command line: false when not a single line
  // slot could be had ("NotEnoughM" was shown and one key read).
  bool Start(const StartupPlan& plan);
  // The menu loop, until the quit flag is set.
  void Run();

  int State() const { return state_; }
  bool QuitFlag() const { return quit_; }

 private:
  void ShowMenuPage();
  void DrawPage();
  // Acts on the menu state; false when it is no command (the menu is shown).
  bool Act();
  void Open(bool ctrl);
  void WriteAs();
  void Quit();
  void ChangeDirectory();
  void Directory();
  void Settings();
  void TabSize();
  void Erase();
  void EnterEditor();
  void ReadCurrentDir();
  void NoSuchDirectory();
  void Changed();

  MenuParts p_;
  int state_ = kShowMenu;
  bool quit_ = false;
  bool figureAndQuit_ = false;  // "/G" on the command line
  std::string currentDir_;
  bool currentDirOk_ = true;
};

}  // namespace vm
