// The input is a "kidoku.dat" read against a store of three scripts: whatever it holds, every flag stays 0
// or 1, one it refuses leaves every flag 0, and what the store writes reads back to the same flags.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "story/read_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> kScripts = {"<KW><KW><SltAdd 0,a,x>", "<TW 1><sltadd 0,b,y><SltAdd 1,c,z>",
                                                    "<KW>"};
  story::CReadFlagStore store;
  store.Build({"a.txt", "b.txt", "c"}, [](std::string_view name, std::vector<char>* out) {
    const std::string& text = kScripts[name == "a.txt" ? 0 : name == "b.txt" ? 1 : 2];
    out->assign(text.begin(), text.end());
    return true;
  });
  store.SetTracking(true);
  const story::CReadFlagStore::ParseResult result = store.Parse(data, size);
  bool any = false;
  for (const story::ReadFlagFile& file : store.Files()) {
    for (uint8_t flag : file.pages) fuzzing::Check(flag <= 1), any = any || flag;
    for (uint8_t flag : file.options) fuzzing::Check(flag <= 1), any = any || flag;
  }
  if (result != story::CReadFlagStore::ParseResult::kLoaded) fuzzing::Check(!any);
  // What the store writes it reads back to the same flags.
  const std::vector<uint8_t> written = store.Serialise();
  story::CReadFlagStore again = store;
  fuzzing::Check(again.Parse(written.data(), written.size()) == story::CReadFlagStore::ParseResult::kLoaded);
  fuzzing::Check(again.Serialise() == written);
  // The cursor never reads or writes outside the records.
  store.EnterScript("b.txt", kScripts[1], 1000);
  store.MarkPageRead();
  store.MarkOptionChosen(5);
  (void)store.IsPageRead();
  (void)store.IsOptionChosen();
  return 0;
}
