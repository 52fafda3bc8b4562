// The input is a text list: it is cut into lines and fields the way the game's list readers do, from a
// buffer of exactly its size so that any read past the end is caught.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/text_lines.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The copy fits and is terminated.
void CheckTerminated(const char* buffer, size_t size) { Check(std::memchr(buffer, '\0', size) != nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  const char* buffer = text.data();
  const size_t length = text.size();
  Check(SkipLines(buffer, length, 3) <= length);
  size_t position = 0;
  while (position < length) {
    Check(LineLength(buffer + position, length - position) <= length - position);
    char line[260];
    size_t step = ReadLine(buffer + position, length - position, line, sizeof line);
    Check(step > 0 && step <= length - position);
    CheckTerminated(line, sizeof line);
    std::string whole;
    Check(ReadLine(buffer + position, length - position, &whole) == step);
    for (int n = 0; n < 8; ++n) {
      char field[7];
      GetField(line, field, sizeof field, ',', n);
      CheckTerminated(field, sizeof field);
      std::string full;
      GetField(whole, &full, ',', n);
    }
    Check(FieldEnd(whole, ',') <= whole.size());
    SjisLowerAscii(whole);
    position += step;
  }
  for (size_t start = 0; start < length;) {
    char token[5];
    size_t next = ExtractToken(buffer, length, start, token, sizeof token, ',', '\n');
    CheckTerminated(token, sizeof token);
    Check(next > start && next <= length);
    start = next;
  }
  return 0;
}
