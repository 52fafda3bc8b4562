#include "platform/shell.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/sdl_window.h"
#include "platform/sjis.h"
#include "platform/window.h"

namespace platform {
namespace {

struct BoxState {
  std::mutex lock;
  std::deque<int> answers;
  std::vector<MessageBoxRecord> history;
};

BoxState& Boxes() {
  static BoxState state;
  return state;
}

struct Button {
  int id;
  const char* label;  // UTF-8
};

// The buttons of a box in display order, and the index of the default one.
std::vector<Button> ButtonsOf(uint32_t flags, int* default_index) {
  std::vector<Button> buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, u8"キャンセル"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, u8"はい(Y)"}, {IDNO, u8"いいえ(N)"}, {IDCANCEL, u8"キャンセル"}}; break;
    case MB_YESNO: buttons = {{IDYES, u8"はい(Y)"}, {IDNO, u8"いいえ(N)"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
  }
  int index = static_cast<int>((flags >> 8) & 0xF);
  *default_index = index < static_cast<int>(buttons.size()) ? index : 0;
  return buttons;
}

int ShowSdlBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags,
               const std::vector<Button>& buttons, int default_index) {
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    uint32_t bflags = 0;
    if (static_cast<int>(i) == default_index) bflags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons[i].id == IDCANCEL || (buttons.size() == 1)) bflags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back(SDL_MessageBoxButtonData{bflags, buttons[i].id, buttons[i].label});
  }
  uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
  switch (flags & 0xF0) {
    case MB_ICONERROR: kind = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: kind = SDL_MESSAGEBOX_WARNING; break;
    default: break;
  }
  SDL_MessageBoxData box{
      kind, SdlWindowOf(owner), caption.c_str(), text.c_str(), static_cast<int>(data.size()), data.data(), nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) {
    // No way to show it (no display): report it where a person can still read it.
    std::fprintf(stderr, "[messagebox] %s: %s\n", caption.c_str(), text.c_str());
    return buttons[static_cast<size_t>(default_index)].id;
  }
  return pressed;
}

}  // namespace

int MessageBox(WindowHandle owner, std::string_view text_sjis, std::string_view caption_sjis, uint32_t flags) {
  int default_index = 0;
  std::vector<Button> buttons = ButtonsOf(flags, &default_index);
  std::string text = SjisToUtf8(text_sjis);
  std::string caption = SjisToUtf8(caption_sjis);
  int answer;
  if (CurrentBackend() == Backend::Sdl) {
    answer = ShowSdlBox(owner, text, caption, flags, buttons, default_index);
  } else {
    std::fprintf(stderr, "[messagebox] %s: %s\n", caption.c_str(), text.c_str());
    answer = buttons[static_cast<size_t>(default_index)].id;
    std::lock_guard<std::mutex> lock(Boxes().lock);
    if (!Boxes().answers.empty()) {
      answer = Boxes().answers.front();
      Boxes().answers.pop_front();
    }
  }
  std::lock_guard<std::mutex> lock(Boxes().lock);
  Boxes().history.push_back(MessageBoxRecord{owner, std::string(text_sjis), std::string(caption_sjis), flags, answer});
  return answer;
}

void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(Boxes().lock);
  Boxes().answers.push_back(answer);
}

const std::vector<MessageBoxRecord>& MessageBoxHistory() { return Boxes().history; }

void ClearMessageBoxHistory() {
  std::lock_guard<std::mutex> lock(Boxes().lock);
  Boxes().history.clear();
  Boxes().answers.clear();
}

}  // namespace platform
