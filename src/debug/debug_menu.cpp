/*
 * Draws two menus from kMenuItems and the panel list. A chosen command goes out through Choose and
 * changes nothing here, so the check marks are read from the panels on every draw.
 */
#include "debug/debug_menu.h"

#include <imgui.h>

#include "debug/debug_window.h"
#include "platform/window.h"

namespace debug {

void DebugMenu::Choose(int command) {
  platform::WindowHandle game = game_window_ ? game_window_() : nullptr;
  // Without a game window the choice is dropped.
  if (game) platform::PostMessage(game, platform::WM_COMMAND, static_cast<platform::WPARAM>(command), 0);
}

void DebugMenu::Draw() {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu(u8"メニュー")) {
    for (int i = 0; i < 4; ++i) {
      if (i == 3) ImGui::Separator();
      if (ImGui::MenuItem(kMenuItems[i].text)) Choose(kMenuItems[i].command);
    }
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu(u8"ビュア")) {
    for (int i = 4; i < 8; ++i) {
      DebugPanel* panel = window_->PanelOfCommand(kMenuItems[i].command);
      bool shown = panel && panel->Visible();
      // A command with no panel registered for it is drawn disabled.
      if (ImGui::MenuItem(kMenuItems[i].text, nullptr, shown, panel != nullptr)) Choose(kMenuItems[i].command);
    }
    bool separated = false;
    for (DebugPanel* panel : window_->Panels()) {
      if (window_->CommandOfPanel(panel) != 0) continue;
      if (!separated) ImGui::Separator();
      separated = true;
      std::string label = panel->Title();
      if (size_t cut = label.find("###"); cut != std::string::npos) label.resize(cut);
      // The fixed id after ### lets the item keep its identity when the panel's title changes, as
      // the script viewer's does with each file.
      label += "###menu-" + window_->ShortName(panel);
      if (ImGui::MenuItem(label.c_str(), nullptr, panel->Visible())) window_->TogglePanel(panel);
    }
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
}

}  // namespace debug
