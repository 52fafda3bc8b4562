/*
 * Turns a message box call into a request for the current shell backend and records the answer.
 * MessageBox converts the texts to UTF-8, takes the buttons from the flags and waits for the
 * backend; only then does it lock the shared history, so an open box does not hold up other users
 * of that lock. The record keeps the original Shift-JIS texts.
 */
#include "platform/shell.h"

#include <cstdio>
#include <mutex>

#include "platform/backend.h"
#include "platform/shell_backend.h"
#include "platform/sjis.h"

namespace platform {
namespace {

struct History {
  std::mutex lock;
  std::vector<MessageBoxRecord> boxes;
};

History& Shown() {
  static History history;
  return history;
}

// The buttons of a box in display order, and the index of the default one.
std::vector<MessageBoxButton> ButtonsOf(uint32_t flags, int* default_index) {
  std::vector<MessageBoxButton> buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, u8"キャンセル"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, u8"はい(Y)"}, {IDNO, u8"いいえ(N)"}, {IDCANCEL, u8"キャンセル"}}; break;
    case MB_YESNO: buttons = {{IDYES, u8"はい(Y)"}, {IDNO, u8"いいえ(N)"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
  }
  // Bits 8 to 11 hold the default button's index: 0x0100 gives 1. An index past the last button,
  // such as 0x0200 with two buttons, becomes 0, so backends can index the list with it.
  int index = static_cast<int>((flags >> 8) & 0xF);
  *default_index = index < static_cast<int>(buttons.size()) ? index : 0;
  return buttons;
}

}  // namespace

void PrintMessageBox(const MessageBoxRequest& box) {
  std::fprintf(stderr, "[messagebox] %s: %s\n", box.caption.c_str(), box.text.c_str());
}

int MessageBox(WindowHandle owner, std::string_view text_sjis, std::string_view caption_sjis, uint32_t flags) {
  MessageBoxRequest box;
  box.owner = owner;
  box.text = SjisToUtf8(text_sjis);
  box.caption = SjisToUtf8(caption_sjis);
  box.flags = flags;
  box.buttons = ButtonsOf(flags, &box.default_index);
  int answer = CurrentBackend().shell->ShowMessageBox(box);
  std::lock_guard<std::mutex> lock(Shown().lock);
  Shown().boxes.push_back(MessageBoxRecord{owner, std::string(text_sjis), std::string(caption_sjis), flags, answer});
  return answer;
}

const std::vector<MessageBoxRecord>& MessageBoxHistory() { return Shown().boxes; }

void ClearMessageBoxHistory() {
  {
    std::lock_guard<std::mutex> lock(Shown().lock);
    Shown().boxes.clear();
  }
  ClearMessageBoxAnswers();
}

}  // namespace platform
