/*
 * Turns the window commands of the script into changes of the message display. A handler reads its
 * arguments, writes the record of the current window or appends to its text, and returns a step
 * code. The setting commands rely on that code to have their change applied, while the appending
 * ones act on the display at once. Current chooses the window that the later commands work on, so
 * its order in the script matters. The hooks tell the handlers about skip mode and let WinOn and
 * WinOff switch the system buttons.
 */
#include "story/commands/window_commands.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/log.h"
#include "presentation/message_window.h"
#include "script/command_table.h"
#include "script/text_util.h"
#include "script/variables.h"

namespace story {

// The decimal text of a number for WinNumber: "-" and ASCII digits, or "－" and full-width digits with
// `full`; with `comma` a separator after every digit that has a non-zero multiple of three digits after it.
std::string NumberText(int32_t value, bool full, bool comma) {
  // The magnitude in 64 bits: -2147483648 has no positive 32-bit counterpart.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  // These are ASCII digits without a sign; the sign is added separately so that it can be
  // full-width.
  std::string digits = std::to_string(magnitude);
  static const char* const kFullDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::string out;
  if (value < 0) out += full ? "－" : "-";
  for (size_t i = 0; i < digits.size(); ++i) {
    // The full-width digits take several bytes each, so they are appended as strings picked by the
    // digit's value.
    out += full ? kFullDigits[digits[i] - '0'] : std::string(1, digits[i]);
    // The number of digits still to come decides the separator. For 1234567 it is 6 after the "1"
    // and 3 after the "4", which gives "1,234,567"; after the last digit it is 0 and nothing is
    // added.
    size_t after = digits.size() - 1 - i;
    if (comma && after > 0 && after % 3 == 0) out += full ? "，" : ",";
  }
  return out;
}

namespace {

using script::kStepContinue;
using script::kStepWindowSetting;
using script::TagArguments;

bool IsWord(std::string_view arg, std::string_view word) { return script::NamesEqual(arg, word, arg.size() + 1); }

class WindowCommands {
 public:
  WindowCommands(MessageDisplay& display, script::VariableTable& variables, WindowCommandHooks hooks)
      : display_(display), variables_(variables), hooks_(std::move(hooks)) {}

  void Register(script::CommandTable& table, const std::shared_ptr<WindowCommands>& self) {
    // Wraps a member function as a table handler. The handler copies self, so the command object
    // lives on after RegisterWindowCommands returns.
    auto bind = [&](const char* name, int (WindowCommands::*method)(const TagArguments&)) {
      table.Register(name, [self, method](const TagArguments& a) { return ((*self).*method)(a); });
    };
    bind("WinCurrent", &WindowCommands::Current);
    bind("WinImage", &WindowCommands::Image);
    bind("WinMsgLength", &WindowCommands::MsgLength);
    bind("WinDefFontColor", &WindowCommands::DefFontColor);
    bind("WinDefFontSize", &WindowCommands::DefFontSize);
    bind("WinFrame", &WindowCommands::Frame);
    bind("WinPos", &WindowCommands::Pos);
    bind("WinMsgHome", &WindowCommands::MsgHome);
    bind("WinClear", &WindowCommands::Clear);
    bind("WinFontColor", &WindowCommands::FontColor);
    bind("/WinFontColor", &WindowCommands::DefaultColour);
    bind("WinFontSize", &WindowCommands::FontSize);
    bind("/WinFontSize", &WindowCommands::DefaultSize);
    bind("WinNumber", &WindowCommands::Number);
    bind("WinString", &WindowCommands::String);
    bind("WinRubi", &WindowCommands::Rubi);
    bind("WinEmo", &WindowCommands::Emo);
    bind("WinAlign", &WindowCommands::Align);
    bind("WinOn", &WindowCommands::On);
    bind("WinOff", &WindowCommands::Off);
  }

