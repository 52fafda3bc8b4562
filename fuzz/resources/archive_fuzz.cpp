// The input is an archive file. It is opened from disk and every entry is read with LoadFile, as the game
// reads its archives (with the game's key and without one). The same bytes are also decoded as one LZSS
// stream, and encoded and decoded again, which must give them back.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_files.h"
#include "resources/archive.h"
#include "resources/game_files.h"
#include "resources/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInput("dat.arc", data, size);
  for (const char* key : {"brask", ""}) {
    CGameFiles files;
    files.OpenArchive(kSlotData, path, key);
    const CArchive& archive = files.Archive(kSlotData);
    for (const CArchive::Entry& entry : archive.Entries()) {
      CFileBuffer file;
      if (files.LoadFile(entry.name, kSlotData, &file)) {
        // What LoadFile hands out is believed: within the limits and what the stored bytes of the entry
        // the name finds (a later one of the same name, maybe) can give.
        const CArchive::Entry* found = archive.Find(entry.name);
        fuzzing::Check(found && file.size == found->unpacked_size && file.size <= CArchive::kMaxEntrySize &&
                       file.size <= uint64_t{found->stored_size} * CArchive::kLzssMaxExpansion &&
                       file.data[file.size] == 0);
      }
      files.FileExists(entry.name, kSlotData);
    }
  }
  fuzzing::EndRun();

  std::vector<uint8_t> out(size * CArchive::kLzssMaxExpansion + 64);
  fuzzing::Check(LzssDecode(data, size, out.data(), out.size()) <= out.size());
  std::vector<uint8_t> packed = LzssEncode(data, size);
  std::vector<uint8_t> back(size);
  fuzzing::Check(LzssDecode(packed.data(), packed.size(), back.data(), back.size()) == size &&
                 (size == 0 || std::memcmp(back.data(), data, size) == 0));
  return 0;
}
