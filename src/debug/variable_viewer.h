#pragma once
// The variable viewer "CViewerNumList::【変数ビュア】": every integer variable with its value and range and every
// string variable with its text, live while the story plays; a chosen variable can be changed through the
// variable table's own setter (integers clamped to their range), so the game sees the new value at once.

#include <cstdint>
#include <string>
#include <string_view>

#include "debug/debug_panel.h"
#include "script/variables.h"

namespace debug {

class CViewerNumList : public DebugPanel {
 public:
  static constexpr const char* kName = "CViewerNumList";
  static constexpr const char* kDescription = "CViewerNumList::【変数ビュア】";

  explicit CViewerNumList(script::VariableTable* variables) : variables_(variables) {}

  const char* Title() const override { return u8"変数ビュア###CViewerNumList"; }
  void Draw() override;

  // Chooses the variable to change (Shift-JIS name); false when there is none of that name.
  bool Choose(std::string_view name);
  const std::string& Chosen() const { return chosen_; }
  // "OK": the edit box's text becomes the chosen variable's value (an integer through SetInt with its
  // clamp, a string through SetStr); false when no variable is chosen or an integer's text is no number.
  bool Apply(std::string_view text_sjis);

 private:
  script::VariableTable* variables_;
  std::string chosen_;  // Shift-JIS
  bool chosen_is_string_ = false;
  char edit_[260] = {};
  char filter_[64] = {};
  std::string status_;
};

}  // namespace debug
