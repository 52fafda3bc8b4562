// The input is a game profile ("ferrowind.ini") in the data folder, read as the path setup reads it.

#include <cstdint>

#include "fuzz_files.h"
#include "resources/game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteInput(GameProfile::kFileName, data, size);
  CGameFiles files;
  fuzzing::Check(files.SetDataFolder(fuzzing::Folder()));
  files.LoadProfile();
  const GameProfile& profile = files.Profile();
  // Whatever the file says, the keys are what an archive can take.
  for (int slot = 0; slot < kArchiveSlots; ++slot)
    fuzzing::Check(profile.KeyOfSlot(slot).size() <= GameProfile::kMaxKey &&
                   profile.KeyOfSlot(slot).find('\0') == std::string::npos);
  fuzzing::EndRun();
  return 0;
}
