/*
 * Compares and stores Shift-JIS text in fixed fields; the copies clear the bytes behind the text,
 * so FieldText can stop at the first NUL.
 */
#include "script/text_util.h"

#include <algorithm>
#include <cstring>

namespace script {

bool NamesEqual(std::string_view a, std::string_view b, size_t limit) {
  bool trail = false;  // the previous byte was a lead byte: this one is compared exactly
  for (size_t i = 0; i < limit; ++i) {
    char ca = i < a.size() ? a[i] : '\0';
    char cb = i < b.size() ? b[i] : '\0';
    if (ca == '\0' || cb == '\0') return ca == cb;
    if (trail) {
      if (ca != cb) return false;
      trail = false;
      continue;
    }
    if (FoldAscii(ca) != FoldAscii(cb)) return false;
    // Both sides hold the same lead byte here, as folding changes only A to Z; a trail byte in
    // that range must not be folded.
    trail = IsLead(ca);
  }
  return true;
}

void CopyField(char* field, size_t size, std::string_view text) {
  // With no room, size - 1 would wrap to the largest size_t.
  if (size == 0) return;
  size_t n = SjisPrefixLength(text, size - 1);
  if (n) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

void CopyNameField(char* field, size_t size, std::string_view text) {
  size_t n = SjisPrefixLength(text, size);
  if (n) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

std::string_view FieldText(const char* field, size_t size) {
  const void* nul = std::memchr(field, 0, size);
  return std::string_view(field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size);
}

}  // namespace script
