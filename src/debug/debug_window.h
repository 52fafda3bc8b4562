#pragma once
// The debug window "Ferrowind デバッグ": a second window beside the game that holds the debug menu and one
// ImGui window per viewer panel.
//
// It exists only while a panel is shown. Showing the first panel opens the window (platform/debug_window.h)
// and puts the debug window's task into the task list; hiding the last one (by its command, its own close
// box or the window's close box) closes the window and takes the task out again. A hidden debug window is
// neither in the task list nor on the desktop, makes no ImGui frame and costs nothing per frame.
//
// The task draws in the draw phase after every other task, so the viewers show the state the frame ends in.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/task.h"
#include "debug/debug_panel.h"
#include "platform/debug_window.h"
#include "platform/messages.h"

namespace debug {

class DebugMenu;

class DebugWindow : public CTask {
 public:
  static constexpr uint32_t kPriority = 0xFFFFFFFEu;
  // UTF-8: the window's title.
  static constexpr const char* kTitle = u8"Ferrowind デバッグ";
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 720;
  // The narrowest the window is made to fit beside the game.
  static constexpr int kMinWidth = 560;

  struct Host {
    CTaskList* tasks = nullptr;
    // The game's window (null before it exists): the debug window opens beside it, and the menu sends its
    // commands to it.
    std::function<platform::WindowHandle()> game_window;
    // Makes the platform's window (platform::NewDebugWindow when empty).
    std::function<std::unique_ptr<platform::DebugWindow>()> make_window;
  };

  explicit DebugWindow(Host host);
  ~DebugWindow() override;

  // A panel of the window, in menu order; `command` is the menu command that shows or hides it (0: none).
  // The panel must outlive the window or be removed first.
  void AddPanel(DebugPanel* panel, int command = 0);
  void RemovePanel(DebugPanel* panel);
  const std::vector<DebugPanel*>& Panels() const { return panels_; }
  DebugPanel* PanelOfCommand(int command) const;
  int CommandOfPanel(const DebugPanel* panel) const;
  // The panel whose title (up to a "###" in it) or whose short name equals `name` (ASCII case ignored).
  DebugPanel* FindPanel(std::string_view name) const;
  // Short names for the headless runner's "debug" step ("script", "variables", ...).
  void SetShortName(DebugPanel* panel, std::string name);
  std::string ShortName(const DebugPanel* panel) const;

  // Shows or hides a panel and opens or closes the window to match. False when the window cannot open
  // (the reason in LastError).
  bool ShowPanel(DebugPanel* panel, bool visible);
  bool TogglePanel(DebugPanel* panel);
  bool ToggleCommand(int command);
  void HideAll();

  bool IsOpen() const { return window_ && window_->IsOpen(); }
  const std::string& LastError() const { return last_error_; }
  // How the open window draws (platform::DebugWindow::Describe), from its last opening.
  const std::string& Description() const { return description_; }
  // The frames drawn so far (a hidden window draws none).
  uint64_t DrawnFrames() const { return drawn_frames_; }
  // The picture of the last frame (the software backends); false when there is none.
  bool Capture(platform::DebugPicture* picture);
  // The open platform window (textures for the panels); null while closed.
  platform::DebugWindow* Platform() { return IsOpen() ? window_.get() : nullptr; }
  // Counts the openings of the window: textures made in an earlier opening are gone.
  uint64_t Generation() const { return generation_; }

  // The draw phase: one ImGui frame with the menu bar and every shown panel.
  void Frame();

 private:
  bool Sync();
  void Close();

  Host host_;
  std::vector<DebugPanel*> panels_;
  std::vector<int> commands_;
  std::vector<std::string> short_names_;
  std::unique_ptr<platform::DebugWindow> window_;
  std::unique_ptr<DebugMenu> menu_;
  std::string last_error_;
  std::string description_;
  uint64_t drawn_frames_ = 0;
  uint64_t generation_ = 0;
  bool in_frame_ = false;
};

// The debug window whose ImGui frame is being drawn (for panels that need its textures); null outside.
DebugWindow* DrawingWindow();

}  // namespace debug
