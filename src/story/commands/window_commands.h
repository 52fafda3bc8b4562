#pragma once
// The script commands of the message windows, bound to the message display: choosing the window, its
// picture, position, text origin, colours, sizes, writing direction and alignment, showing and hiding it,
// clearing the page, and appending variables, numbers, ruby and icons to it.
//
// Commands that change a setting of the current window return kStepWindowSetting (the interpreter then
// applies the window's settings again); WinImage, WinClear, WinNumber, WinString, WinRubi, WinEmo and
// WinAlign return kStepContinue. Colour arguments keep their low 8 bits. A current window number outside
// 0..2 selects no window: the commands that work on it do nothing.

#include <cstdint>
#include <functional>
#include <string>

class MessageDisplay;

namespace script {
class CommandTable;
class VariableTable;
}  // namespace script

namespace story {

struct WindowCommandHooks {
  // Skip mode is on (window fades are then 0).
  std::function<bool()> skipping;
  // WinOn / WinOff: the system buttons shown or hidden.
  std::function<void(bool)> show_system_buttons;
};

// The text WinNumber appends for a value.
std::string NumberText(int32_t value, bool full, bool comma);

void RegisterWindowCommands(script::CommandTable& table, MessageDisplay& display, script::VariableTable& variables,
                            WindowCommandHooks hooks = {});

}  // namespace story
