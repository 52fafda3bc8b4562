// The input is the preloaded animation list, read from the data archive with LoadFile as the game reads
// it at start; each row's picture is then looked up (the picture archive is empty here).

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "graphics/picture_loader.h"
#include "graphics/surface.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "resources/game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Folder();
  if (size == 0) return 0;  // an archive holds no empty entries
  CArchiveWriter writer("", false);
  std::vector<uint8_t> image;
  std::string error;
  if (!writer.Add(CPreloadList::kListName, std::vector<uint8_t>(data, data + size), &error) ||
      !writer.Build(&image, &error))
    return 0;
  CGameFiles files;
  fuzzing::Check(files.Archive(kSlotData).LoadFromMemory(std::move(image), &error));
  CPictureLoader loader(&files, nullptr);
  CPreloadList list;
  const int rows = list.Load(&files, &loader);
  fuzzing::Check(rows >= 0 && rows <= CPreloadList::kMaxRows && rows == list.Count());
  for (int i = 0; i < rows; ++i) {
    fuzzing::Check(list.Surface(i) != nullptr);
    const int found = list.Find(list.FileName(i));
    fuzzing::Check(found >= -1 && found < rows);
  }
  fuzzing::Check(list.Surface(rows) == nullptr && list.Surface(-1) == nullptr);
  fuzzing::EndRun();
  return 0;
}
