#pragma once
// The authors' tools of the application: the debug window with its menu and viewers, wired to the story,
// the variables, the files and the game's window, and the viewer commands of the key map and the menu.

#include <memory>
#include <string>
#include <string_view>

#include "app/app_seams.h"
#include "debug/debug_window.h"
#include "debug/script_viewer.h"
#include "debug/variable_viewer.h"

class CGameApp;

class CDebugTools : public CViewerLink {
 public:
  explicit CDebugTools(CGameApp* app);
  ~CDebugTools() override;

  // Shows or hides the viewer of a menu command (40157, 40159, 40162, 40164).
  void Toggle(int command) override;

  debug::DebugWindow& Window() { return *window_; }
  debug::CViewerScript& ScriptViewer() { return *script_viewer_; }
  debug::CViewerNumList& VariableViewer() { return *variable_viewer_; }

  // Runs `file` (Shift-JIS) from `position` in the story that plays: the viewers' requests. False when
  // no game plays (the title or a screen over the game) or the file cannot be read.
  bool RunStoryAt(std::string_view file, uint32_t position);

 private:
  CGameApp* app_;
  std::unique_ptr<debug::DebugWindow> window_;
  std::unique_ptr<debug::CViewerNumList> variable_viewer_;
  std::unique_ptr<debug::CViewerScript> script_viewer_;
};