 private:
  int32_t Value(std::string_view arg) const { return script::ArgValue(arg, variables_); }
  // Numbers outside 0..255 wrap instead of being limited: 256 becomes 0 and -1 becomes 255.
  uint8_t Byte(std::string_view arg) const { return static_cast<uint8_t>(Value(arg) & 0xFF); }
  // The settings of the current window, or null when the number selects none.
  WindowSettings* Settings() {
    MessageDisplay::Window* w = display_.CurrentWindow();
    return w ? &w->record.settings : nullptr;
  }
  bool Skipping() const { return hooks_.skipping && hooks_.skipping(); }
  // A fade is 255 when the argument is on and the story is not skipping; otherwise 0, so skipped
  // text does not wait for windows to fade.
  int32_t FadeOf(std::string_view arg) const { return script::IsOn(arg) && !Skipping() ? 255 : 0; }
  void Buttons(bool shown) {
    if (hooks_.show_system_buttons) hooks_.show_system_buttons(shown);
  }

  int Current(const TagArguments& a) {
    display_.SetCurrent(Value(a[0]));
    return kStepWindowSetting;
  }
  int Image(const TagArguments& a) {
    display_.LoadWindowImage(a[0]);
    return kStepContinue;
  }
  int MsgLength(const TagArguments& a) {
    if (MessageDisplay::Window* w = display_.CurrentWindow()) {
      // The direction is kept twice, in the settings and in the record itself, and both must
      // change together.
      w->record.settings.vertical = script::IsOn(a[0]) ? 1 : 0;
      w->record.vertical = w->record.settings.vertical;
    }
    return kStepWindowSetting;
  }
  int DefFontColor(const TagArguments& a) {
    if (WindowSettings* s = Settings()) {
      // All three arguments are evaluated before either colour is written. Setting the current
      // colour as well makes the new default visible without a /WinFontColor.
      uint8_t rgb[3] = {Byte(a[0]), Byte(a[1]), Byte(a[2])};
      std::memcpy(s->default_colour, rgb, 3);
      std::memcpy(s->colour, rgb, 3);
    }
    return kStepWindowSetting;
  }
  int DefFontSize(const TagArguments& a) {
    // The number is evaluated once and goes into the default and the current sizes alike, so a
    // following /WinFontSize changes nothing.
    if (WindowSettings* s = Settings()) s->default_size = s->default_size2 = s->font_size = s->font_size2 = Value(a[0]);
    return kStepWindowSetting;
  }
  int Frame(const TagArguments& a) {
    if (WindowSettings* s = Settings()) {
      // The argument says whether the frame is shown, while the field says whether it is hidden,
      // hence the reversed values.
      s->hidden = script::IsOn(a[0]) ? 0 : 1;
      s->fade = FadeOf(a[1]);
    }
    return kStepWindowSetting;
  }
  int Pos(const TagArguments& a) {
    if (MessageDisplay::Window* w = display_.CurrentWindow()) {
      // The position lies in the window's record and not in its settings, so this handler needs
      // the window itself.
      w->record.window_x = Value(a[0]);
      w->record.window_y = Value(a[1]);
    }
    return kStepWindowSetting;
  }
  int MsgHome(const TagArguments& a) {
    if (WindowSettings* s = Settings()) {
      s->home_x = Value(a[0]);
      s->home_y = Value(a[1]);
    }
    return kStepWindowSetting;
  }
  int Clear(const TagArguments& a) {
    // Without an argument the current window is cleared. A number clears that window and leaves
    // the current one selected.
    display_.ClearWindow(a[0].empty() ? display_.Current() : Value(a[0]));
    return kStepContinue;
  }
  int FontColor(const TagArguments& a) {
    if (WindowSettings* s = Settings()) {
      s->colour[0] = Byte(a[0]);
      s->colour[1] = Byte(a[1]);
      s->colour[2] = Byte(a[2]);
    }
    return kStepWindowSetting;
  }
  int DefaultColour(const TagArguments&) {
    if (WindowSettings* s = Settings()) std::memcpy(s->colour, s->default_colour, 3);
    return kStepWindowSetting;
  }
  int FontSize(const TagArguments& a) {
    if (WindowSettings* s = Settings()) s->font_size = s->font_size2 = Value(a[0]);
    return kStepWindowSetting;
  }
  int DefaultSize(const TagArguments&) {
    // Both sizes come back from default_size alone; DefFontSize gives default_size2 the same
    // value.
    if (WindowSettings* s = Settings()) s->font_size = s->font_size2 = s->default_size;
    return kStepWindowSetting;
  }
  int Number(const TagArguments& a) {
    // The argument is looked up as a variable name, so a literal number is reported unless a
    // variable has that name.
    const script::IntVariable* v = variables_.FindInt(a[0]);
    if (v == nullptr) {
      Report(a, "数値の変数ではありません");
      return kStepContinue;
    }
    bool full = false, comma = false;
    // The options may stand in either order after the name, and unknown words are ignored.
    for (int i = 1; i < a.count; ++i) {
      full = full || IsWord(a[i], "Full");
      comma = comma || IsWord(a[i], "Comma");
    }
    display_.AppendText(NumberText(v->value, full, comma));
    return kStepContinue;
  }
  int String(const TagArguments& a) {
    // String variables are tried first, so a name found in both tables gives its string.
    if (const script::StrVariable* s = variables_.FindStr(a[0])) {
      // The length is limited to the array, since a value that fills it has no terminating zero.
      display_.AppendText(std::string_view(s->value, strnlen(s->value, sizeof s->value)));
    } else if (const script::IntVariable* v = variables_.FindInt(a[0])) {
      display_.AppendText(std::to_string(v->value));
    } else {
      Report(a, "変数がありません");
    }
    return kStepContinue;
  }
  int Rubi(const TagArguments& a) {
    display_.AppendRuby(a[0], a[1]);
    return kStepContinue;
  }
  int Emo(const TagArguments& a) {
    display_.AppendIcon(a[0]);
    return kStepContinue;
  }
  int Align(const TagArguments& a) {
    if (WindowSettings* s = Settings()) {
      // The words are compared exactly. Another word keeps the alignment, though the area is still
      // computed again.
      if (a[0] == "左")
        s->align = 0;
      else if (a[0] == "中")
        s->align = 1;
      else if (a[0] == "右")
        s->align = 2;
      // This command returns kStepContinue, so it has the text area computed again itself.
      display_.RecomputeArea(display_.Current());
    }
    return kStepContinue;
  }
  int On(const TagArguments& a) {
    if (WindowSettings* s = Settings()) {
      s->hidden = 0;
      s->fade = FadeOf(a[0]);
    }
    // The buttons are switched even when no window is selected.
    Buttons(true);
    return kStepWindowSetting;
  }
  int Off(const TagArguments& a) {
    if (WindowSettings* s = Settings()) {
      s->hidden = 1;
      s->fade = FadeOf(a[0]);
    }
    Buttons(false);
    return kStepWindowSetting;
  }

  void Report(const TagArguments& a, const char* what) {
    std::string name(a.Name()), arg(a[0]);
    EngineLog().Printf("CGameMain::%s : %s [%s]", name.c_str(), what, arg.c_str());
  }

  MessageDisplay& display_;
  script::VariableTable& variables_;
  WindowCommandHooks hooks_;
};

}  // namespace

void RegisterWindowCommands(script::CommandTable& table, MessageDisplay& display, script::VariableTable& variables,
                            WindowCommandHooks hooks) {
  // The local pointer ends with this function; the handlers' copies own the object from then on.
  // The display and the variables are held by reference and must outlive them.
  auto commands = std::make_shared<WindowCommands>(display, variables, std::move(hooks));
  commands->Register(table, commands);
}

}  // namespace story
