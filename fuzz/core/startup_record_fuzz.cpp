// The input is the startup settings record, read and rewritten as "show the settings next time" does.

#include <cstdint>
#include <string>

#include "core/launch.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInput("startup.dat", data, size);
  CStartupSettings(path).ShowSettingsNextTime();
  std::vector<uint8_t> after;
  fuzzing::Check(platform::ReadWholeFile(path, &after));
  // A whole record comes back cut to its size with its word cleared; anything shorter (or larger than a
  // record file may be) is left alone.
  if (size >= CStartupSettings::kRecordSize && size <= platform::kMaxTextFileSize) {
    fuzzing::Check(after.size() == CStartupSettings::kRecordSize);
    for (size_t i = 0; i < 4; ++i) fuzzing::Check(after[CStartupSettings::kDoNotShowOffset + i] == 0);
  } else {
    fuzzing::Check(after.size() == size);
  }
  return 0;
}
