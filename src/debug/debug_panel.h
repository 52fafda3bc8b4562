#pragma once

namespace debug {

// One panel of the debug window: a viewer or the debug menu. The window asks a visible panel to draw
// itself once a frame, between ImGui::Begin and ImGui::End; a hidden panel is never asked and costs
// nothing. Closing a panel's window only hides it.
class DebugPanel {
 public:
  virtual ~DebugPanel() = default;
  DebugPanel() = default;
  DebugPanel(const DebugPanel&) = delete;
  DebugPanel& operator=(const DebugPanel&) = delete;

  // The title of the panel's window, UTF-8 (it is also the panel's ImGui identifier).
  virtual const char* Title() const = 0;
  // Draws the panel's contents with ImGui; called only while the panel is visible.
  virtual void Draw() = 0;

  bool Visible() const { return visible_; }
  void Show(bool visible) { visible_ = visible; }
  void Toggle() { visible_ = !visible_; }

 private:
  bool visible_ = false;
};

}  // namespace debug
