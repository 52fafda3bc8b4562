/*
 * Decides whether the game may start and edits the startup record. The instance check looks for
 * the menu's lock first, then takes the game's own, which stays held until ReleaseInstance. Only
 * ShowSettingsNextTime touches the record file; the custom data path is kept in memory alone.
 */
#include "core/launch.h"

#include <cstdlib>
#include <vector>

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

void CStartupSettings::ShowSettingsNextTime() {
  std::vector<uint8_t> record;
  if (!platform::ReadWholeFile(record_path_, &record, nullptr, platform::kMaxTextFileSize) ||
      record.size() < kRecordSize)
    return;
  // Bytes past the fixed size are dropped: a 310-byte file is written back with 304.
  record.resize(kRecordSize);
  // The word covers bytes 36 to 39; the others go back as they were read.
  for (size_t i = 0; i < 4; ++i) record[kDoNotShowOffset + i] = 0;
  platform::WriteFileAtomically(record_path_, record.data(), record.size());
}

int CStartupSettings::GetCustomDataPath(std::string* path) const {
  // Any flag other than 1 leaves the caller's string untouched.
  if (custom_path_flag_ != 1) return 0;
  *path = custom_path_;
  return 1;
}

void CStartupSettings::SetCustomDataPath(int enabled, std::string path) {
  custom_path_flag_ = enabled;
  // The limit counts bytes: a 300-byte path keeps its first 259.
  if (path.size() > kMaxPath) path.resize(kMaxPath);
  custom_path_ = std::move(path);
}
