#pragma once
// Text files as authors write them (UTF-8, any line ends) and as the game reads them (Shift-JIS, CR LF).

#include <string>
#include <string_view>

// UTF-8 text to CP932 with CR LF line ends (a byte order mark is dropped; a last line without a line end
// keeps none). False, with "line N, column C: ..." in `error` (UTF-8), when a byte is no UTF-8 (with a hint
// when the whole text is Shift-JIS) or a character has no CP932 form.
bool Utf8ToGameText(std::string_view utf8, std::string* sjis, std::string* error);

// CP932 text to UTF-8 with LF line ends (CR LF and lone CR become LF); bytes without a character become
// U+FFFD.
std::string GameTextToUtf8(std::string_view sjis);
