#pragma once
// Message boxes (and, later, the clipboard and opening an address).
//
// On the desktop a box is a real modal window. On the headless backend nothing is shown: the box is
// printed to standard error as "[messagebox] CAPTION: TEXT" (UTF-8) and answered with the next answer the
// test queued, or else with its default button. Every box is recorded with its answer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace platform {

// Buttons (low nibble), icons and default button, as the game passes them.
inline constexpr uint32_t MB_OK = 0x0000;
inline constexpr uint32_t MB_OKCANCEL = 0x0001;
inline constexpr uint32_t MB_YESNOCANCEL = 0x0003;
inline constexpr uint32_t MB_YESNO = 0x0004;
inline constexpr uint32_t MB_ICONERROR = 0x0010;
inline constexpr uint32_t MB_ICONQUESTION = 0x0020;
inline constexpr uint32_t MB_ICONWARNING = 0x0030;
inline constexpr uint32_t MB_ICONINFORMATION = 0x0040;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x0100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x0200;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a box with Shift-JIS text and caption and returns the button pressed. The owner may be null.
int MessageBox(WindowHandle owner, std::string_view text_sjis, std::string_view caption_sjis, uint32_t flags);

struct MessageBoxRecord {
  WindowHandle owner;
  std::string text;     // Shift-JIS
  std::string caption;  // Shift-JIS
  uint32_t flags;
  int answer;
};

// Headless backend: queue the answer of a coming box (ClearMessageBoxAnswers drops what is queued); read
// and clear what was shown (clearing the history drops the queued answers too).
void QueueMessageBoxAnswer(int answer);
void ClearMessageBoxAnswers();
const std::vector<MessageBoxRecord>& MessageBoxHistory();
void ClearMessageBoxHistory();

}  // namespace platform
