// The input is a save file: it is refused or read whole, and a file read whole is written back to the
// same bytes except where text fields are cut at their NUL; every count and index read lies inside its
// table.

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_files.h"
#include "story/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto save = std::make_unique<story::SaveFile>();
  std::string error;
  if (!story::DecodeSave(data, size, save.get(), &error)) {
    fuzzing::Check(!error.empty());
  } else {
    fuzzing::Check(save->call_stack.depth >= 0 && save->call_stack.depth <= 100);
    fuzzing::Check(save->current_window >= 0 && save->current_window < story::kSaveWindows);
    fuzzing::Check(save->choice_state.Cursor() >= -1 && save->choice_state.Cursor() <= 4);
    std::vector<uint8_t> again = story::EncodeSave(*save);
    fuzzing::Check(again.size() == size);
    auto twice = std::make_unique<story::SaveFile>();
    fuzzing::Check(story::DecodeSave(again.data(), again.size(), twice.get(), &error));
    fuzzing::Check(story::EncodeSave(*twice) == again);
  }
  story::SaveSummary summary;
  story::DecodeSaveSummary(data, size, &summary);
  return 0;
}
