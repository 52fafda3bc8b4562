/*
 * Finds a command's handler by name and runs it. A name is folded to a key, the key gives an index
 * in Names(), and that index selects both the handler and its unavailable mark. The constructor
 * fills the map, the subsystems then call Register, and FillUnavailable comes after them, since it
 * takes every slot that is still empty.
 */
#include "script/command_table.h"

#include <memory>

#include "script/text_util.h"

namespace script {

// A name's position here is its index in index_, handlers_ and unavailable_, so moving a name
// moves all three along, but the command reference has to be reordered by hand.
const std::array<std::string_view, CommandTable::kCommandCount>& CommandTable::Names() {
  // clang-format off
  static const std::array<std::string_view, kCommandCount> names = {
      "ImageCreate", "ImageInit", "BgInit", "ChrInit", "Image", "ImageLoad", "ImageLoadInit", "ImageLoadEye",
      "ImagePos", "ImageVisible", "ImageRGBA", "ImageReverse", "ImageNegaposi", "ImageRate", "ImageMove",
      "ImageFade", "ImageShake", "ImageShake2", "ImagePry", "ImageParts", "ImagePartsDel", "ImageMoveRate",
      "ImageMono", "ImageMoveRotate", "EasyRain", "EasyRainPow", "EasyRainSpeed", "EasyRainAngle",
      "EasyRainRand", "EasySnow", "EasySnowPow", "EasySnowSpeed", "EasySnowAngle", "EasySnowRand", "EasyLeaf",
      "EasyLeafPow", "EasyLeafSpeed", "EasyLeafAngle", "EasyLeafRand", "ImageMovieLoad", "ImageMovieStop",
      "ImageMoviePause", "ImageMovieRun", "ImageMovieLoop", "SoundInit", "SoundLoad", "SoundPlay",
      "SysSoundPlay", "SoundRun", "SoundLoop", "SoundDir", "SoundMute", "SoundVolume", "SoundLoopPos",
      "ZoomCreate", "ZoomInit", "ZoomVisible", "ZoomDst", "ZoomSrc", "ZoomMove", "ZoomFade", "SoundFade",
      "Update", "Mov", "Add", "Sub", "Mul", "Div", "Mod", "Inc", "Dec", "Rnd", "If", "Jump", "JumpR",
      "JumpClear", "Return", "SltAdd", "SltDel", "SltRun", "SltRunCD3", "SltRunCD5", "SltMaskHitSet",
      "SltMaskOverSet", "SltMaskDel", "SltMaskAdd", "SltMaskRun", "WinCurrent", "WinImage", "WinMsgLength",
      "WinDefFontColor", "WinDefFontSize", "WinFrame", "WinPos", "WinMsgHome", "WinClear", "WinFontColor",
      "/WinFontColor", "WinFontSize", "/WinFontSize", "WinNumber", "WinString", "WinRubi", "WinEmo",
      "WinAlign", "KW", "TW", "SceneSet", "TitleReturn", "SystemIcon", "WinOn", "WinOff", "DemoEnd",
      "DemoRun", "RkoScope", "TarotAdd", "TarotDel", "TarotRun", "SaveRun", "WebJump",
  };
  // clang-format on
  return names;
}

std::string CommandTable::Key(std::string_view name) {
  // Command names are ASCII (the name scanner skips two-byte characters), so folding every byte is exact.
  std::string key(name);
  for (char& c : key) c = FoldAscii(c);
  return key;
}

CommandTable::CommandTable() {
  const auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i) index_.emplace(Key(names[i]), static_cast<int>(i));
}

int CommandTable::IndexOf(std::string_view name) const {
  auto it = index_.find(Key(name));
  return it == index_.end() ? -1 : it->second;
}

// A second registration of the same name replaces the first handler.
bool CommandTable::Register(std::string_view name, CommandHandler handler) {
  int i = IndexOf(name);
  if (i < 0) return false;
  handlers_[static_cast<size_t>(i)] = std::move(handler);
  // Takes back a mark set by FillUnavailable, so a handler registered late makes Performs() true
  // again.
  unavailable_[static_cast<size_t>(i)] = false;
  return true;
}

// Also true for a handler that FillUnavailable put in; Performs() tells the two apart.
bool CommandTable::IsRegistered(std::string_view name) const {
  int i = IndexOf(name);
  return i >= 0 && handlers_[static_cast<size_t>(i)] != nullptr;
}

void CommandTable::FillUnavailable(std::function<void(std::string_view name)> report) {
  // All filled handlers share this one copy of `report`.
  auto shared = std::make_shared<std::function<void(std::string_view)>>(std::move(report));
  for (size_t i = 0; i < kCommandCount; ++i) {
    if (handlers_[i]) continue;
    std::string_view name = Names()[i];
    // `mutable` gives each handler its own `reported` flag, so `report` runs once per command and
    // not once per table. An empty `report` is passed over. The captured name views a string
    // literal and stays valid.
    handlers_[i] = [shared, name, reported = false](const TagArguments&) mutable {
      if (!reported && *shared) (*shared)(name);
      reported = true;
      return kStepContinue;
    };
    unavailable_[i] = true;
  }
}

int CommandTable::Execute(const TagArguments& args) const {
  int i = IndexOf(args.Name());
  // Calling an empty std::function would throw, so a command without a handler ends here.
  if (i < 0 || !handlers_[static_cast<size_t>(i)]) return kStepContinue;
  return handlers_[static_cast<size_t>(i)](args);
}

}  // namespace script
