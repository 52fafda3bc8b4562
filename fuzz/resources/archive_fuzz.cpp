// The input is an archive file image: the index is read with the game's key, then every entry small
// enough is read whole. The same bytes are also decoded as one LZSS stream, and encoded and decoded
// again, which must give them back.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/archive.h"
#include "resources/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kMaxEntry = 1 << 20;
  for (const char* key : {"brask", ""}) {
    CArchive archive;
    archive.SetKey(key);
    std::string error;
    if (!archive.LoadFromMemory(std::vector<uint8_t>(data, data + size), &error)) continue;
    for (const CArchive::Entry& entry : archive.Entries()) {
      if (entry.unpacked_size > kMaxEntry) continue;
      std::vector<uint8_t> out(entry.unpacked_size, 0xAA);
      if (!archive.ReadEntry(entry, out.data())) {
        for (uint8_t b : out)
          if (b != 0) std::abort();  // a failed read leaves zeros
      }
      archive.Find(entry.name);
    }
  }

  std::vector<uint8_t> out(size * 9 + 64);
  LzssDecode(data, size, out.data(), out.size());

  std::vector<uint8_t> packed = LzssEncode(data, size);
  std::vector<uint8_t> back(size);
  if (LzssDecode(packed.data(), packed.size(), back.data(), back.size()) != size ||
      (size && std::memcmp(back.data(), data, size) != 0))
    std::abort();
  return 0;
}
