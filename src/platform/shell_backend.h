#pragma once
// For platform modules only: what a shell backend does for the shell module (shell.h).

#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace platform {

struct MessageBoxButton {
  int id;
  const char* label;  // UTF-8
};

// A box ready to show: texts in UTF-8, buttons in display order.
struct MessageBoxRequest {
  WindowHandle owner = nullptr;
  std::string text;
  std::string caption;
  uint32_t flags = 0;
  std::vector<MessageBoxButton> buttons;
  int default_index = 0;
};

class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
  // Shows the box and returns the id of the button pressed.
  virtual int ShowMessageBox(const MessageBoxRequest& box) = 0;
  // Opens an address already checked by OpenUrl (open_url.h): the desktop starts its opener, the headless
  // backend only records it (RecordOpenedUrl).
  virtual bool OpenUrl(std::string_view url) = 0;
};

// Adds an address to the history OpenedUrlHistory reads.
void RecordOpenedUrl(std::string_view url);

// Prints the box to standard error as "[messagebox] CAPTION: TEXT", where a person can read it when it
// cannot be shown.
void PrintMessageBox(const MessageBoxRequest& box);

}  // namespace platform
