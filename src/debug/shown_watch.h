#pragma once
// Tells a viewer panel that it has just been shown: the window draws a visible panel every frame, so a
// panel that was not drawn in the previous ImGui frame was hidden until now.

#include <imgui.h>

namespace debug {

class ShownWatch {
 public:
  // Call once per Draw; true on the first Draw after the panel was hidden (or ever).
  bool JustShown() {
    const int frame = ImGui::GetFrameCount();
    const bool shown = frame != last_frame_ + 1;
    last_frame_ = frame;
    return shown;
  }

 private:
  int last_frame_ = -2;
};

}  // namespace debug
