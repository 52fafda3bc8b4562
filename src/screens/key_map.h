#pragma once
// The key map: which command each of the 36 input slots carries, read from the layout file "system2.lib",
// and which command each gamepad button carries.
//
// Layout text: line 1 is a heading; line 2 + s binds input slot s. On a line, field 0 is a free label and
// everything after the first "," is the command name, compared as a whole (a trailing blank makes it an
// unknown name). Unknown names and slots without a line carry command 0, which does nothing.
//
// Gamepad buttons are bound by name on lines after the 36 slot lines: field 0 is the button's name, the
// rest the command, as above ("PAD_A,決定"); an empty command leaves the button unbound. The names:
// PAD_A, PAD_B, PAD_X, PAD_Y, PAD_LEFTSHOULDER, PAD_RIGHTSHOULDER, PAD_LEFTTRIGGER, PAD_RIGHTTRIGGER,
// PAD_START, PAD_BACK, PAD_LEFTSTICK, PAD_RIGHTSTICK (a stick pressed in); any case. A button the file does
// not name keeps its default: A 決定, B 取消, Y ウィンドウ消去, left shoulder ログ, right shoulder
// スキップ２, Start コンフィグ, the others nothing. The d-pad and the left stick are the arrow keys and bind
// to nothing; where a screen reads Enter and Esc itself, A and B stand for them whatever they are bound to
// (platform::IsConfirmKey, IsBackKey). Other lines after the slot lines are free text, as before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "story/command_codes.h"

// Code of a command name (whole-string comparison), 0 for any other name.
int LookupCommand(std::string_view name);

class CKeyMap {
 public:
  static constexpr int kSlots = 36;
  // Gamepad buttons are input slots of their own, apart from the keys' 36: kFirstPadSlot + the button's
  // place in the list above. Slots 36 .. kFirstPadSlot - 1 stay empty.
  static constexpr int kFirstPadSlot = 64;
  static constexpr int kPadButtons = 12;
  static constexpr int kAllSlots = kFirstPadSlot + kPadButtons;

  // The input slot of a gamepad button's virtual key (VK_GAMEPAD_*), -1 for any other key.
  static int PadSlotOfKey(uint32_t vk);

  // Parses a key map file (already unscrambled); every slot without a line carries 0. False when a line
  // names a command that does not exist (it carries 0) or holds a NUL byte, with the lines of the file
  // ("3行目: ...", Shift-JIS, separated by "; ") in `problems` when given.
  bool LoadKeyMap(const char* data, size_t size, std::string* problems = nullptr);
  void Clear() { codes_.fill(kCmdNone); }
  int CodeOf(int slot) const { return slot >= 0 && slot < kAllSlots ? codes_[static_cast<size_t>(slot)] : kCmdNone; }

 private:
  std::array<int, kAllSlots> codes_{};
};
