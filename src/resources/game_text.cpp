/*
 * Converts text between the authors' form and the game's form, one function for each direction.
 * Utf8ToGameText works line by line so that a failure has a line number, and then hands the failed
 * line to DescribeBadLine, which retries it character by character to find the column.
 * Utf8SequenceLength gives that retry its steps.
 */
#include "resources/game_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/sjis.h"

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when its bytes are no UTF-8.
size_t Utf8SequenceLength(std::string_view text) {
  // `text` must not be empty, since its first byte is read unchecked. Leads 0xC0 and 0xC1 could
  // start nothing but overlong forms, and those above 0xF4 lie beyond U+10FFFF, so both get 0.
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  return length;
}

// What stops a line from converting, for an author: the column (in characters, from 1) and the byte that is
// no UTF-8, or the character that has no CP932 form. `whole` is the file, for the hint that it is
// Shift-JIS already.
std::string DescribeBadLine(std::string_view line, int number, std::string_view whole) {
  std::string where = "line " + std::to_string(number) + ", column ";
  std::string converted;
  int column = 1;
  for (size_t i = 0; i < line.size(); ++column) {
    const size_t length = Utf8SequenceLength(line.substr(i));
    if (length == 0 || !platform::TryUtf8ToSjis(line.substr(i, length), &converted)) {
      char code[16];
      if (length == 0) {
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(line[i]));
        std::string text = where + std::to_string(column) + ": the byte " + code + " is no UTF-8";
        if (platform::TrySjisToUtf8(whole, &converted))
          text += "; the file looks like Shift-JIS, but sources are UTF-8 (iconv -f CP932 -t UTF-8 converts the file)";
        return text;
      }
      // The shift leaves the payload bits of a multi-byte lead. For E2 82 AC the mask is 0x0F: 2,
      // then 0x82, then 0x20AC, printed as U+20AC.
      uint32_t point = static_cast<unsigned char>(line[i]) & (0xFF >> (length + 1));
      for (size_t k = 1; k < length; ++k) point = point << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
      std::snprintf(code, sizeof code, "U+%04X", point);
      return where + std::to_string(column) + ": '" + std::string(line.substr(i, length)) + "' (" + code +
             ") has no CP932 form";
    }
    i += length;
  }
  return "line " + std::to_string(number) + " cannot be converted to CP932";
}

}  // namespace

bool Utf8ToGameText(std::string_view text, std::string* sjis, std::string* error) {
  const std::string_view whole = text;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  sjis->clear();
  sjis->reserve(text.size() + text.size() / 16);
  std::string converted;
  for (int number = 1; !text.empty(); ++number) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    bool line_end = end != std::string_view::npos;
    text.remove_prefix(line_end ? end + 1 : text.size());
    // A CR at the end of the text counts as a line end too, so "a\r" gives "a\r\n". A CR inside a
    // line is not split on.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      line_end = true;
    }
    if (!platform::TryUtf8ToSjis(line, &converted)) {
      if (error) *error = DescribeBadLine(line, number, whole);
      // `sjis` holds the lines before the bad one at this point, so its content counts only when
      // the result is true.
      return false;
    }
    sjis->append(converted);
    if (line_end) sjis->append("\r\n");
  }
  return true;
}

std::string GameTextToUtf8(std::string_view sjis) {
  std::string utf8 = platform::SjisToUtf8(sjis);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') {
      out.push_back('\n');
      // Skipping the LF of a pair keeps "a\r\nb" from getting two line ends; the CR has already
      // been written as LF.
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}
