#pragma once
// The authors' tools of the application: the debug window with its menu and viewers, wired to the story,
// the variables, the files and the game's window, and the viewer commands of the key map and the menu.

#include <memory>
#include <string>
#include <string_view>

#include "app/app_seams.h"
#include "debug/debug_window.h"
#include "debug/script_viewer.h"
#include "debug/sound_viewer.h"
#include "debug/startup_settings_panel.h"
#include "debug/surface_viewer.h"
#include "debug/task_viewer.h"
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
  debug::SurfaceViewer& SurfaceViewer() { return *surface_viewer_; }
  debug::SoundViewer& SoundViewer() { return *sound_viewer_; }
  debug::TaskViewer& TaskViewer() { return *task_viewer_; }

  // At the start of the game: the debug window with the script viewer when the startup settings ask for
  // it, and the settings themselves when their record asks to be offered.
  void AtStart(const CStartupSettings& settings);
  // The debug window with the script viewer at start whatever the settings say (--debug).
  void SetShowAtStart(bool show) { show_at_start_ = show; }
  debug::StartupSettingsPanel& SettingsPanel() { return *settings_panel_; }

  // Runs `file` (Shift-JIS) from `position` in the story that plays: the viewers' requests. False when
  // no game plays (the title or a screen over the game) or the file cannot be read.
  bool RunStoryAt(std::string_view file, uint32_t position);

 private:
  // Shows a panel; the log says how the window draws when it opens, or why it cannot.
  void ShowPanel(debug::DebugPanel* panel);

  CGameApp* app_;
  bool show_at_start_ = false;
  std::unique_ptr<debug::DebugWindow> window_;
  std::unique_ptr<debug::CViewerNumList> variable_viewer_;
  std::unique_ptr<debug::CViewerScript> script_viewer_;
  std::unique_ptr<debug::SurfaceViewer> surface_viewer_;
  std::unique_ptr<debug::SoundViewer> sound_viewer_;
  std::unique_ptr<debug::TaskViewer> task_viewer_;
  std::unique_ptr<debug::StartupSettingsPanel> settings_panel_;
};
