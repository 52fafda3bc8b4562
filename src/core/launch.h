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
  // The other words of the record (little-endian 32-bit, 1 = on) and the custom data path, NUL-terminated
  // Shift-JIS in the 260 bytes from kPathOffset.
  static constexpr size_t kDebugWindowOffset = 0;     // "デバッグウィンドウを表示する"
  static constexpr size_t kFolderModeOffset = 4;      // "データをフォルダから読み込む"
  static constexpr size_t kCustomPathFlagOffset = 8;  // "ゲームデータのパスを設定する"
  static constexpr size_t kErrorDialogsOffset = 12;   // "エラーをダイアログで表示する"
  static constexpr size_t kDataResetOffset = 16;      // "データリセット" (done once at the next start)
  static constexpr size_t kPathOffset = 40;

  // What the record says; a missing or short record is all off.
  struct Flags {
    bool debug_window = false;
    bool folder_mode = false;
    bool error_dialogs = false;
    bool data_reset = false;
    bool do_not_show = false;
  };

  // The record file: $XDG_CONFIG_HOME/ferrowind/startup.dat (~/.config when unset). Shift-JIS path.
  CStartupSettings();
  explicit CStartupSettings(std::string record_path) : record_path_(std::move(record_path)) {}

  // Clears the "do not show" word of the record so that the settings are offered at the next start.
  // Nothing happens when the record cannot be read whole; the record is replaced atomically.
  void ShowSettingsNextTime();
  // 1 and the path when the custom data path is in use, else 0.
  int GetCustomDataPath(std::string* path) const;
  void SetCustomDataPath(int enabled, std::string path);

  // Reads the record: true when a whole one was there (its flags and custom path are taken in), false
  // (everything off) otherwise.
  bool Load();
  // Writes the flags and the custom path as a whole record (atomically); false on failure.
  bool Save() const;
  bool Loaded() const { return loaded_; }
  const Flags& GetFlags() const { return flags_; }
  void SetFlags(const Flags& flags) { flags_ = flags; }
  // The custom path as set, whether or not it is in use.
  const std::string& CustomPath() const { return custom_path_; }

  const std::string& RecordPath() const { return record_path_; }

 private:
  std::string record_path_;
  int custom_path_flag_ = 0;
  std::string custom_path_;
  Flags flags_;
  bool loaded_ = false;
};
