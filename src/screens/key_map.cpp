/*
 * Turns the text of a key map file into a table of command codes indexed by input slot. Two static
 * tables drive it, one pairing command names with codes and one listing the pad buttons with their
 * defaults. The loader fills the pad defaults first, then reads the lines by position for the key
 * slots and by button name after those, so whatever the file says overrides the defaults. Lines
 * with problems are collected and reading goes on.
 */
#include "screens/key_map.h"

#include <iterator>
#include <string>

#include "platform/messages.h"
#include "platform/window.h"
#include "resources/text_lines.h"

namespace {

struct CommandName {
  const char* name;
  int code;
};

// Names are matched byte for byte, so these literals must be in the same encoding as the layout
// text. Several names may share a code, as 履歴スクロール and ログ do.
constexpr CommandName kCommandNames[] = {
    {"決定", kCmdDecide},
    {"決定2", kCmdDecide2},
    {"取消", kCmdCancel},
    {"ウィンドウ消去", kCmdHideWindow},
    {"フロー", kCmdFlow},
    {"マップ", kCmdMap},
    {"オート", kCmdAuto},
    {"スキップ", kCmdSkip},
    {"スキップ２", kCmdSkipHold},
    {"セーブ", kCmdSave},
    {"ロード", kCmdLoad},
    {"クイックセーブ", kCmdQuickSave},
    {"クイックロード", kCmdQuickLoad},
    {"メニュー", kCmdMenu},
    {"メニューを閉じる", kCmdMenuClose},
    {"コンフィグ", kCmdConfig},
    {"履歴スクロール", kCmdBacklog},
    {"ログ", kCmdBacklog},
    {"履歴上へ", kCmdBacklogUp},
    {"履歴下へ", kCmdBacklogDown},
    {"タイトルへ戻る", kCmdTitle},
    {"ゲーム終了", kCmdQuit},
    {"パニックボタン", kCmdPanic},
    {"サーフェイスビュア", kCmdSurfaceViewer},
    {"サウンドビュア", kCmdSoundViewer},
    {"スクリプトビュア", kCmdScriptViewer},
    {"タスクビュア", kCmdTaskViewer},
    {"直前選択肢へ", kCmdLastChoice},
    {"画面変更", kCmdScreenMode},
    {"最小化", kCmdMinimise},
    {"ボイス再生", kCmdReplayVoice},
    {"好感度", kCmdAffection},
    {"読み上げ", kCmdSelfVoicing},
};

// The gamepad buttons in slot order, with what each carries unless the key map says otherwise.
struct PadButton {
  uint32_t vk;
  int default_code;
};

// An entry's index is its slot offset: B at index 1 is slot kFirstPadSlot + 1 = 65. Moving an
// entry renumbers the slots.
constexpr PadButton kPads[] = {
    {platform::VK_GAMEPAD_A, kCmdDecide},
    {platform::VK_GAMEPAD_B, kCmdCancel},
    {platform::VK_GAMEPAD_X, kCmdNone},
    {platform::VK_GAMEPAD_Y, kCmdHideWindow},
    {platform::VK_GAMEPAD_LEFT_SHOULDER, kCmdBacklog},
    {platform::VK_GAMEPAD_RIGHT_SHOULDER, kCmdSkipHold},
    {platform::VK_GAMEPAD_LEFT_TRIGGER, kCmdNone},
    {platform::VK_GAMEPAD_RIGHT_TRIGGER, kCmdNone},
    {platform::VK_GAMEPAD_MENU, kCmdConfig},
    {platform::VK_GAMEPAD_VIEW, kCmdNone},
    {platform::VK_GAMEPAD_LEFT_THUMBSTICK_BUTTON, kCmdNone},
    {platform::VK_GAMEPAD_RIGHT_THUMBSTICK_BUTTON, kCmdNone},
};
static_assert(std::size(kPads) == CKeyMap::kPadButtons);

// Tells a misspelt pad button, which is reported, from free text, which is not. The length test
// comes first so that the four index reads stay in range.
bool StartsWithPad(std::string_view name) {
  return name.size() >= 4 && (name[0] == 'P' || name[0] == 'p') && (name[1] == 'A' || name[1] == 'a') &&
         (name[2] == 'D' || name[2] == 'd') && name[3] == '_';
}

}  // namespace

int CKeyMap::PadSlotOfKey(uint32_t vk) {
  for (size_t i = 0; i < std::size(kPads); ++i)
    if (kPads[i].vk == vk) return kFirstPadSlot + static_cast<int>(i);
  return -1;
}

int LookupCommand(std::string_view name) {
  for (const CommandName& c : kCommandNames)
    if (name == c.name) return c.code;
  return kCmdNone;
}

bool CKeyMap::LoadKeyMap(const char* data, size_t size, std::string* problems) {
  Clear();
  // Must follow Clear, which would wipe the defaults, and precede the parsing, which may replace
  // them.
  for (size_t i = 0; i < std::size(kPads); ++i) codes_[static_cast<size_t>(kFirstPadSlot) + i] = kPads[i].default_code;
  size_t pos = SkipLines(data, size, 1);
  std::string line;
  bool ok = true;
  auto report = [&](int slot, std::string text) {
    ok = false;
    if (!problems) return;
    if (!problems->empty()) *problems += "; ";
    *problems += std::to_string(slot + 2) + "行目: " + text;
  };
  for (int slot = 0; slot < kSlots && pos < size; ++slot) {
    pos += ReadLine(data + pos, size - pos, &line);
    if (line.find('\0') != std::string::npos) {
      report(slot, "NULバイトがあります");
      continue;
    }
    size_t name_start = FieldEnd(line, ',');
    // A line with nothing after its label leaves the slot at 0 and is no problem.
    if (name_start >= line.size()) continue;
    std::string_view name = std::string_view(line).substr(name_start);
    codes_[static_cast<size_t>(slot)] = LookupCommand(name);
    if (codes_[static_cast<size_t>(slot)] == kCmdNone)
      report(slot, "コマンド名がありません [" + std::string(name) + "]");
  }
  // Gamepad buttons by name after the slot lines (line numbers go on counting: "line" is slot + 2).
  for (int line_index = kSlots; pos < size; ++line_index) {
    pos += ReadLine(data + pos, size - pos, &line);
    size_t name_start = FieldEnd(line, ',');
    // A trailing comma needs its own test: in "PAD_A," name_start equals the size 6, yet the comma
    // must still be cut off to leave the button "PAD_A".
    bool has_name = name_start < line.size() || (!line.empty() && line.back() == ',');
    std::string_view button = std::string_view(line).substr(0, has_name ? name_start - 1 : name_start);
    int slot = PadSlotOfKey(platform::VirtualKeyFromName(button));
    if (slot < 0) {
      if (StartsWithPad(button)) report(line_index, "パッドのボタン名がありません [" + std::string(button) + "]");
      continue;
    }
    // Tested only once a button is recognised, so free text may hold a NUL. The button keeps the
    // binding it had so far.
    if (line.find('\0') != std::string::npos) {
      report(line_index, "NULバイトがあります");
      continue;
    }
    std::string_view name = std::string_view(line).substr(name_start);
    int code = name.empty() ? kCmdNone : LookupCommand(name);
    // An empty command overwrites the default with 0 without a report. When a button is named
    // twice, the later line wins.
    codes_[static_cast<size_t>(slot)] = code;
    if (code == kCmdNone && !name.empty()) report(line_index, "コマンド名がありません [" + std::string(name) + "]");
  }
  return ok;
}
