/*
 * Keeps the platform window and the task in step with the panels' visibility flags. ShowPanel and
 * HideAll set flags and then call Sync, which opens the window and inserts the task when some
 * panel is visible and closes and unlinks them when none is. Frame draws the menu and the visible
 * panels, then calls Sync again for flags that changed while drawing. panels_, commands_ and
 * short_names_ run in parallel, so an index must mean the same panel in all three.
 */
#include "debug/debug_window.h"

#include <imgui.h>

#include <algorithm>

#include "debug/debug_menu.h"
#include "platform/window.h"

namespace debug {

namespace {
DebugWindow* g_drawing = nullptr;

// Folds only A to Z, so "Script" equals "script", while the bytes of multi-byte characters must
// match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The result points into the panel's own title and is good only until that string changes.
std::string_view VisibleTitle(const DebugPanel* panel) {
  std::string_view title = panel->Title();
  size_t cut = title.find("###");
  return cut == std::string_view::npos ? title : title.substr(0, cut);
}
}  // namespace

DebugWindow* DrawingWindow() { return g_drawing; }

DebugWindow::DebugWindow(Host host) : CTask("CDebugWindow::【デバッグウィンドウ】"), host_(std::move(host)) {
  SetHandler(1, &DebugWindow::Frame);
  // Reads host_, because host has already been moved from.
  menu_ = std::make_unique<DebugMenu>(this, host_.game_window);
}

DebugWindow::~DebugWindow() { Close(); }

void DebugWindow::AddPanel(DebugPanel* panel, int command) {
  // A repeated panel keeps its first place and command.
  if (!panel || std::find(panels_.begin(), panels_.end(), panel) != panels_.end()) return;
  panels_.push_back(panel);
  commands_.push_back(command);
  short_names_.emplace_back();
}

void DebugWindow::RemovePanel(DebugPanel* panel) {
  auto it = std::find(panels_.begin(), panels_.end(), panel);
  if (it == panels_.end()) return;
  size_t i = static_cast<size_t>(it - panels_.begin());
  panels_.erase(it);
  commands_.erase(commands_.begin() + static_cast<std::ptrdiff_t>(i));
  short_names_.erase(short_names_.begin() + static_cast<std::ptrdiff_t>(i));
  // The removed panel may have been the last visible one, and then the window has to close.
  Sync();
}

DebugPanel* DebugWindow::PanelOfCommand(int command) const {
  if (command == 0) return nullptr;
  for (size_t i = 0; i < panels_.size(); ++i)
    if (commands_[i] == command) return panels_[i];
  return nullptr;
}

int DebugWindow::CommandOfPanel(const DebugPanel* panel) const {
  for (size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i] == panel) return commands_[i];
  return 0;
}

void DebugWindow::SetShortName(DebugPanel* panel, std::string name) {
  for (size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i] == panel) short_names_[i] = std::move(name);
}

// An unnamed panel goes by its index, so the third one is "2" until an earlier panel is removed.
std::string DebugWindow::ShortName(const DebugPanel* panel) const {
  for (size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i] == panel) return short_names_[i].empty() ? std::to_string(i) : short_names_[i];
  return "";
}

DebugPanel* DebugWindow::FindPanel(std::string_view name) const {
  for (size_t i = 0; i < panels_.size(); ++i)
    if (SameName(short_names_[i], name) || VisibleTitle(panels_[i]) == name) return panels_[i];
  return nullptr;
}

bool DebugWindow::ShowPanel(DebugPanel* panel, bool visible) {
  if (!panel) return false;
  panel->Show(visible);
  return Sync();
}

bool DebugWindow::TogglePanel(DebugPanel* panel) { return panel && ShowPanel(panel, !panel->Visible()); }

bool DebugWindow::ToggleCommand(int command) { return TogglePanel(PanelOfCommand(command)); }

void DebugWindow::HideAll() {
  for (DebugPanel* panel : panels_) panel->Show(false);
  Sync();
}

