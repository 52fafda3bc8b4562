// The SDL shell backend: message boxes are SDL's modal boxes.

#include <SDL.h>

#include "platform/open_url.h"
#include "platform/sdl/window_sdl.h"
#include "platform/shell.h"
#include "platform/shell_backend.h"

namespace platform {
namespace {

class SdlShellBackend final : public ShellBackend {
 public:
  int ShowMessageBox(const MessageBoxRequest& box) override {
    std::vector<SDL_MessageBoxButtonData> data;
    // SDL hands back the id given here as the answer, so the ids pass through unchanged and no
    // index has to be mapped back to a button.
    for (size_t i = 0; i < box.buttons.size(); ++i) {
      uint32_t flags = 0;
      if (static_cast<int>(i) == box.default_index) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      // Escape answers with the cancel button, or with the only button of a box that has just one.
      // A yes/no box has neither, so no button there is marked for Escape.
      if (box.buttons[i].id == IDCANCEL || box.buttons.size() == 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back(SDL_MessageBoxButtonData{flags, box.buttons[i].id, box.buttons[i].label});
    }
    uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
    // The icon is one value in bits 4 to 7, not a set of separate flags: 0x30 (warning) contains
    // the bit of 0x10 (error), so the whole field is compared. The question and information icons
    // keep the default kind.
    switch (box.flags & 0xF0) {
      case MB_ICONERROR: kind = SDL_MESSAGEBOX_ERROR; break;
      case MB_ICONWARNING: kind = SDL_MESSAGEBOX_WARNING; break;
      default: break;
    }
    // SDL gets only pointers into the request and the button list, so both must stay alive until
    // the blocking call below returns.
    SDL_MessageBoxData sdl_box{kind,
                               SdlWindowOf(box.owner),
                               box.caption.c_str(),
                               box.text.c_str(),
                               static_cast<int>(data.size()),
                               data.data(),
                               nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&sdl_box, &pressed) != 0 || pressed < 0) {
      // No way to show it (no display): report it where a person can still read it.
      PrintMessageBox(box);
      return box.buttons[static_cast<size_t>(box.default_index)].id;
    }
    return pressed;
  }

  bool OpenUrl(std::string_view url) override { return StartOpener(url); }
};

}  // namespace

ShellBackend& SdlShell() {
  static SdlShellBackend backend;
  return backend;
}

}  // namespace platform
