/*
 * Converts text between UTF-8 and CP932 and makes its line ends uniform. Toward the game, each
 * line is converted separately, so an error can name its line; the other way, the whole text is
 * converted first and its line ends are then folded.
 */
#include "resources/game_text.h"

#include "platform/sjis.h"

bool Utf8ToGameText(std::string_view text, std::string* sjis, std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  sjis->clear();
  sjis->reserve(text.size() + text.size() / 16);
  std::string converted;
  for (int number = 1; !text.empty(); ++number) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    bool line_end = end != std::string_view::npos;
    text.remove_prefix(line_end ? end + 1 : text.size());
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      // A CR that ends the text without an LF counts too: "a\r" becomes "a\r\n".
      line_end = true;
    }
    if (!platform::TryUtf8ToSjis(line, &converted)) {
      if (error) *error = "line " + std::to_string(number) + " holds a character without a CP932 form (or is no UTF-8)";
      // The lines converted before this one stay in the output.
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
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}
