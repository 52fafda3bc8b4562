// The input is "option.dat", read into a table of a few declared variables. A file that is applied must
// leave every integer inside its declared range and every string terminated; writing the state back and
// reading it again gives the same bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_files.h"
#include "story/option_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script::VariableTable variables;
  variables.LoadDeclarations(
      "kind,name,initial,minimum,maximum\r\nINT,G_a,0,0,9\r\nINT,b,0,0,9\r\nSTR,G_s,x,,\r\nINT,g_c,0,-3,3\r\n");
  CSettingsBlock settings;
  SeenImageBits seen{};
  if (!DecodeOptionFile(data, size, variables, settings, seen)) {
    // Nothing applied.
    for (const script::IntVariable& v : variables.Ints()) fuzzing::Check(v.value == 0);
    fuzzing::Check(std::strcmp(variables.Strs()[0].value, "x") == 0);
    fuzzing::Check(settings.Int(CSettingsBlock::kTextSpeed) == 10);
    return 0;
  }
  for (const script::IntVariable& v : variables.Ints()) fuzzing::Check(v.value >= v.minimum && v.value <= v.maximum);
  for (const script::StrVariable& v : variables.Strs()) fuzzing::Check(std::memchr(v.value, 0, sizeof v.value));
  std::vector<uint8_t> once = EncodeOptionFile(variables, settings, seen);
  CSettingsBlock settings2;
  SeenImageBits seen2{};
  fuzzing::Check(DecodeOptionFile(once.data(), once.size(), variables, settings2, seen2));
  fuzzing::Check(EncodeOptionFile(variables, settings2, seen2) == once);
  return 0;
}
