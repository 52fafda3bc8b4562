#pragma once
// The startup settings for script authors (the record of core/launch.h) as a panel of the debug window:
// the debug window at start, data from folders, the custom data path, errors in dialogs and the data reset.
// "OK" asks with a Yes/No question whether the settings are to be offered again at the next start, and
// writes the record; the settings take effect at the next start.

#include <functional>
#include <string>
#include <string_view>

#include "core/launch.h"
#include "debug/debug_panel.h"

namespace debug {

class StartupSettingsPanel : public DebugPanel {
 public:
  // `ask` puts a Yes/No question (Shift-JIS text and caption): true for Yes.
  StartupSettingsPanel(CStartupSettings* settings, std::function<bool(std::string_view, std::string_view)> ask);

  const char* Title() const override { return title_.c_str(); }
  void Draw() override;

  // The check boxes as they stand (taken from the record when the panel is shown).
  CStartupSettings::Flags& Edited() { return edited_; }
  void SetEditedPath(bool enabled, std::string_view path_sjis);
  // "OK": asks whether to offer the settings next time, then writes the record; false when it could not
  // be written.
  bool Confirm();
  const std::string& Status() const { return status_; }

 private:
  void TakeRecord();

  CStartupSettings* settings_;
  std::function<bool(std::string_view, std::string_view)> ask_;
  std::string title_;
  CStartupSettings::Flags edited_;
  bool custom_path_ = false;
  char path_[260] = {};  // UTF-8
  bool shown_ = false;
  std::string status_;  // UTF-8
};

}  // namespace debug
