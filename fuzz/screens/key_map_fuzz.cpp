// The input is the key map file (as unscrambled from "system2.lib"): every slot it binds carries a known
// command or nothing, and the problems it reports are whole lines.

#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "screens/key_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKeyMap map;
  std::string problems;
  const bool clean = map.LoadKeyMap(reinterpret_cast<const char*>(data), size, &problems);
  fuzzing::Check(clean == problems.empty());
  for (int slot = -1; slot <= CKeyMap::kSlots; ++slot) {
    int code = map.CodeOf(slot);
    fuzzing::Check(code >= kCmdNone && code < kCommandCount);
  }
  return 0;
}
