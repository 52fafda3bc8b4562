#pragma once
// Launch checks (the game runs once, and not beside its start menu) and the startup settings record.

#include <cstdint>
#include <string>

#include "platform/instance_lock.h"

// Lock names: the start menu's, whose presence blocks the start, and the game's own.
inline constexpr const char* kMenuLockName = "quillmere_menu";
inline constexpr const char* kAppLockName = "quillmere_app";

// 1 to go on (the game's lock is then held by `lock`), 0 to end after the refusal's message box.
int CheckSingleInstance(platform::InstanceLock* lock);
void ReleaseInstance(platform::InstanceLock* lock);

class CStartupSettings {
 public:
  static constexpr size_t kRecordSize = 304;
  // The word behind "次回からは設定画面を表示しない": 1 = do not show the settings next time.
  static constexpr size_t kDoNotShowOffset = 36;
  static constexpr size_t kMaxPath = 259;

  // The record file: $XDG_CONFIG_HOME/ferrowind/startup.dat (~/.config when unset). Shift-JIS path.
  CStartupSettings();
  explicit CStartupSettings(std::string record_path) : record_path_(std::move(record_path)) {}

  // Clears the "do not show" word of the record so that the settings are offered at the next start.
  // Nothing happens when the record cannot be read whole; the record is replaced atomically.
  void ShowSettingsNextTime();
  // 1 and the path when the custom data path is in use, else 0.
  int GetCustomDataPath(std::string* path) const;
  void SetCustomDataPath(int enabled, std::string path);

  const std::string& RecordPath() const { return record_path_; }

 private:
  std::string record_path_;
  int custom_path_flag_ = 0;
  std::string custom_path_;
};
