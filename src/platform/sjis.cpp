/*
 * Converts between CP932 and Unicode through iconv. Apart from SjisToUtf32, the public functions
 * return pure ASCII unchanged and send other text through a Converter. The Try forms pass an empty
 * replacement, which makes Convert give up at the first bad sequence; the others pass a substitute
 * and carry on. Each thread has its own converters, because a descriptor keeps state between
 * calls.
 */
#include "platform/sjis.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from)
      : cd_(iconv_open(to, from)), source_utf8_(std::strcmp(from, "UTF-8") == 0) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // Not copyable: two owners would close the same descriptor.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`; an invalid or incomplete sequence either fails (replacement empty) or is replaced by
  // `replacement` for one input byte, and the conversion goes on after it.
  bool Convert(std::string_view in, std::string* out, std::string_view replacement) {
    out->clear();
    if (!ok()) return false;
    // Puts the descriptor back to its initial state, which an earlier conversion that stopped
    // halfway may have left.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buffer[1024];
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out->append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1)) continue;
      // The buffer is full but the input is fine. What was converted is already appended, and src
      // stands at the next unread byte.
      if (errno == E2BIG) continue;
      if (replacement.empty()) return false;
      out->append(replacement);
      // Skip the offending character: one byte, or a whole UTF-8 sequence when reading UTF-8.
      size_t skip = 1;
      // Skipping the continuation bytes makes a three-byte character without a CP932 counterpart
      // one "?", not three. When reading CP932 only one byte is skipped, so the byte after a bad
      // lead byte is tried on its own.
      if (source_utf8_)
        while (skip < src_left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
      src += skip;
      src_left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    // A null input asks iconv to write out whatever it still holds back for the end of the text.
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out->append(buffer, static_cast<size_t>(dst - buffer));
    return true;
  }

 private:
  iconv_t cd_;
  bool source_utf8_;
};

Converter& ToUtf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& FromUtf8() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}
Converter& ToUtf32() {
  // Naming the byte order makes the output match char32_t in memory and keeps iconv from putting a
  // byte order mark in front.
  thread_local Converter c(std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE", "CP932");
  return c;
}

bool AllAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

bool TrySjisToUtf8(std::string_view sjis, std::string* out) {
  if (AllAscii(sjis)) {
    out->assign(sjis);
    return true;
  }
  return ToUtf8().Convert(sjis, out, {});
}

bool TryUtf8ToSjis(std::string_view utf8, std::string* out) {
  if (AllAscii(utf8)) {
    out->assign(utf8);
    return true;
  }
  return FromUtf8().Convert(utf8, out, {});
}

std::string SjisToUtf8(std::string_view sjis) {
  std::string out;
  if (AllAscii(sjis)) return std::string(sjis);
  ToUtf8().Convert(sjis, &out, "\xEF\xBF\xBD");
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  std::string out;
  if (AllAscii(utf8)) return std::string(utf8);
  FromUtf8().Convert(utf8, &out, "?");
  return out;
}

std::u32string SjisToUtf32(std::string_view sjis) {
  std::string bytes;
  const char32_t replacement = U'\uFFFD';
  // The substitute is passed as its four bytes in native order, the same form the converter
  // writes, so the output stays a whole number of characters.
  ToUtf32().Convert(sjis, &bytes, std::string_view(reinterpret_cast<const char*>(&replacement), 4));
  std::u32string out(bytes.size() / 4, U'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

}  // namespace platform