// Returns false only when the window fails to open; closing, or finding it open already, counts as
// success.
bool DebugWindow::Sync() {
  bool wanted = std::any_of(panels_.begin(), panels_.end(), [](const DebugPanel* p) { return p->Visible(); });
  if (!wanted) {
    // Inside a frame the window goes once the frame is finished.
    if (!in_frame_) Close();
    return true;
  }
  if (!IsOpen()) {
    if (!window_) window_ = host_.make_window ? host_.make_window() : platform::NewDebugWindow();
    // Beside the game's window when the desktop has room there, else at the right edge of the desktop.
    int gx = 0, gy = 0, gw = 0, gh = 0, sw = 0, sh = 0;
    platform::WindowHandle game = host_.game_window ? host_.game_window() : nullptr;
    if (game && platform::IsWindow(game)) {
      platform::GetWindowPosition(game, &gx, &gy);
      platform::GetClientSize(game, &gw, &gh);
    }
    platform::GetScreenSize(&sw, &sh);
    int width = kWidth, height = kHeight;
    // Skipped for a size of 0, which would otherwise shrink the window to nothing.
    if (sw > 0) width = std::min(width, sw);
    if (sh > 0) height = std::min(height, sh);
    // To the right of the game, else to its left (narrower when needed, down to kMinWidth), else over the
    // game at the right edge of the desktop.
    int x = gx + gw + 8;
    // A game at x 100 and 640 wide gives x 748. A desktop 1920 wide leaves 1172, so the full 960
    // fits; 1400 leaves 652, which becomes the width; 1280 leaves 532, below kMinWidth, and with
    // only 92 on the left the window goes over the game at 320.
    const int right_room = sw - x, left_room = gx - 8;
    if (sw > 0 && right_room < width) {
      if (right_room >= kMinWidth) {
        width = right_room;
      } else if (left_room >= kMinWidth) {
        width = std::min(width, left_room);
        x = gx - 8 - width;
      } else {
        x = std::max(0, sw - width);
      }
    }
    int y = std::max(0, gy);
    if (sh > 0 && y + height > sh) y = std::max(0, sh - height);
    std::string error;
    if (!window_->Open(kTitle, x, y, width, height, &error)) {
      last_error_ = error;
      // With the flags cleared, the next Sync finds nothing wanted and does not try to open again.
      for (DebugPanel* panel : panels_) panel->Show(false);
      return false;
    }
    ++generation_;
    description_ = window_->Describe();
  }
  if (host_.tasks && !host_.tasks->Contains(this)) host_.tasks->Insert(this, kPriority);
  return true;
}

void DebugWindow::Close() {
  if (host_.tasks && host_.tasks->Contains(this)) host_.tasks->Unlink(this);
  if (window_) window_->Close();
}

bool DebugWindow::Capture(platform::DebugPicture* picture) { return IsOpen() && window_->Capture(picture); }

void DebugWindow::Frame() {
  if (!IsOpen()) return;
  // Handled before in_frame_ is set, so that Sync can close the window at once.
  if (window_->TakeCloseRequest()) {
    HideAll();
    return;
  }
  // Until this is cleared, hiding the last panel leaves the window open, since the ImGui calls
  // below still need it.
  in_frame_ = true;
  g_drawing = this;
  window_->BeginFrame();
  menu_->Draw();
  // Below the menu bar (its height: one frame of the current font).
  float top = ImGui::GetFrameHeight();
  int n = 0;
  // A panel's Draw must not add or remove panels, as that would invalidate this loop's iterators.
  for (DebugPanel* panel : panels_) {
    if (!panel->Visible()) continue;
    // First placed in a cascade below the menu bar; the author moves them where they like.
    ImGui::SetNextWindowPos(ImVec2(8.0f + 24.0f * static_cast<float>(n), top + 8.0f + 24.0f * static_cast<float>(n)),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(620.0f, 520.0f), ImGuiCond_FirstUseEver);
    ++n;
    bool open = true;
    if (ImGui::Begin(panel->Title(), &open)) panel->Draw();
    // ImGui requires End even when Begin returns false, as for a collapsed window.
    ImGui::End();
    if (!open) panel->Show(false);
  }
  window_->EndFrame();
  g_drawing = nullptr;
  in_frame_ = false;
  ++drawn_frames_;
  Sync();
}

}  // namespace debug
