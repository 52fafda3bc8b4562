// The input is the settings store's file of the installed layout, read by the installed path setup.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "platform/directory.h"
#include "platform/settings_store.h"
#include "resources/game_files.h"

// Stores the input under CGameFiles::kInstallKey and has it read twice: by SetupPaths, after which
// each archive path must fit kMaxInstallValue, and by a SettingsStore that fetches one string and
// one number whose results are ignored. XDG_CONFIG_HOME must point at the fuzz folder before
// PathOfKey is asked, so the static initialiser sets it on the first input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool config = [] {
    setenv("XDG_CONFIG_HOME", fuzzing::Folder().c_str(), 1);
    return platform::MakeDirectory(fuzzing::Folder() + "quenlow");
  }();
  fuzzing::Check(config);
  const std::string path = platform::SettingsStore::PathOfKey(CGameFiles::kInstallKey);
  if (!platform::WriteFileAtomically(path, data, size)) std::abort();
  CGameFiles files;
  if (files.SetupPaths(CGameFiles::kInstalledLayout)) {
    for (int slot = 0; slot < kArchiveSlots; ++slot)
      fuzzing::Check(files.ArchivePath(slot).size() <= CGameFiles::kMaxInstallValue);
  }
  platform::SettingsStore store;
  if (store.Open(CGameFiles::kInstallKey)) {
    std::string value;
    uint32_t number = 0;
    store.GetString("INSTALL_PATH", &value);
    store.GetDword("INSTALL_TYPE", &number);
  }
  fuzzing::EndRun();
  return 0;
}
