/*
 * Wires the debug window and its panels to the running game. The constructor fills host structures
 * with callbacks that reach the game's parts when called, creates the viewers, and adds them to
 * the window, which receives plain pointers while this class keeps ownership. Scripts flow one way
 * through the loaded hook into the script viewer, and its run requests come back through
 * RunStoryAt, which moves the interpreter. When the window cannot open, the reason goes to the log
 * and the game carries on.
 */
#include "app/debug_tools.h"

#include "app/game_app.h"
#include "core/log.h"
#include "platform/files.h"
#include "platform/shell.h"

CDebugTools::CDebugTools(CGameApp* app) : app_(app) {
  debug::DebugWindow::Host host;
  host.tasks = &app->Tasks();
  host.game_window = [app] { return app->Window().Handle(); };
  window_ = std::make_unique<debug::DebugWindow>(std::move(host));

  variable_viewer_ = std::make_unique<debug::CViewerNumList>(&app->Variables());

  debug::CViewerScript::Host script;
  // Without a running game the callback returns false and leaves *position untouched, so the
  // caller must test the result first.
  script.read_position = [app](uint32_t* position) {
    if (!app->GameMain().IsGameMainRunning()) return false;
    *position = app->GameMain().Interpreter().ReadPosition();
    return true;
  };
  script.call_stack = [app]() -> const script::CallStack* { return &app->GameMain().Interpreter().State().call_stack; };
  script.run = [this](std::string_view file, uint32_t position) { return RunStoryAt(file, position); };
  script.read_source = [app](std::string_view name, std::vector<uint8_t>* bytes) {
    // The file the author names, from the folder; else as the story would read it.
    CFileBuffer file;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (app->Files().ReadFromFolder(name, &data, &size)) {
      bytes->assign(data, data + size);
      // The bytes are copied before this buffer is given back; FreeFile has to be called by hand
      // on this path.
      CGameFiles::FreeFile(&data);
      return true;
    }
    if (!app->Files().LoadFile(name, kSlotScripts, &file)) return false;
    bytes->assign(file.data, file.data + file.size);
    return true;
  };
  script.write_target = [app](std::string_view name, const std::vector<uint8_t>& bytes) {
    // The name is appended directly, so DataFolder() has to end with its separator.
    return platform::WriteFileAtomically(app->DataFolder() + std::string(name), bytes.data(), bytes.size());
  };
  script.lib_key = app->Files().Profile().lib_key;
  script.confirm = [app](std::string_view text, std::string_view caption) {
    return platform::MessageBox(app->Window().Handle(), text, caption, platform::MB_OKCANCEL) == platform::IDOK;
  };
  script.clipboard = [this](std::string_view utf8) {
    if (platform::DebugWindow* w = window_->Platform()) w->SetClipboard(utf8);
  };
  // The script viewer receives a plain pointer, so the variable viewer has to be created before
  // it. Its member is also declared earlier and is therefore destroyed later.
  script.variables = variable_viewer_.get();
  script_viewer_ = std::make_unique<debug::CViewerScript>(std::move(script));

  surface_viewer_ = std::make_unique<debug::SurfaceViewer>(debug::SurfaceSourcesOf(app->GameMain(), &app->Files()));
  sound_viewer_ = std::make_unique<debug::SoundViewer>(&app->GameMain().Sound(), &app->Files(), &app->Tasks());
  task_viewer_ = std::make_unique<debug::TaskViewer>(&app->Tasks(), &app->Files());

  // In the order of the menu.
  window_->AddPanel(script_viewer_.get(), CGameApp::kCommandViewerScript);
  window_->SetShortName(script_viewer_.get(), "script");
  window_->AddPanel(variable_viewer_.get());
  window_->SetShortName(variable_viewer_.get(), "variables");
  window_->AddPanel(surface_viewer_.get(), CGameApp::kCommandViewerSurface);
  window_->SetShortName(surface_viewer_.get(), "surface");
  window_->AddPanel(sound_viewer_.get(), CGameApp::kCommandViewerSound);
  window_->SetShortName(sound_viewer_.get(), "sound");
  window_->AddPanel(task_viewer_.get(), CGameApp::kCommandViewerTask);
  window_->SetShortName(task_viewer_.get(), "task");
  settings_panel_ = std::make_unique<debug::StartupSettingsPanel>(
      &app->StartupSettings(), [app](std::string_view text, std::string_view caption) {
        return platform::MessageBox(app->Window().Handle(), text, caption, platform::MB_YESNO) == platform::IDYES;
      });
  window_->AddPanel(settings_panel_.get());
  window_->SetShortName(settings_panel_.get(), "settings");

  app->GameMain().SetScriptLoadedHook([this](const script::LoadedScript& loaded) {
    script_viewer_->ShowScript(loaded.Text(), loaded.Size(), loaded.Name());
  });
}

CDebugTools::~CDebugTools() {
  // The hook captures this object. Left in place, the next script to load would be shown in a
  // viewer that no longer exists.
  app_->GameMain().SetScriptLoadedHook({});
  window_->HideAll();
}

void CDebugTools::AtStart(const CStartupSettings& settings) {
  if (show_at_start_ || settings.GetFlags().debug_window) ShowPanel(script_viewer_.get());
  if (settings.Loaded() && !settings.GetFlags().do_not_show) ShowPanel(settings_panel_.get());
}

void CDebugTools::ShowPanel(debug::DebugPanel* panel) {
  // Read before the call, because showing a panel can open the window. The drawing method is thus
  // logged once per opening, not for each panel shown.
  bool was_open = window_->IsOpen();
  if (!window_->ShowPanel(panel, true))
    EngineLog().Write("the debug window cannot open: " + window_->LastError());
  else if (!was_open)
    EngineLog().Write("the debug window draws with " + window_->Description());
}

void CDebugTools::Toggle(int command) {
  // A command that belongs to no panel falls back to the base class, which only writes a log line.
  if (!window_->PanelOfCommand(command)) {
    CViewerLink::Toggle(command);
    return;
  }
  if (!window_->ToggleCommand(command)) EngineLog().Write("the debug window cannot open: " + window_->LastError());
}

bool CDebugTools::RunStoryAt(std::string_view file, uint32_t position) {
  CGameMain& game = app_->GameMain();
  if (!game.IsGameMainRunning()) return false;
  script::CInterpreter& interpreter = game.Interpreter();
  if (!interpreter.LoadScript(file)) return false;
  interpreter.SetReadPosition(position);
  game.EnterScript(interpreter.Script().Name(), interpreter.ReadPosition());
  // The story may be standing in a wait of the place it left. Both kinds of wait are ended here,
  // or the new position would stay held by the old one.
  interpreter.CancelWait();
  interpreter.ReleaseKeyWait();
  return true;
}
