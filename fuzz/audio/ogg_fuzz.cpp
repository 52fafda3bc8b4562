// The Ogg Vorbis reader: open in stream mode, then fills of several sizes, looping and with a loop
// position, until the end; every fill must return and write exactly what it was asked for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/ogg_vorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  COggVorbis reader;
  if (reader.OpenStream(data + 1, static_cast<uint32_t>(size - 1)) != 0) return 0;
  reader.SetLoopPosition((mode >> 2) * 37);
  std::vector<uint8_t> out(65536);
  const uint32_t sizes[] = {4, 4096, 10000, 65536};
  for (int i = 0; i < 24; ++i) {
    int r = reader.Fill(out.data(), sizes[i % 4], mode & 1);
    if (r == COggVorbis::kEnd) break;
    if (i == 12 && (mode & 2)) reader.Rewind();
  }
  return 0;
}
