/*
 * Guards the start of the program with named locks and keeps the startup settings in one
 * fixed-size binary record. The start check runs first, and its lock stays held until
 * ReleaseInstance. The settings object works on a copy in memory: Load replaces it from the file,
 * the setters change it, and Save writes it back. ShowSettingsNextTime bypasses that copy and
 * edits the file directly.
 */
#include "core/launch.h"

#include <cstdlib>
#include <vector>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/sjis.h"

namespace {
// The caption of the refusals: the window title.
constexpr const char* kRefusalCaption = "Ferrowind体験版";
}  // namespace

int CheckSingleInstance(platform::InstanceLock* lock) {
  if (platform::InstanceLock::IsHeldElsewhere(kMenuLockName)) {
    platform::MessageBox(nullptr, "起動メニューが起動されています、起動メニューを終了して再度起動して下さい。",
                         kRefusalCaption, platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  // Taking the game's lock is the test: a probe before it would only widen the window in which two starts
  // see each other.
  if (!lock->Acquire(kAppLockName)) {
    platform::MessageBox(nullptr, "既にゲームが起動されています。", kRefusalCaption,
                         platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  return 1;
}

void ReleaseInstance(platform::InstanceLock* lock) { lock->Release(); }

CStartupSettings::CStartupSettings()
    : record_path_(platform::Utf8ToSjis(platform::ConfigHome() + "/ferrowind/startup.dat")) {}

// The flags in memory keep their old value, so a later Save from this object writes its own
// do_not_show over the cleared word.
void CStartupSettings::ShowSettingsNextTime() {
  std::vector<uint8_t> record;
  if (!platform::ReadWholeFile(record_path_, &record, nullptr, platform::kMaxTextFileSize) ||
      record.size() < kRecordSize)
    return;
  // A longer file is cut to 304 bytes here; the other words and the path go back unchanged.
  record.resize(kRecordSize);
  for (size_t i = 0; i < 4; ++i) record[kDoNotShowOffset + i] = 0;
  platform::WriteFileAtomically(record_path_, record.data(), record.size());
}

int CStartupSettings::GetCustomDataPath(std::string* path) const {
  if (custom_path_flag_ != 1) return 0;
  *path = custom_path_;
  return 1;
}

// The cut at 259 bytes leaves the last of the 260 path bytes for the NUL. The path is kept even
// when `enabled` is not 1, so Save still stores it.
void CStartupSettings::SetCustomDataPath(int enabled, std::string path) {
  custom_path_flag_ = enabled;
  if (path.size() > kMaxPath) path.resize(kMaxPath);
  custom_path_ = std::move(path);
}

namespace {

// Bytes 01 00 00 00 give 1, and 00 01 00 00 give 256. The caller must have checked the record's
// size.
uint32_t Word(const std::vector<uint8_t>& record, size_t at) {
  return static_cast<uint32_t>(record[at]) | static_cast<uint32_t>(record[at + 1]) << 8 |
         static_cast<uint32_t>(record[at + 2]) << 16 | static_cast<uint32_t>(record[at + 3]) << 24;
}

void PutWord(std::vector<uint8_t>* record, size_t at, bool on) {
  for (size_t i = 0; i < 4; ++i) (*record)[at + i] = 0;
  (*record)[at] = on ? 1 : 0;
}

}  // namespace

bool CStartupSettings::Load() {
  // Cleared before reading, so a failed load leaves no settings from an earlier one.
  flags_ = Flags{};
  custom_path_flag_ = 0;
  custom_path_.clear();
  loaded_ = false;
  std::vector<uint8_t> record;
  if (!platform::ReadWholeFile(record_path_, &record, nullptr, platform::kMaxTextFileSize) ||
      record.size() < kRecordSize)
    return false;
  // Only exactly 1 counts as on; a word of 2 reads as off.
  flags_.debug_window = Word(record, kDebugWindowOffset) == 1;
  flags_.folder_mode = Word(record, kFolderModeOffset) == 1;
  flags_.error_dialogs = Word(record, kErrorDialogsOffset) == 1;
  flags_.data_reset = Word(record, kDataResetOffset) == 1;
  flags_.do_not_show = Word(record, kDoNotShowOffset) == 1;
  // The bound ends the scan when the path has no NUL.
  size_t length = 0;
  while (length < kMaxPath && record[kPathOffset + length] != 0) ++length;
  SetCustomDataPath(Word(record, kCustomPathFlagOffset) == 1 ? 1 : 0,
                    std::string(reinterpret_cast<const char*>(record.data() + kPathOffset), length));
  loaded_ = true;
  return true;
}

bool CStartupSettings::Save() const {
  // The zero fill also supplies the path's NUL.
  std::vector<uint8_t> record(kRecordSize, 0);
  PutWord(&record, kDebugWindowOffset, flags_.debug_window);
  PutWord(&record, kFolderModeOffset, flags_.folder_mode);
  PutWord(&record, kCustomPathFlagOffset, custom_path_flag_ == 1);
  PutWord(&record, kErrorDialogsOffset, flags_.error_dialogs);
  PutWord(&record, kDataResetOffset, flags_.data_reset);
  PutWord(&record, kDoNotShowOffset, flags_.do_not_show);
  for (size_t i = 0; i < custom_path_.size() && i < kMaxPath; ++i)
    record[kPathOffset + i] = static_cast<uint8_t>(custom_path_[i]);
  // The folders on the way ($XDG_CONFIG_HOME/ferrowind) may not exist yet.
  for (size_t slash = record_path_.find('/', 1); slash != std::string::npos; slash = record_path_.find('/', slash + 1))
    platform::MakeDirectory(record_path_.substr(0, slash));
  // Results of MakeDirectory are ignored, since existing folders are normal; a folder that is
  // really absent shows up as a failed write.
  return platform::WriteFileAtomically(record_path_, record.data(), record.size());
}
